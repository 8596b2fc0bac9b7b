// The shipped configuration template must load as it stands once its secrets are filled in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/config_loader.h"
#include "support/test_paths.h"

namespace {

std::string ReadTemplate() {
  std::ifstream in(testing_support::SourceDir() + "/config/application.yaml.template");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces each occurrence in place and searches again from the start of the text, so value must
// not contain placeholder or the loop would not end. A placeholder that is absent leaves the text
// as it was.
void Fill(std::string& text, const std::string& placeholder, const std::string& value) {
  for (size_t pos; (pos = text.find(placeholder)) != std::string::npos;)
    text.replace(pos, placeholder.size(), value);
}

TEST(ConfigTemplate, LoadsWithItsSecretsFilledIn) {
  std::string text = ReadTemplate();
  // A template that cannot be opened reads as empty text, and empty text parses without error, so
  // this stops the test before a wrong path shows up as odd field values.
  ASSERT_FALSE(text.empty());
  Fill(text, "@MYSQL_PASSWORD@", "db-secret");
  Fill(text, "@TOKEN_SECRET@", "token-secret");
  Fill(text, "@REDIS_PASSWORD@", "redis-secret");
  auto config = config::ParseConfig(text);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_TRUE(config::CheckRequired(*config).ok());
  EXPECT_EQ(config->mysql.password, "db-secret");
  EXPECT_EQ(config->redis.password, "redis-secret");
  EXPECT_EQ(config->token.header, "Authorization");
  EXPECT_EQ(config->user.init_password, "907381");
  // Only presence is checked here, so the template's key can change without touching the test.
  EXPECT_FALSE(config->ip_location.tencent_key.empty());
  EXPECT_EQ(config->public_ip.echo_services.size(), 2u);
  EXPECT_EQ(config->http.shutdown_grace_seconds, 10);
}

}  // namespace
