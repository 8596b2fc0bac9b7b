#include "common/captcha/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace captcha {

bool RandomBytes(void* buffer, size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(out + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> RandomText(size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256) return std::nullopt;
  // Bytes at or above the largest multiple of the alphabet size are drawn again, so that every
  // character is equally likely.
  const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
  std::string out;
  out.reserve(length);
  std::vector<unsigned char> pool(length + 16);
  while (out.size() < length) {
    if (!RandomBytes(pool.data(), pool.size())) return std::nullopt;
    for (unsigned char b : pool) {
      if (b >= limit) continue;
      out += alphabet[b % alphabet.size()];
      if (out.size() == length) break;
    }
  }
  return out;
}

}  // namespace captcha
