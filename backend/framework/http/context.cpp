/*
 * Gives handlers one view of a request and one way to build its answer, while running them as a
 * chain. Query values, a spilled body and spilled file parts are loaded on first use and kept in
 * mutable members, so even const calls change state. The Data methods replace the whole answer
 * body and mark it written; the memory and file variants also fill the DirectBody slot, if one is
 * set. The parsing helpers at the end serve both the URL query and url-encoded bodies.
 */
#include "framework/http/context.h"

#include <unistd.h>

#include <iterator>

namespace http {

// Only references are kept, so request and response must outlive the Context.
Context::Context(const Request& request, Response& response)
    : request_(request), response_(response) {}

std::string Context::RemoteAddr() const {
  if (request_.remote_addr.empty()) return "";
  const std::string& host = request_.remote_addr;
  std::string port = std::to_string(request_.remote_port);
  // Brackets keep the port apart from an IPv6 host's own colons: "::1" with port 8080 gives
  // "[::1]:8080".
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + port;
  return host + ":" + port;
}

std::string Context::GetHeader(std::string_view name) const {
  return HeaderValue(request_.headers, std::string(name));
}

std::string Context::Param(std::string_view name) const {
  for (const auto& [key, value] : params_)
    if (key == name) return value;
  return "";
}

const std::multimap<std::string, std::string>& Context::QueryValues() const {
  // The optional tells "not parsed yet" from "parsed, but no query", so a target without "?" is
  // also examined only once.
  if (!query_) {
    std::string_view target = request_.target;
    auto pos = target.find('?');
    query_ = pos == std::string_view::npos ? std::multimap<std::string, std::string>()
                                           : ParseQueryText(target.substr(pos + 1));
  }
  return *query_;
}

std::optional<std::string> Context::Query(std::string_view key) const {
  const auto& values = QueryValues();
  auto it = values.find(std::string(key));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Context::FormValue(std::string_view key) const {
  // The URL wins over the body when both have the key.
  if (auto q = Query(key)) return q;
  std::string content_type = HeaderValue(request_.headers, "Content-Type");
  // A prefix test, so a "; charset=..." parameter after the type does no harm.
  if (content_type.rfind("application/x-www-form-urlencoded", 0) == 0) {
    auto values = ParseQueryText(Body());
    auto it = values.find(std::string(key));
    if (it != values.end()) return it->second;
  }
  auto it = request_.parts.find(std::string(key));
  // A part with a filename is an upload and is reached through FormFile instead.
  if (it != request_.parts.end() && it->second.filename.empty()) return it->second.content;
  return std::nullopt;
}

const std::string& Context::Body() const {
  if (!spilled_ || !request_.body.empty()) return request_.body;
  if (!spilled_text_) {
    // Filled before the read, so a failed read is remembered as an empty body and not tried again.
    spilled_text_.emplace();
    FileRange whole{spilled_->file, 0, spilled_->size};
    if (!whole.Read(*spilled_text_)) spilled_text_->clear();
  }
  return *spilled_text_;
}

const FormPart* Context::FormFile(std::string_view field) const {
  auto it = request_.parts.find(std::string(field));
  if (it == request_.parts.end() || it->second.filename.empty()) return nullptr;
  const FileRange* range = FormFileRange(field);
  if (!range) return &it->second;
  auto loaded = loaded_files_.find(field);
  if (loaded == loaded_files_.end()) {
    // The request is const, so the part is copied and the copy gets the content. Map nodes do not
    // move, so the pointer returned stays valid when other files are loaded later.
    FormPart part = it->second;
    if (!range->Read(part.content)) part.content.clear();
    loaded = loaded_files_.emplace(std::string(field), std::move(part)).first;
  }
  return &loaded->second;
}

const FileRange* Context::FormFileRange(std::string_view field) const {
  if (!spilled_) return nullptr;
  auto it = spilled_->parts.find(std::string(field));
  return it == spilled_->parts.end() ? nullptr : &it->second;
}

// Nested calls share index_. With three steps where the first calls Next, the inner loop runs
// steps 1 and 2 and leaves index_ at 3; back in the outer loop it becomes 4, so no step runs
// twice.
void Context::Next() {
  if (!chain_) return;
  ++index_;
  while (!aborted_ && index_ < static_cast<int>(chain_->size())) {
    (*chain_)[index_](*this);
    ++index_;
  }
}

void Context::Data(int status, const std::string& content_type, std::string body) {
  // An earlier step may have left a direct body, which no longer belongs to this answer.
  if (direct_) *direct_ = {};
  response_.status = status;
  response_.body = std::move(body);
  SetContentType(content_type);
  written_ = true;
}

void Context::DataFromProvider(int status, const std::string& content_type, size_t length,
                               ContentProvider provider) {
  if (direct_) *direct_ = {};
  response_.status = status;
  response_.body.clear();
  SetContentType(content_type);
  response_.content_length = length;
  response_.content_provider = std::move(provider);
  written_ = true;
}

void Context::DataFromMemory(int status, const std::string& content_type, std::string_view bytes) {
  DataFromProvider(status, content_type, bytes.size(),
                   [bytes](size_t offset, size_t length, BodySink& sink) {
                     return sink.Write(bytes.data() + offset, length);
                   });
  // Filled only after DataFromProvider, which empties the slot. The provider above captures the
  // view, not the bytes.
  if (direct_) {
    *direct_ = {};
    direct_->memory = bytes.data();
    direct_->length = bytes.size();
  }
}

void Context::DataFromFile(int status, const std::string& content_type,
                           std::shared_ptr<const void> owner, int fd, uint64_t offset,
                           size_t length) {
  DataFromProvider(status, content_type, length,
                   [owner, fd, offset](size_t at, size_t length, BodySink& sink) {
                     char buffer[64 * 1024];
                     size_t want = length < sizeof(buffer) ? length : sizeof(buffer);
                     ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(offset + at));
                     // A file cut short while sent ends the connection, never hangs it.
                     if (got <= 0) return false;
                     return sink.Write(buffer, static_cast<size_t>(got));
                   });
  if (direct_) {
    *direct_ = {};
    direct_->owner = std::move(owner);
    direct_->fd = fd;
    direct_->offset = offset;
    direct_->length = length;
  }
}

// A line break in a header would let the value write headers of its own. A plain loop: the
// library's find_first_of makes a call per byte.
static bool HasLineBreak(std::string_view text) {
  for (char c : text)
    if (c == '\r' || c == '\n') return true;
  return false;
}

void Context::SetContentType(const std::string& content_type) {
  // Erased before the check, so a refused value leaves the answer with no Content-Type rather than
  // the previous one.
  response_.headers.erase("Content-Type");
  if (!HasLineBreak(content_type)) response_.headers.emplace("Content-Type", content_type);
}

void Context::AbortWithStatus(int status) {
  response_.status = status;
  written_ = true;
  aborted_ = true;
}

// A refused header is dropped silently and its earlier value stays.
void Context::SetHeader(const std::string& name, const std::string& value) {
  if (HasLineBreak(name) || HasLineBreak(value)) return;
  response_.headers.Set(name, value);
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UrlDecode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must exist and be hex, otherwise the "%" is kept as written: "%41" gives 4 * 16
    // + 1 = 65, "A", while "100%" and "%zz" stay unchanged.
    if (c == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    // Only a literal "+" turns into a blank; "%2B" was decoded above and stays a plus.
    out += (plus_as_space && c == '+') ? ' ' : c;
  }
  return out;
}

std::multimap<std::string, std::string> ParseQueryText(std::string_view text) {
  std::multimap<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      std::string_view key = eq == std::string_view::npos ? item : item.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
      // Decoding comes after splitting, so an escaped "&" or "=" stays inside its value. "a=1&&b"
      // gives a with "1" and b with an empty value; "k=x=y" splits at the first "=" only.
      out.emplace(UrlDecode(key, true), UrlDecode(value, true));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace http
