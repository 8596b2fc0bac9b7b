#pragma once
// The digit captcha of the sign-in page: four random digits drawn into a 120 x 50 PNG, the
// answer kept in Redis under a random id of 20 letters and digits.

#include <string>

#include "common/captcha/image.h"
#include "common/captcha/redis_store.h"

namespace captcha {

inline constexpr size_t kAnswerLength = 4;
inline constexpr size_t kIdLength = 20;
inline constexpr const char* kPngDataUrlPrefix = "data:image/png;base64,";

struct Generated {
  std::string id;
  std::string image;  // "data:image/png;base64," followed by the PNG in base64
};

class Captcha {
 public:
  Captcha() = default;
  explicit Captcha(ImageOptions options) : options_(options) {}

  // A new captcha whose answer is stored; any failure (random source, drawing, the store write)
  // gives two empty texts.
  Generated Generate() const;

  const RedisStore& store() const { return store_; }

 private:
  ImageOptions options_;
  RedisStore store_;
};

}  // namespace captcha
