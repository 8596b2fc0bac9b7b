#pragma once
// The HTTP/1.1 server under the engine, on Boost.Beast: a few I/O threads (one per core) do every
// accept, read and write asynchronously, so an idle or slow connection holds no thread; each
// complete request is handed to a separate, bounded pool of handler threads, which may block on
// the database, and its answer is written back by the I/O threads.
//
// Requests reach the handler as cpp-httplib's plain request structure (method, target, decoded
// path, query parameters, headers, body, multipart files, peer address); the handler fills the
// library's answer structure (status, headers, body or a content provider).
// A body announced larger than spill_threshold never sits in memory: it is read into an
// unnamed file, its multipart files stay ranges of that file, and the file goes with the request.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "framework/http/context.h"
#include "platform/result.h"

namespace http {

struct ServerOptions {
  // Handler threads; each runs one request's steps at a time and may block on the database.
  // 0 gives max(16, 4 x cores).
  size_t worker_threads = 0;
  // Answers on one connection before it is closed (bounds how long one client keeps a slot).
  size_t keep_alive_max_count = 10000;
  // Bound of every request body; a larger one is refused with 413 before it is read.
  size_t payload_max_length = size_t{256} << 20;
  // A body whose announced length is larger than this is read into an unnamed file in
  // spill_dir instead of memory, and multipart parts are read from that file. Chunked bodies,
  // which announce no length, stay in memory.
  size_t spill_threshold = size_t{1} << 20;
  // Folder of spilled bodies; empty gives $TMPDIR or /tmp.
  std::string spill_dir = {};
  // Bound of the request line and headers together; a larger head is refused with 431.
  size_t header_max_length = size_t{64} << 10;
  // A new connection, or a request begun on a kept-alive one, must deliver its whole head within
  // this time.
  std::chrono::milliseconds header_timeout = std::chrono::seconds(10);
  // A kept-alive connection with no request begun is closed after this time.
  std::chrono::milliseconds keep_alive_timeout = std::chrono::seconds(30);
  // Longest pause while a body is read or an answer is written.
  std::chrono::milliseconds io_timeout = std::chrono::seconds(60);
  // I/O threads; 0 gives one per core.
  size_t io_threads = 0;
};

// Fills the answer for one request; runs on a handler thread. A body left in direct (while the
// answer still has the provider set with it) is sent from memory or with sendfile. spilled is
// the body's file when it was too large for memory (the request's body is then empty), else
// null. An exception escaping the handler gives an empty 500 answer.
using RequestHandler = std::function<void(httplib::Request&, httplib::Response&, DirectBody& direct,
                                          const SpilledBody* spilled)>;

// True for a request whose handling never blocks, which then runs on the I/O thread that read it.
using QuickCheck = std::function<bool(const httplib::Request&)>;

class HttpServer {
 public:
  HttpServer(ServerOptions options, RequestHandler handler, QuickCheck quick = nullptr);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listening socket; the error value is the system's error number (0 when unknown).
  int Bind(const std::string& host, int port);
  // Opens the listening socket on a free port and gives it; 0 or less on failure (errno set).
  int BindToAnyPort(const std::string& host);
  // Serves until Stop; returns once every open connection has been closed.
  bool Serve();
  void Stop();
  bool IsRunning() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Raises the process's open-file limit to its hard maximum, so that many connections and
// open files don't run into the default soft limit.
void RaiseOpenFileLimit();

}  // namespace http
