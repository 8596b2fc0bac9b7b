#pragma once
// The request and the answer as the server core fills them and handlers read and write them.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// Header names compare without regard to letter case (ASCII).
struct CaseBlindLess {
  bool operator()(std::string_view a, std::string_view b) const;
};

// Header fields ordered by name without regard to letter case, in the order of addition among
// equal names: an answer's headers are written in this order. The few fields of a message are
// kept side by side, not as a node each.
class Headers {
 public:
  using value_type = std::pair<std::string, std::string>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  iterator begin() { return fields_.begin(); }
  iterator end() { return fields_.end(); }
  const_iterator begin() const { return fields_.begin(); }
  const_iterator end() const { return fields_.end(); }
  bool empty() const { return fields_.empty(); }
  size_t size() const { return fields_.size(); }
  CaseBlindLess key_comp() const { return {}; }

  // The first field of the name, or the place where it would go.
  iterator lower_bound(std::string_view name);
  const_iterator lower_bound(std::string_view name) const;
  // The first field of the name, or end().
  iterator find(std::string_view name);
  const_iterator find(std::string_view name) const;
  size_t count(std::string_view name) const;
  // Adds a field after those of the same name.
  iterator emplace(std::string name, std::string value);
  // The name's one field with this value: the first one's place, the others dropped.
  void Set(std::string_view name, std::string_view value);
  size_t erase(std::string_view name);
  iterator erase(const_iterator field) { return fields_.erase(field); }

 private:
  // Just past the fields of the name.
  iterator upper_bound(std::string_view name);

  std::vector<value_type> fields_;
};

// The first value of the header name; empty when there is none.
std::string HeaderValue(const Headers& headers, const std::string& name);

// One part of a "multipart/form-data" body: a form field, or a file when filename is set.
struct FormPart {
  std::string name;
  std::string content;
  std::string filename;
  std::string content_type;
};
// By field name, in the body's order.
using FormParts = std::multimap<std::string, FormPart>;

struct Request {
  std::string method;
  std::string target;                              // as sent: path and query
  std::string version;                             // "HTTP/1.0" or "HTTP/1.1"
  std::string path;                                // decoded, without the query
  std::multimap<std::string, std::string> params;  // the decoded query
  Headers headers;
  std::string body;  // empty when the body went to a file (SpilledBody)
  FormParts parts;   // of a multipart body
  std::string remote_addr;
  int remote_port = -1;
};

// Takes the pieces of a provided answer body.
class BodySink {
 public:
  explicit BodySink(std::string& out) : out_(out) {}
  bool Write(const char* data, size_t size) {
    out_.append(data, size);
    return true;
  }

 private:
  std::string& out_;
};

// Gives up to length bytes of the body from offset to the sink; false when it cannot.
using ContentProvider = std::function<bool(size_t offset, size_t length, BodySink& sink)>;

struct Response {
  int status = -1;  // -1 until set: answered as 200
  Headers headers;
  std::string body;
  // Set for a body produced piece by piece while it is sent: content_length bytes in all.
  ContentProvider content_provider;
  size_t content_length = 0;

  bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

}  // namespace http
