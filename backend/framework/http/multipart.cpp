#include "framework/http/multipart.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

namespace {

// A body held in memory.
class MemorySource {
 public:
  explicit MemorySource(std::string_view body) : body_(body) {}
  size_t Find(std::string_view needle, size_t from) const { return body_.find(needle, from); }
  std::string_view Peek(size_t pos, size_t count, std::string& scratch) const {
    (void)scratch;
    return pos >= body_.size() ? std::string_view() : body_.substr(pos, count);
  }

 private:
  std::string_view body_;
};

// A body in a file, searched a block at a time, so that only one block is ever in memory.
class FileSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

  size_t Find(std::string_view needle, size_t from) const {
    std::string block;
    while (from < size_) {
      std::string_view text = Peek(from, kBlock + needle.size() - 1, block);
      size_t at = text.find(needle);
      if (at != std::string_view::npos) return from + at;
      if (text.size() < kBlock + needle.size() - 1) return std::string_view::npos;
      from += kBlock;
    }
    return std::string_view::npos;
  }

  // Up to count bytes from pos; fewer at the end of the file, or where it can't be read.
  std::string_view Peek(size_t pos, size_t count, std::string& scratch) const {
    scratch.resize(pos >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size_ - pos)));
    size_t got = 0;
    while (got < scratch.size()) {
      ssize_t n =
          ::pread(fd_, scratch.data() + got, scratch.size() - got, static_cast<off_t>(pos + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    scratch.resize(got);
    return scratch;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  int fd_;
  uint64_t size_;
};

// Longest part head read; a longer one is refused like a head without its blank line.
constexpr size_t kMaxPartHead = 64 * 1024;

// Walks the parts of a body with that boundary and gives each (headers, content start and end)
// to on_part, which returns false to refuse the body. False for a body that is not well formed.
template <class Source, class OnPart>
bool WalkParts(const Source& body, std::string_view boundary, OnPart on_part) {
  const std::string opening = "--" + std::string(boundary);
  const std::string delimiter = "\r\n" + opening;
  std::string scratch;
  // Anything before the first delimiter is a preamble, which carries no data.
  size_t pos = body.Peek(0, opening.size(), scratch) == opening ? 0 : body.Find(delimiter, 0);
  if (pos == std::string_view::npos) return false;
  pos += pos == 0 ? opening.size() : delimiter.size();
  while (true) {
    if (body.Peek(pos, 2, scratch) == "--") return true;  // closing; an epilogue may follow
    // Blanks may follow a delimiter before its line ends.
    size_t line_end = body.Find("\r\n", pos);
    if (line_end == std::string_view::npos ||
        body.Peek(pos, line_end - pos, scratch).find_first_not_of(" \t") != std::string_view::npos)
      return false;
    size_t head_start = line_end + 2;
    size_t content_start;
    std::string head;
    if (body.Peek(head_start, 2, scratch) == "\r\n") {
      content_start = head_start + 2;
    } else {
      size_t head_end = body.Find("\r\n\r\n", head_start);
      if (head_end == std::string_view::npos || head_end - head_start > kMaxPartHead) return false;
      head = std::string(body.Peek(head_start, head_end - head_start, scratch));
      content_start = head_end + 4;
    }
    size_t content_end = body.Find(delimiter, content_start);
    if (content_end == std::string_view::npos) return false;
    PartHeaders headers = ReadPartHeaders(head);
    if (!headers.name) return false;
    if (!on_part(std::move(headers), content_start, content_end)) return false;
    pos = content_end + delimiter.size();
  }
}

FormPart MakePart(PartHeaders headers) {
  FormPart part;
  part.name = std::move(*headers.name);
  part.filename = std::move(headers.filename);
  part.content_type = std::move(headers.content_type);
  return part;
}

}  // namespace

bool ParseMultipart(std::string_view body, std::string_view boundary, FormParts& files) {
  files.clear();
  bool ok =
      WalkParts(MemorySource(body), boundary, [&](PartHeaders headers, size_t start, size_t end) {
        FormPart part = MakePart(std::move(headers));
        part.content = std::string(body.substr(start, end - start));
        files.emplace(part.name, std::move(part));
        return true;
      });
  if (!ok) files.clear();
  return ok;
}

bool ParseMultipartFile(const std::shared_ptr<const BodyFile>& body, uint64_t size,
                        std::string_view boundary, FormParts& files, FileParts& file_parts) {
  files.clear();
  file_parts.clear();
  bool ok = WalkParts(FileSource(body->fd(), size), boundary,
                      [&](PartHeaders headers, size_t start, size_t end) {
                        FormPart part = MakePart(std::move(headers));
                        FileRange range{body, start, end - start};
                        if (part.filename.empty()) {
                          if (!range.Read(part.content)) return false;
                        } else {
                          file_parts.emplace(part.name, std::move(range));
                        }
                        files.emplace(part.name, std::move(part));
                        return true;
                      });
  if (!ok) {
    files.clear();
    file_parts.clear();
  }
  return ok;
}

}  // namespace http
