/*
 * Picks the Content-Type for a file, either from its name or from its first bytes, and tells which
 * types can run script in a browser. The name path cuts off the extension and looks it up in a
 * fixed table; the content path tries binary signatures first, then markup, then plain text. Both
 * end in the same octet-stream fallback. The functions keep no state between calls.
 */
#include "framework/http/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace http {

namespace {

// Keys carry the dot and must be lower case: TypeOf's second lookup uses a lower-cased extension,
// so a key with capitals would match only that exact spelling.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
    {".webp", "image/webp"},
    {".xml", "text/xml; charset=utf-8"},
};

constexpr std::string_view kOctetStream = "application/octet-stream";

// "a.tar.gz" gives ".gz", while "v1.2/readme" gives nothing because the slash is met before a dot.
std::string_view Extension(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    char c = name[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return name.substr(i - 1);
  }
  return {};
}

// The view returned points into the static table, not into ext, so TypeOf may pass a local string
// and still return the result.
std::string_view Lookup(std::string_view ext) {
  for (const auto& [key, type] : kTypes)
    if (key == ext) return type;
  return {};
}

std::string_view TypeOf(std::string_view name) {
  std::string_view ext = Extension(name);
  if (ext.empty()) return {};
  // Names already in lower case finish here without building a string; "PHOTO.PNG" misses with
  // ".PNG" and is found as ".png" below.
  if (auto type = Lookup(ext); !type.empty()) return type;
  std::string lower(ext);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Lookup(lower);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// An HTML start as browsers recognise it: the tag, case-insensitive, then a blank or ">".
bool LooksLikeHtml(std::string_view head) {
  static constexpr std::string_view kTags[] = {"<!DOCTYPE HTML",
                                               "<HTML",
                                               "<HEAD",
                                               "<SCRIPT",
                                               "<IFRAME",
                                               "<H1",
                                               "<DIV",
                                               "<FONT",
                                               "<TABLE",
                                               "<A",
                                               "<STYLE",
                                               "<TITLE",
                                               "<B",
                                               "<BODY",
                                               "<BR",
                                               "<P",
                                               "<!--"};
  size_t start = 0;
  while (start < head.size() && std::isspace(static_cast<unsigned char>(head[start]))) ++start;
  head.remove_prefix(start);
  for (std::string_view tag : kTags) {
    // The tag needs one more byte after it for the check below; this also keeps std::equal from
    // reading past the end of head.
    if (head.size() <= tag.size()) continue;
    bool equal = std::equal(tag.begin(), tag.end(), head.begin(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) ==
             std::toupper(static_cast<unsigned char>(b));
    });
    // The following byte separates short tags from longer ones: "<a href" matches "<A", but
    // "<abbr>" does not, since "b" follows. That is why the order of kTags does not matter.
    char next = head[tag.size()];
    if (equal && (next == ' ' || next == '>')) return true;
  }
  return false;
}

bool HasBinaryBytes(std::string_view head) {
  return std::any_of(head.begin(), head.end(), [](char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Tab, line feed, form feed, carriage return and escape (0x1B) pass as text, as do all bytes
    // from 0x20 up, so UTF-8 text is not taken for binary.
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
  });
}

}  // namespace

std::string ContentTypeByExt(std::string_view name) {
  std::string_view type = TypeOf(name);
  return std::string(type.empty() ? kOctetStream : type);
}

bool HasKnownExtension(std::string_view name) { return !TypeOf(name).empty(); }

std::string SniffContentType(std::string_view head) {
  head = head.substr(0, 512);
  // The first match wins. Signatures with a zero byte state their length, because a view made from
  // a plain literal would stop at that zero.
  static constexpr std::pair<std::string_view, std::string_view> kSignatures[] = {
      {"%PDF-", "application/pdf"},
      {"%!PS-Adobe-", "application/postscript"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"BM", "image/bmp"},
      {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
      {"PK\x03\x04", "application/zip"},
      {"\x1F\x8B\x08", "application/x-gzip"},
      {"Rar!\x1A\x07", "application/x-rar-compressed"},
      {std::string_view("\x00"
                        "asm",
                        4),
       "application/wasm"},
      {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
      {"\xFE\xFF", "text/plain; charset=utf-16be"},
      {"\xFF\xFE", "text/plain; charset=utf-16le"},
  };
  for (const auto& [signature, type] : kSignatures)
    if (StartsWith(head, signature)) return std::string(type);
  // Bytes 4 to 7 hold the RIFF size and are skipped. The length test comes first because substr(8)
  // throws on a head shorter than 8 bytes.
  if (head.size() >= 14 && StartsWith(head, "RIFF") && head.substr(8, 6) == "WEBPVP")
    return "image/webp";
  // HTML and XML are free of binary bytes too, so both must be tried before the plain text test.
  // An empty head falls through to octet-stream.
  if (LooksLikeHtml(head)) return "text/html; charset=utf-8";
  if (StartsWith(head, "<?xml")) return "text/xml; charset=utf-8";
  if (!head.empty() && !HasBinaryBytes(head)) return "text/plain; charset=utf-8";
  return std::string(kOctetStream);
}

bool CanCarryScript(std::string_view content_type) {
  std::string type;
  // Without a ";" find gives npos and the whole text is taken. "Image/SVG+XML; charset=utf-8"
  // becomes "image/svg+xml", which the suffix test below accepts.
  for (char c : content_type.substr(0, content_type.find(';'))) {
    if (c != ' ' && c != '\t')
      type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  constexpr std::string_view kXmlSuffix = "+xml";
  return type == "text/html" || type == "text/xml" || type == "application/xml" ||
         (type.size() > kXmlSuffix.size() &&
          type.compare(type.size() - kXmlSuffix.size(), kXmlSuffix.size(), kXmlSuffix) == 0);
}

}  // namespace http
