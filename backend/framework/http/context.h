#pragma once
// The request context that every step and handler receives: the request, the answer being built,
// per-request values and the position in the step chain.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/http/body_file.h"
#include "framework/http/message.h"

namespace http {

class Context;
using Handler = std::function<void(Context&)>;
using HandlerChain = std::vector<Handler>;

// An answer body that the server sends without a copy through a provider: bytes that outlive the
// answer, or a byte range of an open file (sent with sendfile). It counts only while the answer
// still carries the provider set beside it, so a later step that rewrites the answer drops it.
struct DirectBody {
  std::shared_ptr<const void> owner;  // keeps the file or the bytes alive while they are sent
  const char* memory = nullptr;
  int fd = -1;
  uint64_t offset = 0;
  size_t length = 0;
};

class Context {
 public:
  Context(const Request& request, Response& response);

  const Request& request() const { return request_; }
  Response& response() { return response_; }
  const Response& response() const { return response_; }

  const std::string& Method() const { return request_.method; }
  // The decoded path, without the query string.
  const std::string& Path() const { return request_.path; }
  // A body that was spilled to a file (larger than the server keeps in memory) is read from it
  // the first time it is asked for: a route that takes its body whole pays for it whole.
  const std::string& Body() const;
  // The peer as "host:port" (IPv6 hosts in brackets).
  std::string RemoteAddr() const;
  std::string GetHeader(std::string_view name) const;

  // Path parameter ":name" of the matched route; empty when absent.
  std::string Param(std::string_view name) const;
  void SetParams(std::vector<std::pair<std::string, std::string>> params) {
    params_ = std::move(params);
  }

  // First value of a key in the URL query string.
  std::optional<std::string> Query(std::string_view key) const;
  // First value of a key in the URL query or, for form bodies (url-encoded or multipart), the body.
  std::optional<std::string> FormValue(std::string_view key) const;
  // An uploaded file of a multipart body. The content of a file part of a spilled body is read
  // into memory the first time it is asked for; FormFileRange avoids that.
  const FormPart* FormFile(std::string_view field) const;
  // Where the content of an uploaded file lies when the body was spilled to a file; nothing
  // when it is in memory (FormFile's content) or there is no such file.
  const FileRange* FormFileRange(std::string_view field) const;
  // The body's file when it was spilled; the server keeps it alive while the request runs.
  void SetSpilledBody(const SpilledBody* spilled) { spilled_ = spilled; }

  // Values that steps hand to later steps and handlers.
  void Set(const std::string& key, std::any value) { values_[key] = std::move(value); }
  template <class T>
  const T* Get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
  }

  // Step chain: Next runs the remaining steps; a step that returns without Next lets the chain
  // go on with the following step; Abort stops every later step.
  void SetChain(const HandlerChain* chain) {
    chain_ = chain;
    index_ = -1;
  }
  void Next();
  void Abort() { aborted_ = true; }
  bool IsAborted() const { return aborted_; }

  // Answer writing.
  void Data(int status, const std::string& content_type, std::string body);
  // A body produced piece by piece after the chain has run (files, exports): length bytes in
  // total, asked for through provider. The provider runs after every step has returned, on the
  // I/O thread that writes the answer, so it must not block or throw and must only use what it
  // owns.
  void DataFromProvider(int status, const std::string& content_type, size_t length,
                        ContentProvider provider);
  // The whole of bytes, which must outlive the answer (built-in files).
  void DataFromMemory(int status, const std::string& content_type, std::string_view bytes);
  // length bytes of the open file fd from offset; owner keeps fd open while they are sent.
  void DataFromFile(int status, const std::string& content_type, std::shared_ptr<const void> owner,
                    int fd, uint64_t offset, size_t length);
  // Where DataFromMemory and DataFromFile leave the body for the server; without one they
  // answer through the provider alone.
  void SetDirectBody(DirectBody* slot) { direct_ = slot; }
  // Sets the status without writing the answer (an empty body unless a later step writes).
  void Status(int status) { response_.status = status; }
  // Writes the status alone as the answer and stops every later step.
  void AbortWithStatus(int status);
  // Replaces every earlier value of the header.
  void SetHeader(const std::string& name, const std::string& value);
  bool Written() const { return written_; }

 private:
  const std::multimap<std::string, std::string>& QueryValues() const;
  // Replaces every earlier Content-Type.
  void SetContentType(const std::string& content_type);

  const Request& request_;
  Response& response_;
  std::vector<std::pair<std::string, std::string>> params_;
  mutable std::optional<std::multimap<std::string, std::string>> query_;
  std::map<std::string, std::any> values_;
  DirectBody* direct_ = nullptr;
  const SpilledBody* spilled_ = nullptr;
  mutable std::optional<std::string> spilled_text_;
  mutable std::map<std::string, FormPart, std::less<>> loaded_files_;
  const HandlerChain* chain_ = nullptr;
  int index_ = -1;
  bool aborted_ = false;
  bool written_ = false;
};

// Decodes %XX escapes; with plus_as_space, "+" becomes a blank (query strings and form bodies).
std::string UrlDecode(std::string_view text, bool plus_as_space);
// Splits "a=1&b=2" into decoded key/value pairs, in order.
std::multimap<std::string, std::string> ParseQueryText(std::string_view text);

}  // namespace http
