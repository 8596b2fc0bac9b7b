#pragma once
// Media types of the files that the server sends: the web client's built-in files and the static
// folders.

#include <string>
#include <string_view>

namespace http {

// The media type for a file name by its extension (from the last "." after the last "/" or "\"),
// looked up as written and then in lower case; "application/octet-stream" when there is no
// extension or the extension is not known.
std::string ContentTypeByExt(std::string_view name);

// True when ContentTypeByExt knows the name's extension.
bool HasKnownExtension(std::string_view name);

// The media type judged from a file's first bytes (at most 512 are looked at), for files whose
// name says nothing: common picture, document and archive signatures, HTML, plain text; else
// "application/octet-stream".
std::string SniffContentType(std::string_view head);

// True for media types that a browser may run script from when it opens them as a document:
// HTML, XHTML, SVG and every other XML type (parameters such as "; charset" are ignored).
bool CanCarryScript(std::string_view content_type);

}  // namespace http
