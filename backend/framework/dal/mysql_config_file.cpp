/*
 * Rewrites single settings in MySQL and Redis configuration texts and reads and writes the files
 * that hold them. The three rewriting functions share EditLines, which walks the text and lets a
 * callback replace a line or leave it; they differ in how a line is recognised and how much of it
 * survives. They work on text alone, so the caller joins them with ReadTextFile and WriteTextFile,
 * as UpdateMysqlConfigFile does.
 */
#include "framework/dal/mysql_config_file.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace dal {
namespace {

// Carriage returns are not blanks here: in a file with CRLF endings they stay at the end of the
// line that the callback sees.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Calls edit(line) for every line without its line feed; a returned text replaces the line.
std::string EditLines(std::string_view text,
                      const std::function<std::optional<std::string>(std::string_view)>& edit) {
  std::string out;
  out.reserve(text.size() + 64);
  size_t start = 0;
  // The bound includes text.size(): after a final line feed one empty last line is visited, which
  // adds nothing unless edit replaces it. So "a\n" comes back as "a\n", with no feed gained or
  // lost.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    bool has_feed = end != std::string_view::npos;
    std::string_view line = text.substr(start, has_feed ? end - start : std::string_view::npos);
    if (auto replaced = edit(line)) {
      out += *replaced;
    } else {
      out.append(line);
    }
    if (!has_feed) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Length of "<key><blanks>=" at pos in line, or 0 when the line does not continue so.
size_t MatchKey(std::string_view line, size_t pos, std::string_view key) {
  // The comparison is case-sensitive, and pos may be at most line.size(), or substr throws.
  if (line.substr(pos, key.size()) != key) return 0;
  size_t i = pos + key.size();
  while (i < line.size() && IsBlank(line[i])) ++i;
  // Refuses longer names that merely start with the key: "port_x=1" stops at "_". For "port =
  // 3307" the blank is skipped, "=" is found at 5 and the result is 6.
  if (i >= line.size() || line[i] != '=') return 0;
  return i + 1 - pos;
}

}  // namespace

std::string ForwardSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string RewriteMyIniText(std::string_view text, std::string_view mysql_dir,
                             std::string_view data_dir, int64_t port) {
  std::string base = ForwardSlashes(mysql_dir);
  std::string data = ForwardSlashes(data_dir);
  // Group headers are not looked at, so a port line under [client] changes just like one under
  // [mysqld].
  return EditLines(text, [&](std::string_view line) -> std::optional<std::string> {
    if (MatchKey(line, 0, "basedir")) return "basedir = " + base;
    if (MatchKey(line, 0, "datadir")) return "datadir = " + data;
    if (port > 0 && MatchKey(line, 0, "port")) return "port = " + std::to_string(port);
    return std::nullopt;
  });
}

std::string RewriteRedisPortText(std::string_view text, int64_t port) {
  return EditLines(text, [&](std::string_view line) -> std::optional<std::string> {
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::string_view rest = line.substr(pos);
    // The size test must come first: it makes rest[4] valid and guarantees the four characters
    // that strncasecmp reads from a view without a terminator. The blank after the word keeps
    // "portable 1" out.
    if (rest.size() <= 4 || !IsBlank(rest[4]) || strncasecmp(rest.data(), "port", 4) != 0)
      return std::nullopt;
    return "port " + std::to_string(port);
  });
}

std::string UpdateMysqlConfigText(std::string_view text, std::string_view mysql_dir,
                                  std::string_view data_dir) {
  std::string base = ForwardSlashes(mysql_dir);
  std::string data = ForwardSlashes(data_dir);
  return EditLines(text, [&](std::string_view line) -> std::optional<std::string> {
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    // The values are pointers to the strings above, which spares copying the paths for each line.
    for (auto [key, value] : {std::pair{std::string_view("basedir"), &base},
                              std::pair{std::string_view("datadir"), &data}}) {
      size_t matched = MatchKey(line, pos, key);
      if (matched == 0) continue;
      size_t keep = pos + matched;
      while (keep < line.size() && IsBlank(line[keep])) ++keep;
      // For "  basedir = /old", pos is 2 and matched is 9, and the blank after "=" moves keep to
      // 12, so "  basedir = " stays and only the path is replaced.
      return std::string(line.substr(0, keep)) + *value;
    }
    return std::nullopt;
  });
}

std::string MysqlClientOptionText(std::string_view password) {
  std::string text = "[client]\npassword=\"";
  for (char c : password) {
    switch (c) {
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += "\\\"";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        text += c;
    }
  }
  return text + "\"\n";
}

common::Result<std::string> ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return common::MakeError("open " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on in, so it yields an empty string and no error.
  text << in.rdbuf();
  if (in.bad()) return common::MakeError("read " + path + ": " + std::strerror(errno));
  return text.str();
}

common::Status WriteTextFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return common::MakeError("open " + path + ": " + std::strerror(errno));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a failure that shows up only then, such as a full disk, is
  // caught by the check below.
  out.close();
  if (!out) return common::MakeError("write " + path + ": " + std::strerror(errno));
  return common::Ok();
}

common::Status UpdateMysqlConfigFile(const std::string& file, const std::string& mysql_dir) {
  auto text = ReadTextFile(file);
  if (!text.ok()) return std::move(text).TakeError();
  std::string updated = UpdateMysqlConfigText(*text, mysql_dir, mysql_dir + "/data");
  // Skipping the write also avoids truncating the file, and lets a read-only one that is already
  // right succeed.
  if (updated == *text) return common::Ok();
  return WriteTextFile(file, updated);
}

}  // namespace dal
