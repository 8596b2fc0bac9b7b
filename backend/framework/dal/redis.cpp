#include "framework/dal/redis.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cerrno>
#include <mutex>

#include "platform/port_probe.h"
#include "platform/signals.h"

namespace dal {
namespace {

// No more contexts are ever open than callers run at once (the request handlers and a few
// background jobs), so keeping every returned one costs little, while a smaller bound made
// busy handlers dial and authenticate again whenever more than it were returned together.
constexpr size_t kIdleContexts = 512;
constexpr timeval kDialTimeout{5, 0};
constexpr timeval kReadWriteTimeout{kRedisTimeout.count(), 0};

// Atomic, so that a count never stays without its expiry.
constexpr const char* kIncrWithExpiryScript =
    "local n = redis.call('INCR', KEYS[1]) "
    "if tonumber(ARGV[1]) > 0 then redis.call('EXPIRE', KEYS[1], ARGV[1]) end "
    "return n";

struct ContextDeleter {
  void operator()(redisContext* c) const { redisFree(c); }
};
using ContextPtr = std::unique_ptr<redisContext, ContextDeleter>;

struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using ReplyPtr = std::unique_ptr<redisReply, ReplyDeleter>;

// A reply, or nothing when the connection failed; then timed_out says whether the server only
// did not answer in time (it may be stopped), as against a connection that is gone.
// A command's words: views of texts that outlive the command, on the stack for short commands.
using Words = boost::container::small_vector<std::string_view, 6>;

ReplyPtr Send(redisContext* c, const Words& words, bool* timed_out = nullptr) {
  boost::container::small_vector<const char*, 6> argv;
  boost::container::small_vector<size_t, 6> lengths;
  for (std::string_view w : words) {
    argv.push_back(w.data());
    lengths.push_back(w.size());
  }
  errno = 0;
  ReplyPtr reply(static_cast<redisReply*>(
      redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
  if (timed_out != nullptr) {
    *timed_out = !reply && c->err == REDIS_ERR_IO &&
                 (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT);
  }
  return reply;
}

common::Error Unavailable(std::string message) {
  return common::MakeError(common::ErrorKind::kUnavailable, std::move(message),
                           common::Store::kCache);
}

common::Error ReplyError(const redisReply& reply) {
  return common::MakeError(std::string(reply.str, reply.len));
}

common::Error UnexpectedReply() { return common::MakeError("redis: unexpected reply type"); }

// Never destroyed: background threads may still use it while the process exits.
std::unique_ptr<RedisClient>& SharedRedis() {
  static auto* client = new std::unique_ptr<RedisClient>();
  return *client;
}

}  // namespace

struct RedisClient::Impl {
  RedisOptions options;
  std::mutex mutex;
  std::vector<ContextPtr> idle;

  std::string Address() const { return platform::JoinHostPort(options.host, options.port); }

  common::Result<ContextPtr> Dial() const {
    ContextPtr c(redisConnectWithTimeout(options.host.c_str(), static_cast<int>(options.port),
                                         kDialTimeout));
    if (c == nullptr) return common::MakeError("dial tcp " + Address() + ": out of memory");
    if (c->err) return Unavailable("dial tcp " + Address() + ": " + c->errstr);
    redisSetTimeout(c.get(), kReadWriteTimeout);
    if (!options.password.empty()) {
      ReplyPtr reply = Send(c.get(), {"AUTH", options.password});
      if (!reply) return Unavailable(c->errstr);
      if (reply->type == REDIS_REPLY_ERROR) return ReplyError(*reply);
    }
    if (options.database != 0) {
      ReplyPtr reply = Send(c.get(), {"SELECT", std::to_string(options.database)});
      if (!reply) return Unavailable(c->errstr);
      if (reply->type == REDIS_REPLY_ERROR) return ReplyError(*reply);
    }
    return c;
  }

  common::Result<ContextPtr> Borrow() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        ContextPtr c = std::move(idle.back());
        idle.pop_back();
        return c;
      }
    }
    return Dial();
  }

  void Return(ContextPtr c) {
    std::lock_guard lock(mutex);
    if (idle.size() < kIdleContexts) idle.push_back(std::move(c));
  }

  // One command; a context whose connection is gone is replaced once. A server that did not
  // answer in time is not asked again, so that a stopped one fails the caller after one timeout.
  common::Result<ReplyPtr> Run(const Words& words) {
    auto c = Borrow();
    if (!c.ok()) return std::move(c).TakeError();
    bool timed_out = false;
    ReplyPtr reply = Send(c->get(), words, &timed_out);
    if (!reply && timed_out) return Unavailable((*c)->errstr);
    if (!reply) {
      c = Dial();
      if (!c.ok()) return std::move(c).TakeError();
      reply = Send(c->get(), words);
      if (!reply) return Unavailable((*c)->errstr);
    }
    Return(std::move(*c));
    if (reply->type == REDIS_REPLY_ERROR) return ReplyError(*reply);
    return reply;
  }

  common::Result<int64_t> RunInteger(const Words& words) {
    ASSIGN_OR_RETURN(ReplyPtr reply, Run(words));
    if (reply->type != REDIS_REPLY_INTEGER) return UnexpectedReply();
    return static_cast<int64_t>(reply->integer);
  }

  common::Result<std::string> RunString(const Words& words) {
    ASSIGN_OR_RETURN(ReplyPtr reply, Run(words));
    if (reply->type == REDIS_REPLY_NIL) {
      return common::MakeError(common::ErrorKind::kNotFound, std::string(kRedisNil));
    }
    if (reply->type != REDIS_REPLY_STRING && reply->type != REDIS_REPLY_STATUS) {
      return UnexpectedReply();
    }
    return std::string(reply->str, reply->len);
  }
};

RedisClient::RedisClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RedisClient::~RedisClient() = default;

common::Result<std::unique_ptr<RedisClient>> RedisClient::Connect(const RedisOptions& options) {
  if (options.host.empty()) return common::MakeError("redis: no host given");
  // hiredis writes with write(): a server that went away must not end the process.
  platform::IgnoreSigpipe();
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  return std::unique_ptr<RedisClient>(new RedisClient(std::move(impl)));
}

common::Status RedisClient::Ping() {
  RETURN_IF_ERROR(impl_->RunString({"PING"}));
  return common::Ok();
}

common::Result<std::string> RedisClient::Get(const std::string& key) {
  return impl_->RunString({"GET", key});
}

common::Result<std::vector<std::optional<std::string>>> RedisClient::MGet(
    const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> values;
  if (keys.empty()) return values;
  Words words{"MGET"};
  words.insert(words.end(), keys.begin(), keys.end());
  ASSIGN_OR_RETURN(ReplyPtr reply, impl_->Run(words));
  if (reply->type != REDIS_REPLY_ARRAY) return UnexpectedReply();
  for (size_t i = 0; i < reply->elements; ++i) {
    const redisReply* element = reply->element[i];
    if (element->type == REDIS_REPLY_STRING) {
      values.emplace_back(std::string(element->str, element->len));
    } else {
      values.emplace_back(std::nullopt);
    }
  }
  return values;
}

common::Status RedisClient::Set(const std::string& key, const std::string& value,
                                std::chrono::seconds ttl) {
  const std::string seconds = std::to_string(ttl.count());
  Words words{"SET", key, value};
  if (ttl.count() > 0) {
    words.push_back("EX");
    words.push_back(seconds);
  }
  RETURN_IF_ERROR(impl_->RunString(words));
  return common::Ok();
}

common::Result<int64_t> RedisClient::Del(const std::vector<std::string>& keys) {
  if (keys.empty()) return int64_t{0};
  Words words{"DEL"};
  words.insert(words.end(), keys.begin(), keys.end());
  return impl_->RunInteger(words);
}

common::Result<std::vector<std::string>> RedisClient::Keys(const std::string& pattern) {
  ASSIGN_OR_RETURN(ReplyPtr reply, impl_->Run({"KEYS", pattern}));
  if (reply->type != REDIS_REPLY_ARRAY) return UnexpectedReply();
  std::vector<std::string> keys;
  keys.reserve(reply->elements);
  for (size_t i = 0; i < reply->elements; ++i) {
    const redisReply* element = reply->element[i];
    keys.emplace_back(element->str, element->len);
  }
  return keys;
}

common::Result<std::string> RedisClient::GetDel(const std::string& key) {
  return impl_->RunString({"GETDEL", key});
}

common::Result<int64_t> RedisClient::IncrWithExpiry(const std::string& key,
                                                    std::chrono::seconds ttl) {
  return impl_->RunInteger(
      {"EVAL", kIncrWithExpiryScript, "1", key, std::to_string(std::max<int64_t>(ttl.count(), 0))});
}

common::Result<int64_t> RedisClient::Ttl(const std::string& key) {
  return impl_->RunInteger({"TTL", key});
}

common::Error RedisClosed() { return Unavailable("redis: client is closed"); }

RedisClient* RedisDb() { return SharedRedis().get(); }
void SetRedisDb(std::unique_ptr<RedisClient> client) { SharedRedis() = std::move(client); }

}  // namespace dal
