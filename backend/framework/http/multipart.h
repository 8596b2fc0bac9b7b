#pragma once
// The parts of a "multipart/form-data" body, as the request's form fields and files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/http/body_file.h"
#include "framework/http/message.h"

namespace http {

// The boundary named by a Content-Type of "multipart/form-data"; nothing for any other type or
// a boundary that is missing or longer than the standard's 70 characters.
std::optional<std::string> MultipartBoundary(std::string_view content_type);

// Splits body into its parts, keyed by field name, in order. False for a body that is not a
// well-formed multipart body with that boundary (no opening delimiter, no closing one, a part
// without its blank line or without a name); files then holds nothing.
bool ParseMultipart(std::string_view body, std::string_view boundary, FormParts& files);

// The same for a body of size bytes spilled to a file, read a block at a time: files holds
// every part, fields with their content; file parts (those with a file name) keep an empty
// content in files and are ranges of body in file_parts instead.
bool ParseMultipartFile(const std::shared_ptr<const BodyFile>& body, uint64_t size,
                        std::string_view boundary, FormParts& files, FileParts& file_parts);

}  // namespace http
