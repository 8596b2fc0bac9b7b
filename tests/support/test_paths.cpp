/*
 * Takes the folders from environment variables, with fallbacks relative to the working directory.
 */
#include "test_paths.h"

#include <cstdlib>

namespace testing_support {
namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable set to empty text counts as unset.
  return value && *value ? value : fallback;
}
}  // namespace

std::string SourceDir() { return EnvOr("ZDHT_SOURCE_DIR", "."); }
std::string BinaryDir() { return EnvOr("ZDHT_BINARY_DIR", "."); }
std::string ServersDir() { return EnvOr("ZDHT_TEST_SERVERS", "./test-servers"); }

}  // namespace testing_support
