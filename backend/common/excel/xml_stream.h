#pragma once
// Piecewise reading of one large XML part of a zip archive: the elements of one name are parsed
// one at a time, so a sheet of a million cells never becomes one document tree in memory.

#include <zip.h>

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace excel {

// Local part of a qualified XML name: "x:row" -> "row".
std::string_view LocalName(std::string_view qname);

// The pugixml options used for every part: whitespace-only texts are kept (a cell of blanks is
// not an empty cell).
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// The complete text of one element found by ForEachElementText; it may be parsed in place.
struct ElementText {
  char* data;
  size_t size;
  std::string_view view() const { return {data, size}; }
};

// Reads the entry `index` of `zip`, checks that its root element has the local name `root`, and
// calls on_element with the text of every element with the local name `element` (not nested in
// another of the same name), in document order. `part` names the entry in error texts. A
// callback error stops the reading and is returned.
common::Status ForEachElementText(zip_t* zip, zip_uint64_t index, std::string_view part,
                                  std::string_view root, std::string_view element,
                                  const std::function<common::Status(ElementText)>& on_element);

// Parses one element's text in place into doc; the error names the part.
common::Result<pugi::xml_node> ParseElement(pugi::xml_document& doc, ElementText text,
                                            std::string_view part);

// ForEachElementText with every element parsed.
common::Status ForEachElement(zip_t* zip, zip_uint64_t index, std::string_view part,
                              std::string_view root, std::string_view element,
                              const std::function<common::Status(pugi::xml_node)>& on_element);

// Reads a whole small entry into a document; the error names the part.
common::Status LoadPart(zip_t* zip, zip_uint64_t index, std::string_view part,
                        pugi::xml_document& doc);

}  // namespace excel
