#pragma once
// A run folder prepared by the run command's own script, as a new user gets it: a copy of the
// source tree's script, template and database files with the template's fixed ports swapped for
// free ones (other runs on this machine may hold the shipped ones) and its public address
// services emptied (no test leaves the machine).

#include <httplib.h>

#include <filesystem>
#include <string>

#include "config/config.h"

namespace testing_support {

class PreparedRun {
 public:
  // Prepares below a fresh temporary folder whose name holds tag; ok() says whether it worked.
  explicit PreparedRun(const std::string& tag);
  ~PreparedRun();
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;

  bool ok() const { return prepared_; }
  // The script's output of the first preparation.
  std::string PrepareLog() const;
  // Runs the script again on the same folder, as every start of the run command does; true
  // when it succeeds.
  bool PrepareAgain() const;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path run() const { return root_ / "run"; }
  int http_port() const { return http_port_; }
  // run/application.yaml as the server reads it.
  config::Config Settings() const;
  // The super user's first password, as the preparation kept it.
  std::string AdminPassword() const;

 private:
  std::filesystem::path root_;
  int http_port_ = 0;
  bool prepared_ = false;
};

// Signs admin in through the captcha, whose answer only the server's Redis knows (reached with
// settings); the token, or empty text.
std::string SignInAdmin(httplib::Client& client, const config::Config& settings,
                        const std::string& password);

}  // namespace testing_support
