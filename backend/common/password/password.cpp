/*
 * Hashes passwords with bcrypt and checks them against stored hashes, using libxcrypt's reentrant
 * calls. Both public operations run CheckPlain first, so a password that cannot be hashed cannot
 * match either. IsBcryptHash vets a stored hash before it reaches crypt, and also what crypt
 * produced before it is handed out. Each call has its own work area, so no state is shared.
 */
#include "common/password/password.h"

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace password {
namespace {

constexpr std::string_view kTooLong = "bcrypt: password length exceeds 72 bytes";
constexpr std::string_view kHasNul = "bcrypt: password contains a NUL byte";
constexpr std::string_view kBcryptAlphabet =
    "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

common::Status CheckPlain(std::string_view plain) {
  // The limit counts bytes, not characters: 24 three-byte UTF-8 characters just fit, 25 are
  // refused.
  if (plain.size() > kMaxPasswordBytes) return common::MakeError(std::string(kTooLong));
  if (plain.find('\0') != std::string_view::npos) return common::MakeError(std::string(kHasNul));
  return common::Ok();
}

// Compares without stopping at the first difference.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Collects the differing bits of all positions, so it ends at zero only if every byte matched.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

}  // namespace

bool IsBcryptHash(std::string_view hash) {
  // "$2a$10$" + 22 salt characters + 31 hash characters.
  if (hash.size() != 60) return false;
  // The length check above makes these fixed positions, and the substr(7) below, valid.
  if (hash[0] != '$' || hash[1] != '2' || hash[3] != '$' || hash[6] != '$') return false;
  if (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') return false;
  if (hash[4] < '0' || hash[4] > '9' || hash[5] < '0' || hash[5] > '9') return false;
  int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
  if (cost < 4 || cost > 31) return false;
  for (char c : hash.substr(7))
    if (kBcryptAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

common::Result<std::string> HashPassword(std::string_view plain) {
  RETURN_IF_ERROR(CheckPlain(plain));
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random buffer makes libxcrypt draw the salt from the system's random source.
  if (crypt_gensalt_rn("$2a$", kBcryptCost, nullptr, 0, salt, sizeof salt) == nullptr)
    return common::MakeError(std::string("bcrypt: ") + std::strerror(errno));
  // crypt_data is tens of kilobytes in size, so it lives on the heap rather than the stack.
  auto data = std::make_unique<crypt_data>();
  // A string_view need not end in a NUL, which crypt_rn requires; CheckPlain has ruled out an
  // inner one that would cut the key short.
  std::string key(plain);
  const char* hashed = crypt_rn(key.c_str(), salt, data.get(), sizeof(crypt_data));
  if (hashed == nullptr || !IsBcryptHash(hashed))
    return common::MakeError("bcrypt: hashing failed");
  // The result points into data, so it must be copied before data is released.
  return std::string(hashed);
}

bool ComparePassword(std::string_view hash, std::string_view plain) {
  if (!IsBcryptHash(hash) || !CheckPlain(plain).ok()) return false;
  auto data = std::make_unique<crypt_data>();
  std::string key(plain);
  std::string setting(hash);
  // The stored hash serves as the setting: crypt takes the variant, cost and salt from its first
  // 29 characters and repeats them in the output, so the right password reproduces all 60.
  const char* hashed = crypt_rn(key.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  return hashed != nullptr && SameBytes(hashed, hash);
}

}  // namespace password
