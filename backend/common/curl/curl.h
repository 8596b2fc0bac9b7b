#pragma once
// The server's one way of calling outside web services: GET requests with merged query
// parameters and optional headers, each bounded in time, answering the body as text.
//
//   curl::Request request;                           // 5 s bound
//   curl::RequestParam param{.url = "https://host/get", .query = {{"ip", ip}}};
//   auto body = request.Send(param);                 // param.url now holds the sent address

#include <chrono>
#include <map>
#include <string>

#include "platform/result.h"

namespace curl {

inline constexpr std::chrono::milliseconds kDefaultTimeout{5000};

struct RequestParam {
  std::string url;  // absolute address; rewritten with the merged query
  std::map<std::string, std::string> header;
  std::map<std::string, std::string> query;  // replaces the address's values of the same keys
};

class Request {
 public:
  // timeout bounds each request from connecting to the end of reading the answer.
  explicit Request(std::chrono::milliseconds timeout = kDefaultTimeout);

  // Sends one GET and returns the whole answer body, whatever the HTTP status; failures are
  // those of the address parser or the transfer (no connection, time-out).
  common::Result<std::string> Send(RequestParam& param) const;

 private:
  std::chrono::milliseconds timeout_;
};

// The address with its query replaced: the address's own parameters, then each entry of query
// replacing that key's values, encoded with keys in byte order ("a b" -> "a+b"). An address that
// does not parse fails before anything is sent.
common::Result<std::string> BuildGetUrl(const std::string& url,
                                        const std::map<std::string, std::string>& query);

// "user-agent" -> "User-Agent".
std::string CanonicalHeaderKey(std::string_view name);

}  // namespace curl
