// The contract management server. No command-line options: application.yaml holds every setting.
#include <cstdio>

#include "common/types/redis_key.h"
#include "config/config_loader.h"
#include "framework/log/log.h"
#include "startup/startup.h"

int main() {
  const config::Config& config = config::LoadOrExit();
  types::InitRedisKeys(config);
  if (auto required = config::CheckRequired(config); !required.ok()) {
    std::fprintf(stderr, "%s\n", required.error().c_str());
    return 2;
  }
  int status = startup::RunServer();
  startup::ShutdownApp();
  std::fflush(stderr);
  return status;
}
