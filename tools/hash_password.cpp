// Reads one password line from standard input and prints its bcrypt hash ("$2a$", cost 10).
// Used when a fresh data folder is prepared, so that no password ever stands on a command line.
#include <crypt.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
  std::string password;
  if (!std::getline(std::cin, password) || password.empty() || password.size() > 72) {
    std::cerr << "expected one password of 1 to 72 bytes on standard input\n";
    return 2;
  }
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2a$", 10, nullptr, 0, salt, sizeof salt)) {
    std::perror("crypt_gensalt_rn");
    return 1;
  }
  crypt_data data{};
  const char* hash = crypt_rn(password.c_str(), salt, &data, sizeof data);
  if (!hash || hash[0] == '*') {
    std::perror("crypt_rn");
    return 1;
  }
  std::cout << hash << "\n";
  return 0;
}
