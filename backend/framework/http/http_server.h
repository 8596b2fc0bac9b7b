#pragma once
// The HTTP/1.1 server under the engine, on Boost.Beast: a few I/O threads (one per core) do every
// accept, read and write asynchronously, so an idle or slow connection holds no thread; each
// complete request is handed to a separate, bounded pool of handler threads, which may block on
// the database, and its answer is written back by the I/O threads.
//
// Requests reach the handler as a plain request (message.h: method, target, decoded path, query
// parameters, headers, body, multipart parts, peer address); the handler fills the answer
// (status, headers, body or a content provider).
// A body larger than spill_threshold never sits in memory: it is read into an unnamed file, its
// multipart files stay ranges of that file, and the file goes with the request.
//
// Each request is judged on its head before its body is read (HeadCheck): a request that the
// check refuses is answered at once from its head and its body is never stored.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/http/context.h"
#include "framework/http/message.h"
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
  // A body larger than this is read into an unnamed file in spill_dir instead of memory (a
  // counted one from its first byte, a chunked one once it passes this size), and multipart
  // parts are read from that file.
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
using RequestHandler =
    std::function<void(Request&, Response&, DirectBody& direct, const SpilledBody* spilled)>;

// What the server does with a request, decided from its head before the body is read.
struct HeadVerdict {
  // The handling never blocks: it runs on the I/O thread that read the request.
  bool quick = false;
  // False: the handler runs at once with an empty body and the body is never stored; a short
  // counted body is then read and dropped to keep the connection, any other closes it.
  bool wants_body = true;
  // Largest body taken; a longer one is refused with 413 before it is read.
  size_t max_body = SIZE_MAX;
};

// Judges a request from its head (the request's body is still empty); runs on the I/O thread.
using HeadCheck = std::function<HeadVerdict(const Request&)>;

class HttpServer {
 public:
  HttpServer(ServerOptions options, RequestHandler handler, HeadCheck head_check = nullptr);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listening socket; the error value is the system's error number (0 when unknown).
  int Bind(const std::string& host, int port);
  // Opens the listening socket on a free port and gives it; 0 or less on failure (errno set).
  int BindToAnyPort(const std::string& host);
  // Serves until Stop; returns once every open connection has been closed.
  bool Serve();
  // Closes the listening socket and the connections that wait between requests; a request in
  // progress (its body still arriving, or its handler running) is finished and answered, and its
  // connection closed then.
  void Stop();
  // The same, but Serve returns at the latest grace after the call, abandoning what still runs.
  void Stop(std::chrono::milliseconds grace);
  bool IsRunning() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Raises the process's open-file limit to its hard maximum, so that many connections and
// open files don't run into the default soft limit.
void RaiseOpenFileLimit();

}  // namespace http
