// Starts the whole API in-process over the servers named by ZDHT_TEST_SERVERS, signs in as the
// super user, prints "port=<port>" and "token=<token>" on one line each, and serves until it is
// killed. run.sh points wrk at it.

#include <unistd.h>

#include <cstdio>

#include "support/api_test_support.h"

int main() {
  testing_support::ApiClient admin;
  std::string token = admin.LoginAsAdmin();
  if (token.empty()) {
    std::fprintf(stderr, "signing in as the super user failed\n");
    return 1;
  }
  std::printf("port=%d\ntoken=%s\n", testing_support::ApiServer::Get().port(), token.c_str());
  std::fflush(stdout);
  while (true) pause();
}
