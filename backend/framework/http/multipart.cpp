#include "framework/http/multipart.h"

#include <strings.h>

#include <cctype>

namespace http {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The value of parameter key in a header value such as `form-data; name="a"; filename="b"`.
// Quoted values may hold ";" and the escapes \\" and \\\\ (a backslash before anything else is
// kept).
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view key) {
  size_t pos = value.find(';');
  while (pos != std::string_view::npos && pos < value.size()) {
    ++pos;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    size_t eq = value.find_first_of("=;", pos);
    if (eq == std::string_view::npos) return std::nullopt;
    if (value[eq] == ';') {
      pos = eq;
      continue;
    }
    std::string_view name = TrimBlanks(value.substr(pos, eq - pos));
    std::string parsed;
    size_t i = eq + 1;
    if (i < value.size() && value[i] == '"') {
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        // Only \" and \\ are escapes: browsers send a Windows path's backslashes as they are.
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == '"' || value[i + 1] == '\\'))
          ++i;
        parsed += value[i];
      }
      pos = value.find(';', i);
    } else {
      pos = value.find(';', i);
      parsed =
          std::string(TrimBlanks(value.substr(i, pos == std::string_view::npos ? pos : pos - i)));
    }
    if (name.size() == key.size() && strncasecmp(name.data(), key.data(), key.size()) == 0)
      return parsed;
  }
  return std::nullopt;
}

struct PartHeaders {
  std::optional<std::string> name;
  std::string filename;
  std::string content_type;
};

PartHeaders ReadPartHeaders(std::string_view block) {
  PartHeaders headers;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    start = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view field = TrimBlanks(line.substr(0, colon));
    std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (field.size() == 19 && StartsWithNoCase(field, "Content-Disposition")) {
      headers.name = HeaderParameter(value, "name");
      headers.filename = HeaderParameter(value, "filename").value_or("");
    } else if (field.size() == 12 && StartsWithNoCase(field, "Content-Type")) {
      headers.content_type = std::string(value);
    }
  }
  return headers;
}

}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view content_type) {
  if (!StartsWithNoCase(TrimBlanks(content_type), "multipart/form-data")) return std::nullopt;
  auto boundary = HeaderParameter(content_type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  return boundary;
}

bool ParseMultipart(std::string_view body, std::string_view boundary,
                    httplib::MultipartFormDataMap& files) {
  files.clear();
  const std::string opening = "--" + std::string(boundary);
  const std::string delimiter = "\r\n" + opening;
  // Anything before the first delimiter is a preamble, which carries no data.
  size_t pos = body.substr(0, opening.size()) == opening ? 0 : body.find(delimiter);
  if (pos == std::string_view::npos) return false;
  pos += pos == 0 ? opening.size() : delimiter.size();
  while (true) {
    std::string_view after = body.substr(pos);
    if (after.substr(0, 2) == "--") return true;  // the closing delimiter; an epilogue may follow
    // Blanks may follow a delimiter before its line ends.
    size_t line_end = after.find("\r\n");
    if (line_end == std::string_view::npos ||
        after.substr(0, line_end).find_first_not_of(" \t") != std::string_view::npos)
      break;
    size_t head_start = pos + line_end + 2;
    size_t head_end = body.find("\r\n\r\n", head_start);
    size_t blank_first = body.substr(head_start, 2) == "\r\n" ? head_start : std::string_view::npos;
    size_t content_start;
    std::string_view head;
    if (blank_first != std::string_view::npos) {
      content_start = head_start + 2;
    } else if (head_end != std::string_view::npos) {
      head = body.substr(head_start, head_end - head_start);
      content_start = head_end + 4;
    } else {
      break;
    }
    size_t content_end = body.find(delimiter, content_start);
    if (content_end == std::string_view::npos) break;
    PartHeaders headers = ReadPartHeaders(head);
    if (!headers.name) break;
    httplib::MultipartFormData part;
    part.name = *headers.name;
    part.filename = std::move(headers.filename);
    part.content_type = std::move(headers.content_type);
    part.content = std::string(body.substr(content_start, content_end - content_start));
    files.emplace(part.name, std::move(part));
    pos = content_end + delimiter.size();
  }
  files.clear();
  return false;
}

}  // namespace http
