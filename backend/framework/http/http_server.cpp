#include "framework/http/http_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/http/context.h"
#include "framework/http/multipart.h"
#include "framework/log/log.h"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kSendChunk = 256 * 1024;
// File parts up to this size are read and sent in one write with the head; larger ones go from
// the page cache to the socket with sendfile.
constexpr size_t kInlineFilePart = 64 * 1024;

size_t DefaultWorkers() {
  return std::max<size_t>(16, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

size_t DefaultIoThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// The peer's address as handlers see it: an IPv4 peer of a dual-stack socket keeps its mapped form.
std::string PeerAddress(const tcp::endpoint& peer) {
  if (peer.address().is_v6() && peer.address().to_v6().is_v4_mapped())
    return "::ffff:" + peer.address().to_v6().to_v4().to_string();
  return peer.address().to_string();
}

// The request as the handler sees it, taken from the parsed head; the body comes later.
void FillRequest(const bhttp::request_header<>& message, const std::string& peer_address,
                 uint16_t peer_port, Request& request) {
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
  std::string_view target = request.target;
  size_t query = target.find('?');
  request.path = UrlDecode(target.substr(0, query), false);
  if (query != std::string_view::npos) {
    for (auto& [key, value] : ParseQueryText(target.substr(query + 1)))
      request.params.emplace(key, value);
  }
  for (const auto& field : message)
    request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  request.remote_addr = peer_address;
  request.remote_port = peer_port;
}

void AppendStatusLine(std::string& out, int status) {
  std::string_view reason = bhttp::obsolete_reason(bhttp::int_to_status(status));
  if (reason == "<unknown-status>") reason = "Unknown";
  out.append("HTTP/1.1 ").append(std::to_string(status)).append(" ").append(reason).append("\r\n");
}

std::string StatusLine(int status) {
  std::string line;
  AppendStatusLine(line, status);
  return line;
}

// A whole answer without body for a request that can't be served; the connection closes.
// Every answer, the server's own refusals included: a browser must never guess a type (and run
// an uploaded file as script) where the answer names another, nor show an answer in a frame of
// another site.
constexpr std::string_view kNoSniff = "X-Content-Type-Options: nosniff\r\n";
constexpr std::string_view kSameOriginFrames = "X-Frame-Options: SAMEORIGIN\r\n";

std::string RefusalAnswer(int status) {
  return StatusLine(status) + std::string(kNoSniff) + std::string(kSameOriginFrames) +
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Whether the request line at the start of text is "method SP target SP HTTP/d.d".
bool RequestLineHasVersionForm(std::string_view text) {
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view version = line.substr(second + 1);
  return version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
         std::isdigit(static_cast<unsigned char>(version[5])) && version[6] == '.' &&
         std::isdigit(static_cast<unsigned char>(version[7]));
}

// 4xx or 5xx for a request the parser refused; 0 when the connection is just closed (peer gone,
// timed out, stopped).
int RefusalStatus(const beast::error_code& error) {
  if (error == bhttp::error::header_limit) return 431;
  if (error == bhttp::error::body_limit) return 413;
  if (error.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
      error != bhttp::error::end_of_stream && error != bhttp::error::partial_message)
    return 400;
  return 0;
}

// A request body in memory up to the spill threshold and in an unnamed file beyond it: a counted
// body announced larger goes to the file from its first byte, a chunked one once it passes the
// threshold. A body marked discard is read and dropped (a request answered from its head).
struct SpillingBody {
  struct value_type {
    size_t threshold = SIZE_MAX;
    const std::string* dir = nullptr;
    bool discard = false;
    std::string text;
    std::shared_ptr<BodyFile> file;
    uint64_t size = 0;
    bool spill_failed = false;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<uint64_t>& length, beast::error_code& ec) {
      ec = {};
      if (body_.discard || !length) return;
      if (*length > body_.threshold) return Spill(ec);
      body_.text.reserve(static_cast<size_t>(*length));
    }

    template <class ConstBufferSequence>
    size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
      ec = {};
      const size_t extra = beast::buffer_bytes(buffers);
      if (body_.discard) return extra;
      if (!body_.file && body_.text.size() + extra > body_.threshold) {
        Spill(ec);
        if (ec) return 0;
      }
      for (auto buffer : beast::buffers_range_ref(buffers)) {
        const char* data = static_cast<const char*>(buffer.data());
        if (!body_.file) {
          body_.text.append(data, buffer.size());
        } else if (!WriteAll(data, buffer.size())) {
          ec = std::make_error_code(std::errc::io_error);
          return 0;
        }
      }
      body_.size += extra;
      return extra;
    }

    void finish(beast::error_code& ec) { ec = {}; }

   private:
    // From here on the body goes to the file, with what memory held so far.
    void Spill(beast::error_code& ec) {
      auto fd = BodyFile::OpenUnnamed(body_.dir ? *body_.dir : std::string());
      if (!fd.ok()) {
        logging::Line("[HTTP] 无法创建请求体临时文件: " + fd.error());
        body_.spill_failed = true;
        ec = std::make_error_code(std::errc::io_error);
        return;
      }
      body_.file = std::make_shared<BodyFile>(*fd);
      if (!WriteAll(body_.text.data(), body_.text.size())) {
        body_.spill_failed = true;
        ec = std::make_error_code(std::errc::io_error);
        return;
      }
      std::string().swap(body_.text);
    }

    bool WriteAll(const char* data, size_t size) {
      while (size > 0) {
        ssize_t put = ::write(body_.file->fd(), data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
      }
      return true;
    }

    value_type& body_;
  };
};

using RequestParser = bhttp::request_parser<SpillingBody>;

// A refused or head-answered request whose body is still coming: the connection is half closed
// and what arrives is dropped for this long, so that the peer reads the answer instead of losing
// it to a reset.
constexpr std::chrono::seconds kLingerTime{2};
// A body left unread behind an answer given from the head is read and dropped up to this size to
// keep the connection; a longer or chunked one closes it.
constexpr uint64_t kDrainLimit = 64 * 1024;

}  // namespace

class HttpServer::Impl {
 public:
  Impl(ServerOptions options, RequestHandler handler, HeadCheck head_check)
      : options_(Normalized(options)),
        handler_(std::move(handler)),
        head_check_(std::move(head_check)),
        contexts_(MakeContexts(options_.io_threads)),
        acceptor_(*contexts_.front()),
        pool_(options_.worker_threads) {}

  ~Impl() {
    Stop(std::nullopt);
    pool_.join();
  }

  int Bind(const std::string& host, int port);
  int BindToAnyPort(const std::string& host);
  bool Serve();
  void Stop(std::optional<std::chrono::milliseconds> grace);
  bool IsRunning() const { return running_.load(); }

 private:
  class Session;

  static ServerOptions Normalized(ServerOptions options) {
    if (options.worker_threads == 0) options.worker_threads = DefaultWorkers();
    if (options.io_threads == 0) options.io_threads = DefaultIoThreads();
    return options;
  }

  // One context per I/O thread: each connection stays on one thread, and the threads share no
  // queue (one shared context makes them contend for its lock on every operation).
  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(size_t count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (size_t i = 0; i < count; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }
  asio::io_context& NextContext() { return *contexts_[next_context_++ % contexts_.size()]; }

  void Accept();
  void Register(const std::shared_ptr<Session>& session);
  void Unregister(Session* session);

  const ServerOptions options_;
  const RequestHandler handler_;
  const HeadCheck head_check_;
  // Before the contexts: sessions still queued in a context stopped at the grace deadline
  // unregister while it is destroyed.
  std::mutex sessions_mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  size_t next_context_ = 0;
  tcp::acceptor acceptor_;
  asio::thread_pool pool_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  // Serve's wait for the I/O threads, cut short at the deadline that Stop with a grace sets.
  std::mutex serve_mutex_;
  std::condition_variable io_thread_ended_;
  size_t io_threads_ended_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// One connection: wait for a request, read its head and body, hand it to the pool, write the
// answer, and again while the connection is kept alive.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)), wait_timer_(stream_.get_executor()) {}
  ~Session() { server_.Unregister(this); }

  void Start() {
    beast::error_code ignored;
    peer_ = stream_.socket().remote_endpoint(ignored);
    peer_address_ = PeerAddress(peer_);
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    // No call on the socket may block the I/O thread: sendfile, and the reads that drop what
    // arrives after a last answer, which would otherwise wait for more once they find none.
    stream_.socket().non_blocking(true, ignored);
    WaitForRequest(server_.options_.header_timeout);
  }

  // Closes a connection that sits between requests; one busy with a request closes after it. A
  // request whose first bytes have arrived but are not read yet counts as begun.
  void StopWhenIdle() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      if (self->idle_ && self->stream_.socket().available(ignored) == 0)
        self->stream_.socket().cancel(ignored);
    });
  }

 private:
  const ServerOptions& options() const { return server_.options_; }

  // Waits for the first byte of a request without a buffer, so an idle connection holds
  // nothing but its socket.
  void WaitForRequest(std::chrono::milliseconds timeout) {
    if (server_.stopping_) return Close();
    if (buffer_.size() > 0) return ReadHead();
    AwaitNextRequest(timeout);
  }

  void AwaitNextRequest(std::chrono::milliseconds timeout) {
    buffer_.shrink_to_fit();
    wait_timer_.expires_after(timeout);
    AwaitBytes(&Session::ReadHead);
  }

  // Waits until the peer sends or closes, then runs next; the connection ends when wait_timer_
  // fires first. The wait counts as idle: a stop ends it at once.
  void AwaitBytes(void (Session::*next)()) {
    idle_ = true;
    wait_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      beast::error_code ignored;
      if (!error) self->stream_.socket().cancel(ignored);
    });
    stream_.socket().async_wait(tcp::socket::wait_read,
                                [self = shared_from_this(), next](beast::error_code error) {
                                  self->wait_timer_.cancel();
                                  self->idle_ = false;
                                  if (error) return self->Close();
                                  ((*self).*next)();
                                });
  }

  void ReadHead() {
    idle_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(options().header_max_length));
    parser_->body_limit(options().payload_max_length);
    parser_->get().body().threshold = options().spill_threshold;
    parser_->get().body().dir = &options().spill_dir;
    // A head that has arrived whole is read at once: no timer and no queued read for it. One still
    // coming is read as it comes, within the header timeout.
    beast::error_code error;
    bhttp::read_header(stream_.socket(), buffer_, *parser_, error);
    if (error != asio::error::would_block && error != asio::error::try_again) return OnHead(error);
    stream_.expires_after(options().header_timeout);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->OnHead(error); });
  }

  void OnHead(const beast::error_code& error) {
    if (error) return Refuse(error);
    const auto& head = parser_->get().base();
    if (head.version() != 10 && head.version() != 11) return Refuse(505);
    request_ = std::make_unique<Request>();
    FillRequest(head, peer_address_, peer_.port(), *request_);
    verdict_ = server_.head_check_ ? server_.head_check_(*request_) : HeadVerdict{};
    if (parser_->is_done()) return Handle();
    if (!verdict_.wants_body) return AnswerFromHead();
    if (auto length = parser_->content_length()) {
      if (*length > verdict_.max_body) return Refuse(413);
    } else if (verdict_.max_body < options().payload_max_length) {
      parser_->body_limit(verdict_.max_body);
    }
    if (bhttp::token_list(head[bhttp::field::expect]).exists("100-continue")) {
      continue_answer_ = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(options().io_timeout);
      return asio::async_write(stream_, asio::buffer(continue_answer_),
                               [self = shared_from_this()](beast::error_code error, size_t) {
                                 if (error) return self->Close();
                                 self->ReadBody();
                               });
    }
    ReadBody();
  }

  // The request is handled with an empty body; what follows the head is dropped, never stored.
  void AnswerFromHead() {
    parser_->get().body().discard = true;
    auto length = parser_->content_length();
    close_after_ = !length || *length > kDrainLimit;
    Handle();
  }

  void ReadBody() {
    if (parser_->is_done()) return Handle();
    stream_.expires_after(options().io_timeout);
    bhttp::async_read_some(stream_, buffer_, *parser_,
                           [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error && self->parser_->get().body().spill_failed)
                               return self->Refuse(500);
                             if (error) return self->Refuse(error);
                             self->ReadBody();
                           });
  }

  // Reads and drops the rest of a body behind an answer given from the head.
  void DrainBody() {
    if (parser_->is_done()) {
      parser_.reset();
      return WaitForRequest(options().keep_alive_timeout);
    }
    stream_.expires_after(options().io_timeout);
    bhttp::async_read_some(stream_, buffer_, *parser_,
                           [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error) return self->Close();
                             self->DrainBody();
                           });
  }

  // Runs the handler on the pool; the answer is written back on this connection's strand.
  void Handle() {
    stream_.expires_never();
    ++answered_;
    keep_alive_ =
        parser_->keep_alive() && !close_after_ && answered_ < options().keep_alive_max_count;
    response_ = std::make_unique<Response>();
    auto& body = parser_->get().body();
    if (body.file) {
      spilled_ = std::make_unique<SpilledBody>();
      spilled_->file = std::move(body.file);
      spilled_->size = body.size;
    } else {
      request_->body = std::move(body.text);
    }
    // An answer from the head leaves its body to be dropped after it.
    if (parser_->is_done()) parser_.reset();
    // A spilled body may be long to parse: never on an I/O thread.
    if (!spilled_ && verdict_.quick) {
      RunHandler();
      return WriteAnswer();
    }
    asio::post(server_.pool_,
               [self = shared_from_this(), work = asio::make_work_guard(stream_.get_executor())] {
                 self->RunHandler();
                 if (self->AnswerHere()) return;
                 asio::dispatch(self->stream_.get_executor(), [self] { self->WriteAnswer(); });
               });
  }

  void RunHandler() {
    if (auto boundary = MultipartBoundary(HeaderValue(request_->headers, "Content-Type"))) {
      bool parsed = spilled_ ? ParseMultipartFile(spilled_->file, spilled_->size, *boundary,
                                                  request_->parts, spilled_->parts)
                             : ParseMultipart(request_->body, *boundary, request_->parts);
      if (!parsed) {
        response_->status = 400;
        return;
      }
    }
    try {
      server_.handler_(*request_, *response_, direct_, spilled_.get());
    } catch (...) {
      logging::Line("[Recovery] 请求处理异常\n  " + request_->method + " " + request_->target);
      response_ = std::make_unique<Response>();
      response_->status = 500;
    }
    // A body rewritten after it was set is no longer the direct one.
    if (!response_->content_provider || response_->content_length != direct_.length) direct_ = {};
  }

  void WriteAnswer() {
    const bool send_body = WriteHead();
    sent_ = 0;
    if (const char* body = MemoryBody(); body != nullptr || !send_body) {
      std::vector<asio::const_buffer> buffers{asio::buffer(head_)};
      if (send_body) buffers.push_back(asio::buffer(body, total_));
      sent_ = total_;
      return Send(buffers);
    }
    if (direct_.fd >= 0 && total_ <= kInlineFilePart) {
      if (!ReadFilePart()) return Close();
      sent_ = total_;
      return Send({asio::buffer(head_), asio::buffer(chunk_)});
    }
    if (direct_.fd >= 0) {
      file_sending_ = true;
      return Send({asio::buffer(head_)});
    }
    if (!FillChunk()) return Close();
    Send({asio::buffer(head_), asio::buffer(chunk_)});
  }

  // The body when memory holds it whole (the answer's own, or the memory a direct body names);
  // null for one provided piece by piece.
  const char* MemoryBody() const {
    if (direct_.memory) return static_cast<const char*>(direct_.memory);
    return response_->content_provider ? nullptr : response_->body.data();
  }

  // The answer's head into head_, and total_ the body bytes to send; true when a body is sent.
  bool WriteHead() {
    Response& response = *response_;
    if (response.status < 0) response.status = 200;
    if (server_.stopping_) keep_alive_ = false;
    const bool has_provider = static_cast<bool>(response.content_provider);
    const size_t length = has_provider ? response.content_length : response.body.size();
    if (!response.HasHeader("Content-Type") && length > 0)
      response.headers.emplace("Content-Type", "text/plain");
    // Appended piece by piece: joined texts would make a temporary per header.
    head_.clear();
    AppendStatusLine(head_, response.status);
    if (!response.HasHeader("X-Content-Type-Options")) head_ += kNoSniff;
    if (!response.HasHeader("X-Frame-Options")) head_ += kSameOriginFrames;
    for (const auto& [name, value] : response.headers) {
      if (strcasecmp(name.c_str(), "Content-Length") == 0 ||
          strcasecmp(name.c_str(), "Transfer-Encoding") == 0 ||
          strcasecmp(name.c_str(), "Connection") == 0)
        continue;
      head_.append(name).append(": ").append(value).append("\r\n");
    }
    if (response.status != 204 && response.status >= 200)
      head_.append("Content-Length: ").append(std::to_string(length)).append("\r\n");
    if (!keep_alive_) {
      head_ += "Connection: close\r\n";
    } else if (request_->version == "HTTP/1.0") {
      head_ += "Connection: keep-alive\r\n";
    }
    head_ += "\r\n";
    const bool send_body = request_->method != "HEAD" && response.status != 204 &&
                           response.status != 304 && length > 0;
    total_ = send_body ? length : 0;
    return send_body;
  }

  // On the handler's thread, for an answer held in memory: written straight into the socket, and
  // the wait for the connection's next request begun from here, so that the I/O thread is not
  // woken to do it. Whatever else follows (what the socket did not take at once, a close, a body
  // to drop) goes on on the I/O thread. False, with nothing done, for a body provided piece by
  // piece and once a stop has begun: what is left then is answered by the I/O threads or not at
  // all.
  bool AnswerHere() {
    const char* body = MemoryBody();
    if (server_.stopping_ || body == nullptr) return false;
    const bool send_body = WriteHead();
    iovec parts[2] = {{head_.data(), head_.size()},
                      {const_cast<char*>(body), send_body ? total_ : 0}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = send_body ? 2 : 1;
    ssize_t written = ::sendmsg(stream_.socket().native_handle(), &message, MSG_NOSIGNAL);
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      OnIoThread([](Session& session) { session.Close(); });
      return true;
    }
    const size_t done = written < 0 ? 0 : static_cast<size_t>(written);
    sent_ = total_;
    if (done < head_.size() + total_) {
      OnIoThread([done, body](Session& session) { session.SendRest(done, body); });
      return true;
    }
    if (!keep_alive_ || parser_.has_value() || buffer_.size() > 0) {
      OnIoThread([](Session& session) { session.OnSent(); });
      return true;
    }
    ForgetAnswer();
    AwaitNextRequest(options().keep_alive_timeout);
    // A stop that came while the wait was begun may have found the connection busy.
    if (server_.stopping_) StopWhenIdle();
    return true;
  }

  // Sends what AnswerHere's write left of head_ and the body.
  void SendRest(size_t done, const char* body) {
    std::vector<asio::const_buffer> rest;
    if (done < head_.size()) rest.push_back(asio::buffer(head_.data() + done, head_.size() - done));
    const size_t body_done = done > head_.size() ? done - head_.size() : 0;
    if (total_ > body_done) rest.push_back(asio::buffer(body + body_done, total_ - body_done));
    Send(rest);
  }

  // Runs step on this connection's I/O thread.
  template <class Step>
  void OnIoThread(Step step) {
    asio::dispatch(stream_.get_executor(),
                   [self = shared_from_this(), step = std::move(step)] { step(*self); });
  }

  // The whole of a small file part, read into chunk_.
  bool ReadFilePart() {
    chunk_.resize(total_);
    size_t got = 0;
    while (got < total_) {
      ssize_t n = ::pread(direct_.fd, chunk_.data() + got, total_ - got,
                          static_cast<off_t>(direct_.offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // cut short while sent: the connection ends
      got += static_cast<size_t>(n);
    }
    return true;
  }

  // Hands the file part to the kernel; waits whenever the socket's buffer is full.
  void SendFileBody() {
    int socket = stream_.socket().native_handle();
    while (sent_ < total_) {
      off_t offset = static_cast<off_t>(direct_.offset + sent_);
      ssize_t n = ::sendfile(socket, direct_.fd, &offset, total_ - sent_);
      if (n > 0) {
        sent_ += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitUntilWritable();
      return Close();  // the file was cut short, or the peer went away
    }
    file_sending_ = false;
    OnSent();
  }

  void WaitUntilWritable() {
    wait_timer_.expires_after(options().io_timeout);
    wait_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      beast::error_code ignored;
      if (!error) self->stream_.socket().cancel(ignored);
    });
    stream_.socket().async_wait(tcp::socket::wait_write,
                                [self = shared_from_this()](beast::error_code error) {
                                  self->wait_timer_.cancel();
                                  if (error) return self->Close();
                                  self->SendFileBody();
                                });
  }

  // The next piece of a provided body; false when the provider fails or gives nothing.
  bool FillChunk() {
    chunk_.clear();
    BodySink sink(chunk_);
    size_t want = std::min(total_ - sent_, kSendChunk);
    if (!response_->content_provider(sent_, want, sink) || chunk_.empty()) return false;
    if (chunk_.size() > total_ - sent_) chunk_.resize(total_ - sent_);
    sent_ += chunk_.size();
    return true;
  }

  void Send(const std::vector<asio::const_buffer>& buffers) {
    stream_.expires_after(options().io_timeout);
    asio::async_write(stream_, buffers,
                      [self = shared_from_this()](beast::error_code error, size_t) {
                        if (error) return self->Close();
                        self->OnSent();
                      });
  }

  void OnSent() {
    if (file_sending_) return SendFileBody();
    if (sent_ < total_) {
      if (!FillChunk()) return Close();
      return Send({asio::buffer(chunk_)});
    }
    ForgetAnswer();
    const bool body_left = parser_.has_value();
    if (!keep_alive_) return body_left ? Linger() : Close();
    if (body_left) return DrainBody();
    WaitForRequest(options().keep_alive_timeout);
  }

  // Drops what the answered request held.
  void ForgetAnswer() {
    direct_ = {};
    response_.reset();
    request_.reset();
    spilled_.reset();
    head_.clear();
    chunk_.clear();
    chunk_.shrink_to_fit();
    close_after_ = false;
  }

  void Refuse(const beast::error_code& error) {
    // The parser names every version it cannot take "bad version": a well-formed one it does not
    // speak is 505, a request line that is not HTTP at all is 400.
    if (error == bhttp::error::bad_version)
      return Refuse(RequestLineHasVersionForm(ReadSoFar()) ? 505 : 400);
    Refuse(RefusalStatus(error));
  }

  std::string_view ReadSoFar() const {
    auto data = buffer_.data();
    return std::string_view(static_cast<const char*>(data.data()), data.size());
  }

  void Refuse(int status) {
    if (status == 0) return Close();
    head_ = RefusalAnswer(status);
    stream_.expires_after(options().io_timeout);
    asio::async_write(stream_, asio::buffer(head_),
                      [self = shared_from_this()](beast::error_code error, size_t) {
                        if (error) return self->Close();
                        self->Linger();
                      });
  }

  // Half closes the connection after a last answer and drops what the peer still sends until it
  // closes too or kLingerTime has passed.
  void Linger() {
    beast::error_code ignored;
    stream_.expires_never();
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    parser_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
    wait_timer_.expires_after(kLingerTime);
    AwaitBytes(&Session::DropArrived);
  }

  void DropArrived() {
    if (server_.stopping_) return Close();
    // One scratch block per I/O thread: what it receives is never looked at.
    thread_local char scratch[16 * 1024];
    for (int i = 0; i < 16; ++i) {
      beast::error_code error;
      stream_.socket().read_some(asio::buffer(scratch), error);
      if (error == asio::error::would_block) break;
      if (error) return Close();
    }
    AwaitBytes(&Session::DropArrived);
  }

  void Close() {
    idle_ = false;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  Impl& server_;
  beast::tcp_stream stream_;
  asio::steady_timer wait_timer_;
  beast::flat_buffer buffer_;
  tcp::endpoint peer_;
  std::string peer_address_;
  // Kept after the answer while a body behind an answer from the head is still to be dropped.
  std::optional<RequestParser> parser_;
  HeadVerdict verdict_;
  // The connection closes after this answer (a body left unread behind it is too long to drop).
  bool close_after_ = false;
  std::unique_ptr<SpilledBody> spilled_;
  std::unique_ptr<Request> request_;
  std::unique_ptr<Response> response_;
  DirectBody direct_;
  bool file_sending_ = false;
  std::string continue_answer_;
  std::string head_;
  std::string chunk_;
  size_t sent_ = 0;
  size_t total_ = 0;
  size_t answered_ = 0;
  bool keep_alive_ = false;
  // Read by a stop on the I/O thread while a handler's thread may begin the wait.
  std::atomic<bool> idle_{false};
};

int HttpServer::Impl::Bind(const std::string& host, int port) {
  beast::error_code error;
  auto address = asio::ip::make_address(host == "" ? "::" : host, error);
  if (error) {
    tcp::resolver resolver(*contexts_.front());
    auto results = resolver.resolve(host, "", error);
    if (error || results.empty()) return EADDRNOTAVAIL;
    address = results.begin()->endpoint().address();
  }
  tcp::endpoint endpoint(address, static_cast<uint16_t>(port));
  tcp::acceptor acceptor(*contexts_.front());
  if (acceptor.open(endpoint.protocol(), error)) return error.value();
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (address.is_v6()) acceptor.set_option(asio::ip::v6_only(false), error);
  if (acceptor.bind(endpoint, error)) return error.value();
  if (acceptor.listen(asio::socket_base::max_listen_connections, error)) return error.value();
  acceptor_ = std::move(acceptor);
  return 0;
}

int HttpServer::Impl::BindToAnyPort(const std::string& host) {
  int error = Bind(host, 0);
  if (error != 0) {
    errno = error;
    return -1;
  }
  beast::error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

void HttpServer::Impl::Accept() {
  acceptor_.async_accept(NextContext(), [this](beast::error_code error, tcp::socket socket) {
    if (!acceptor_.is_open() || stopping_) return;
    if (error) {
      // Out of descriptors: try again shortly instead of spinning.
      auto timer =
          std::make_shared<asio::steady_timer>(*contexts_.front(), std::chrono::milliseconds(50));
      timer->async_wait([this, timer](beast::error_code) {
        if (!stopping_) Accept();
      });
      return;
    }
    auto session = std::make_shared<Session>(*this, std::move(socket));
    Register(session);
    session->Start();
    Accept();
  });
}

void HttpServer::Impl::Register(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.emplace(session.get(), session);
}

void HttpServer::Impl::Unregister(Session* session) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.erase(session);
}

bool HttpServer::Impl::Serve() {
  if (!acceptor_.is_open()) return false;
  if (stopping_) return true;
  // A peer that has gone makes sendfile raise SIGPIPE, which would end the process.
  std::signal(SIGPIPE, SIG_IGN);
  running_ = true;
  Accept();
  // Contexts without connections must keep running until Stop.
  for (auto& context : contexts_) guards_.push_back(asio::make_work_guard(*context));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < contexts_.size(); ++i) {
    threads.emplace_back([this, i] {
      contexts_[i]->run();
      std::lock_guard lock(serve_mutex_);
      ++io_threads_ended_;
      io_thread_ended_.notify_all();
    });
  }
  {
    std::unique_lock lock(serve_mutex_);
    bool cut_short = false;
    while (io_threads_ended_ < contexts_.size()) {
      if (!deadline_ || cut_short) {
        io_thread_ended_.wait(lock);
      } else if (io_thread_ended_.wait_until(lock, *deadline_) == std::cv_status::timeout) {
        // Requests still running past the grace are abandoned: their connections stay as they
        // are until the process ends.
        for (auto& context : contexts_) context->stop();
        cut_short = true;
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  running_ = false;
  return true;
}

void HttpServer::Impl::Stop(std::optional<std::chrono::milliseconds> grace) {
  if (stopping_.exchange(true)) return;
  running_ = false;
  if (grace) {
    std::lock_guard lock(serve_mutex_);
    deadline_ = std::chrono::steady_clock::now() + *grace;
    io_thread_ended_.notify_all();
  }
  asio::post(*contexts_.front(), [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    for (auto& guard : guards_) guard.reset();
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard lock(sessions_mutex_);
      for (auto& [key, weak] : sessions_)
        if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    for (auto& session : open) session->StopWhenIdle();
  });
}

HttpServer::HttpServer(ServerOptions options, RequestHandler handler, HeadCheck head_check)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(head_check))) {
}
HttpServer::~HttpServer() = default;
int HttpServer::Bind(const std::string& host, int port) { return impl_->Bind(host, port); }
int HttpServer::BindToAnyPort(const std::string& host) { return impl_->BindToAnyPort(host); }
bool HttpServer::Serve() { return impl_->Serve(); }
void HttpServer::Stop() { impl_->Stop(std::nullopt); }
void HttpServer::Stop(std::chrono::milliseconds grace) { impl_->Stop(grace); }
bool HttpServer::IsRunning() const { return impl_->IsRunning(); }

void RaiseOpenFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace http
