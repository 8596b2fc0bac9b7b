#pragma once
// Password hashes: bcrypt "$2a$" at cost 10 through libxcrypt.
//
// bcrypt reads at most 72 bytes and stops at a NUL byte, so a longer password, or one with a NUL
// in it, is refused rather than silently shortened. Only a well-formed bcrypt hash is ever handed
// to crypt: libxcrypt would treat any other text (a placeholder such as "!", a DES or MD5 hash)
// as a hash of another kind.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace password {

inline constexpr int kBcryptCost = 10;
inline constexpr size_t kMaxPasswordBytes = 72;

// A fresh salt per call. Fails for a password over 72 bytes or with a NUL byte, or when the
// random source or crypt fails.
common::Result<std::string> HashPassword(std::string_view plain);

// True only when hash is a bcrypt hash ("$2a$", "$2b$" or "$2y$", two-digit cost 04 to 31, 60
// characters in all) and plain hashes to it. Never true for a password that HashPassword refuses.
bool ComparePassword(std::string_view hash, std::string_view plain);

// The form check of ComparePassword.
bool IsBcryptHash(std::string_view hash);

}  // namespace password
