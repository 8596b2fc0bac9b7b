#pragma once
// The request and the answer as the server core fills them and handlers read and write them.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace http {

// Header names compare without regard to letter case (ASCII), and keep the order of addition
// among equal names: an answer's headers are written in this order.
struct CaseBlindLess {
  bool operator()(std::string_view a, std::string_view b) const;
};
using Headers = std::multimap<std::string, std::string, CaseBlindLess>;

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
