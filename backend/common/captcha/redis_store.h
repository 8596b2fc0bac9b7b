#pragma once
// The captcha answers in Redis: one key per captcha id, living 300 seconds.

#include <chrono>
#include <string>

#include "platform/result.h"

namespace captcha {

inline constexpr std::chrono::seconds kAnswerLifetime{300};

class RedisStore {
 public:
  // Writes the answer under CaptchaCodeKey() + id.
  common::Status Set(const std::string& id, const std::string& answer) const;
  // The stored answer, removed in the same step when clear is set; empty text when there is
  // none. A failed read is its error.
  common::Result<std::string> Get(const std::string& id, bool clear) const;
  // Reads as Get does; true when an answer was stored and equals answer exactly (false when the
  // read fails).
  bool Verify(const std::string& id, const std::string& answer, bool clear) const;
};

}  // namespace captcha
