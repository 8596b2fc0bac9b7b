/*
 * Sends short sequences of lines through logging::Line in real time and compares what reached
 * standard error with the expected list. For each case CapturedStderr redirects the descriptor to
 * a file, Lines reads it back and TextOf strips the time prefix. The sleeps matter: repeats are
 * counted per second, and a count still pending must be written before the file is read.
 */
#include "framework/log/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Standard error goes to a file while this lives; Lines() gives what was written since.
class CapturedStderr {
 public:
  // Flushing first sends text already buffered to the old target. The redirect works on the
  // descriptor itself, and descriptor 2 keeps the file open after fd is closed. The process id
  // keeps test processes running side by side apart.
  CapturedStderr() : path_(fs::temp_directory_path() / ("log-test-" + std::to_string(getpid()))) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  // The flush has to come before the descriptor is restored, or buffered text would go to the real
  // standard error.
  ~CapturedStderr() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    fs::remove(path_);
  }

  std::vector<std::string> Lines() const {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path path_;
  int saved_ = -1;
};

// The text of a line after its "yyyy/mm/dd hh:mm:ss " prefix; "<no prefix>" when it has none.
std::string TextOf(const std::string& line) {
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::smatch match;
  if (!std::regex_search(line, match, prefix)) return "<no prefix>";
  return match.suffix();
}

struct Step {
  std::string text;
  std::chrono::milliseconds pause_after{0};
};

TEST(Log, RepeatedLinesWithinASecondAreWrittenOnceWithTheirCount) {
  // Of four equal lines the first is written at once and the other three become one count line,
  // hence RepeatsLeftOutText(3).
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> written;
  } cases[] = {
      {"a flood that stops is counted once its second is over",
       {{"db down"}, {"db down"}, {"db down"}, {"db down"}},
       {"db down", logging::RepeatsLeftOutText(3)}},
      {"another line writes the count first",
       {{"db down"}, {"db down"}, {"db back"}},
       {"db down", logging::RepeatsLeftOutText(1), "db back"}},
      {"only the line written last is compared",
       {{"ping"}, {"pong"}, {"ping"}},
       {"ping", "pong", "ping"}},
      {"the same line after its second is written again",
       {{"tick", 1200ms}, {"tick"}},
       {"tick", "tick"}},
      {"a flood goes on: one line and its count each second",
       {{"flood"}, {"flood", 1200ms}, {"flood"}, {"flood"}},
       {"flood", logging::RepeatsLeftOutText(1), "flood", logging::RepeatsLeftOutText(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the block so the texts outlive the capture, whose end removes the file.
    std::vector<std::string> texts;
    {
      CapturedStderr captured;
      // A line of its own first: the case before may have ended on the same text.
      logging::Line(std::string("case: ") + c.name);
      for (const Step& step : c.steps) {
        logging::Line(step.text);
        std::this_thread::sleep_for(step.pause_after);
      }
      // Longer than the one-second window, so the last count is written although no further line
      // arrives.
      std::this_thread::sleep_for(1300ms);
      for (const std::string& line : captured.Lines()) texts.push_back(TextOf(line));
    }
    // front and erase below need at least one line.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), std::string("case: ") + c.name);
    texts.erase(texts.begin());
    EXPECT_EQ(texts, c.written);
  }
}

}  // namespace
