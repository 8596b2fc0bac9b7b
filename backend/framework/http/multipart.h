#pragma once
// The parts of a "multipart/form-data" body, as the request's form fields and files.

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

namespace http {

// The boundary named by a Content-Type of "multipart/form-data"; nothing for any other type or
// a boundary that is missing or longer than the standard's 70 characters.
std::optional<std::string> MultipartBoundary(std::string_view content_type);

// Splits body into its parts, keyed by field name, in order. False for a body that is not a
// well-formed multipart body with that boundary (no opening delimiter, no closing one, a part
// without its blank line or without a name); files then holds nothing.
bool ParseMultipart(std::string_view body, std::string_view boundary,
                    httplib::MultipartFormDataMap& files);

}  // namespace http
