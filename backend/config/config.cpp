/*
 * One function-local static, built on first use, backs both the reader and the setter.
 */
#include "config/config.h"

namespace config {
namespace {
Config& Instance() {
  static Config config;
  return config;
}
}  // namespace

const Config& Data() { return Instance(); }
void SetData(Config config) { Instance() = std::move(config); }

}  // namespace config
