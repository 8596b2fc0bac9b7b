/*
 * Finds the YAML configuration, checks it strictly and publishes the result for the rest of the
 * process. The start-up path reads the file beside the executable or in the working folder, parses
 * it into a node tree, and walks that tree with a table tying each key to a field of a fresh
 * Config. Value errors are gathered in one Decoder, so a failed parse lists them together.
 * LoadOrExit passes only a Config that decoded without errors to SetData; a field with no value in
 * the file keeps its default.
 */
#include "config/config_loader.h"

#include <fcntl.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace config {
namespace {

constexpr std::string_view kNullWords[] = {"~", "null", "Null", "NULL"};
constexpr std::string_view kTrueWords[] = {"true", "True", "TRUE", "y",  "Y", "yes",
                                           "Yes",  "YES",  "on",   "On", "ON"};
constexpr std::string_view kFalseWords[] = {"false", "False", "FALSE", "n",   "N",  "no",
                                            "No",    "NO",    "off",   "Off", "OFF"};

bool OneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (w == word) return true;
  return false;
}

template <size_t N>
bool OneOf(std::string_view word, const std::string_view (&words)[N]) {
  for (std::string_view w : words)
    if (w == word) return true;
  return false;
}

// Optional sign and decimal digits, within the signed 64-bit range.
std::optional<int64_t> ParseInt64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The 128-bit accumulator leaves room for the step past the limit: the check after each digit
  // keeps value at 2^63 or less, so the next multiplication by ten cannot overflow.
  unsigned __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > static_cast<unsigned __int128>(INT64_MAX) + 1) return std::nullopt;
  }
  // The loop lets 2^63 through because its negative is INT64_MIN; without the minus sign it is out
  // of range. So -9223372036854775808 is accepted and 9223372036854775808 gives nullopt.
  if (!negative && value > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
  return negative ? static_cast<int64_t>(-static_cast<__int128>(value))
                  : static_cast<int64_t>(value);
}

// Used only to name a tag in error texts, never to convert a value. Reads an optional sign, digits
// with at most one dot, then an optional exponent: 1.5e-3 and .5 pass, while a lone dot, 1e and e5
// do not.
bool LooksLikeFloat(std::string_view text) {
  if (OneOf(text, {".inf", ".Inf", ".INF", "+.inf", "-.inf", ".nan", ".NaN", ".NAN"})) return true;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  bool dot = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (i >= text.size()) return false;
      for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
      return true;
    } else {
      return false;
    }
  }
  // Integer-shaped texts reach here only when they overflow 64 bits; YAML reads them as floats.
  return digits;
}

// yaml-cpp gives an untagged plain scalar the tag "?" and a quoted one "!", which is how 8080 and
// "8080" are told apart.
bool IsPlain(const YAML::Node& node) { return node.Tag() == "?"; }

// The YAML tag a scalar resolves to, as the error texts name it.
std::string ShortTag(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map:
      return "!!map";
    case YAML::NodeType::Sequence:
      return "!!seq";
    case YAML::NodeType::Null:
      return "!!null";
    default:
      break;
  }
  const std::string& tag = node.Tag();
  constexpr std::string_view kCore = "tag:yaml.org,2002:";
  if (tag.rfind(kCore, 0) == 0) return "!!" + tag.substr(kCore.size());
  if (!IsPlain(node)) return "!!str";
  const std::string& text = node.Scalar();
  if (OneOf(text, kNullWords)) return "!!null";
  // Narrower than the words Bool accepts: a plain yes in an integer field is reported as !!str.
  if (OneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return "!!bool";
  // Integers are tried first because LooksLikeFloat also accepts plain digits.
  if (ParseInt64(text)) return "!!int";
  if (LooksLikeFloat(text)) return "!!float";
  return "!!str";
}

// Converts nodes into fields and collects errors instead of stopping. A null node leaves the
// target as it was, so a key with no value keeps the default; a scalar that does not fit is
// recorded and leaves its target alone. Callers must end with Finish, the one place where recorded
// errors become a failure.
class Decoder {
 public:
  struct Field {
    std::string_view key;
    std::function<void(const YAML::Node&)> decode;
  };

  void String(const YAML::Node& node, std::string& out) {
    if (node.IsNull()) return;
    if (!node.IsScalar()) return Mismatch(node, "string");
    // A plain null word is an empty value, not the text "null".
    if (IsPlain(node) && OneOf(node.Scalar(), kNullWords)) return;
    // Any other scalar is copied as written, so an unquoted 1.10 stays 1.10 and a quoted null
    // stays the word null.
    out = node.Scalar();
  }

  void Int(const YAML::Node& node, int64_t& out) {
    if (node.IsNull()) return;
    if (!node.IsScalar()) return Mismatch(node, "int64");
    const std::string& tag = node.Tag();
    if (IsPlain(node) && OneOf(node.Scalar(), kNullWords)) return;
    // Only an untagged plain scalar or one tagged !!int may be a number; a quoted "8080" falls
    // through to the mismatch.
    if (IsPlain(node) || tag == "tag:yaml.org,2002:int") {
      if (auto value = ParseInt64(node.Scalar())) {
        out = *value;
        return;
      }
    }
    Mismatch(node, "int64");
  }

  void Bool(const YAML::Node& node, bool& out) {
    if (node.IsNull()) return;
    if (!node.IsScalar()) return Mismatch(node, "bool");
    if (IsPlain(node) || node.Tag() == "tag:yaml.org,2002:bool") {
      const std::string& text = node.Scalar();
      if (IsPlain(node) && OneOf(text, kNullWords)) return;
      if (OneOf(text, kTrueWords)) {
        out = true;
        return;
      }
      if (OneOf(text, kFalseWords)) {
        out = false;
        return;
      }
    }
    Mismatch(node, "bool");
  }

  void StringList(const YAML::Node& node, std::vector<std::string>& out) {
    if (node.IsNull()) return;
    if (!node.IsSequence()) return Mismatch(node, "[]string");
    // Built aside and moved in at the end, so the file's list replaces the default entries instead
    // of adding to them; an empty list leaves none.
    std::vector<std::string> items;
    for (const YAML::Node& item : node) {
      // Starts empty for each item, so a null item becomes an empty string and keeps its place in
      // the list.
      std::string text;
      String(item, text);
      items.push_back(std::move(text));
    }
    out = std::move(items);
  }

  // A mapping decoded field by field; unknown keys are skipped, a repeated key is an error.
  void Map(const YAML::Node& node, std::string_view type_name, const std::vector<Field>& fields) {
    if (node.IsNull()) return;
    if (!node.IsMap()) return Mismatch(node, type_name);
    // Keys already met, with their zero-based lines. yaml-cpp keeps repeated keys as separate
    // entries, so this walk has to find them itself; unknown keys are recorded too and may not
    // repeat either.
    std::vector<std::pair<std::string, int>> seen;
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (!it->first.IsScalar()) continue;
      const std::string& key = it->first.Scalar();
      bool repeated = false;
      for (const auto& [name, line] : seen) {
        if (name == key) {
          Add(it->first,
              "mapping key \"" + key + "\" already defined at line " + std::to_string(line + 1));
          repeated = true;
          break;
        }
      }
      // The first value stands and the second is never decoded; the recorded error makes the whole
      // parse fail anyway.
      if (repeated) continue;
      seen.emplace_back(key, it->first.Mark().line);
      for (const Field& field : fields) {
        if (field.key == key) {
          field.decode(it->second);
          break;
        }
      }
    }
  }

  common::Status Finish() const {
    if (errors_.empty()) return common::Ok();
    std::string text = "yaml: unmarshal errors:";
    for (const std::string& e : errors_) text += "\n  " + e;
    return common::MakeError(std::move(text));
  }

 private:
  void Mismatch(const YAML::Node& node, std::string_view type_name) {
    std::string message = "cannot unmarshal " + ShortTag(node);
    if (node.IsScalar()) {
      std::string value = node.Scalar();
      // Long values are shortened: the 11 bytes of hello world become hello w..., while a value of
      // 10 bytes is shown whole.
      if (value.size() > 10) value = value.substr(0, 7) + "...";
      message += " `" + value + "`";
    }
    Add(node, message + " into " + std::string(type_name));
  }

  void Add(const YAML::Node& node, const std::string& message) {
    // Marks count lines from zero; a negative one means the node has no position, and the message
    // then goes without a line.
    const int line = node.Mark().line;
    errors_.push_back(line >= 0 ? "line " + std::to_string(line + 1) + ": " + message : message);
  }

  std::vector<std::string> errors_;
};

// Builds the whole key table, then lets Map walk the file against it. The closures hold references
// to d and to fields of c, which works because the table lives only within this call. Matching
// follows the file's order, so the order of entries here does not affect the result. A new setting
// needs both its field in Config and its entry here, otherwise its key is silently ignored.
void DecodeConfig(Decoder& d, const YAML::Node& root, Config& c) {
  using Field = Decoder::Field;
  auto str = [&d](std::string& out) {
    return [&d, &out](const YAML::Node& n) { d.String(n, out); };
  };
  auto num = [&d](int64_t& out) { return [&d, &out](const YAML::Node& n) { d.Int(n, out); }; };
  auto flag = [&d](bool& out) { return [&d, &out](const YAML::Node& n) { d.Bool(n, out); }; };
  auto texts = [&d](std::vector<std::string>& out) {
    return [&d, &out](const YAML::Node& n) { d.StringList(n, out); };
  };
  // Nests a mapping: the returned closure owns its field list and runs Map on the child node, so
  // sections can hold sections, as user does with password.
  auto section = [&d](std::string_view type_name, std::vector<Field> fields) {
    return [&d, type_name, fields = std::move(fields)](const YAML::Node& n) {
      d.Map(n, type_name, fields);
    };
  };

  ZdsoftConfig& z = c.zdsoft;
  ServerConfig& s = c.server;
  MysqlConfig& m = c.mysql;
  RedisConfig& r = c.redis;
  TokenConfig& t = c.token;
  PasswordConfig& p = c.user.password;
  IpLocationConfig& l = c.ip_location;
  HttpConfig& h = c.http;
  d.Map(root, "config.Config",
        {
            {"zdsoft", section("config.ZdsoftConfig", {{"name", str(z.name)},
                                                       {"version", str(z.version)},
                                                       {"copyright", str(z.copyright)},
                                                       {"domain", str(z.domain)},
                                                       {"ssl", flag(z.ssl)},
                                                       {"upFilesPath", str(z.up_files_path)},
                                                       {"tempPath", str(z.temp_path)},
                                                       {"tempPicPath", str(z.temp_pic_path)}})},
            {"server",
             section("config.ServerConfig",
                     {{"host", str(s.host)}, {"port", num(s.port)}, {"mode", str(s.mode)}})},
            {"mysql", section("config.MysqlConfig", {{"host", str(m.host)},
                                                     {"port", num(m.port)},
                                                     {"database", str(m.database)},
                                                     {"username", str(m.username)},
                                                     {"password", str(m.password)},
                                                     {"charset", str(m.charset)},
                                                     {"maxIdleConns", num(m.max_idle_conns)},
                                                     {"maxOpenConns", num(m.max_open_conns)}})},
            {"redis", section("config.RedisConfig", {{"host", str(r.host)},
                                                     {"port", num(r.port)},
                                                     {"database", num(r.database)},
                                                     {"password", str(r.password)}})},
            {"token", section("config.TokenConfig", {{"header", str(t.header)},
                                                     {"secret", str(t.secret)},
                                                     {"expireTime", num(t.expire_time)}})},
            {"user", section("config.UserConfig",
                             {{"password", section("config.PasswordConfig",
                                                   {{"maxRetryCount", num(p.max_retry_count)},
                                                    {"lockTime", num(p.lock_time)}})},
                              {"initPassword", str(c.user.init_password)}})},
            // Outside services; absent keys keep the built-in defaults of Config.
            {"ipLocation",
             section("config.IpLocationConfig", {{"ip9Url", str(l.ip9_url)},
                                                 {"tencentUrl", str(l.tencent_url)},
                                                 {"tencentKey", str(l.tencent_key)},
                                                 {"tencentReferer", str(l.tencent_referer)},
                                                 {"ipinfoUrl", str(l.ipinfo_url)},
                                                 {"ipapiUrl", str(l.ipapi_url)}})},
            {"publicIp", section("config.PublicIpConfig",
                                 {{"echoServices", texts(c.public_ip.echo_services)}})},
            {"http", section("config.HttpConfig",
                             {{"maxHeaderBytes", num(h.max_header_bytes)},
                              {"maxBodyBytes", num(h.max_body_bytes)},
                              {"headerTimeoutSeconds", num(h.header_timeout_seconds)},
                              {"keepAliveTimeoutSeconds", num(h.keep_alive_timeout_seconds)},
                              {"shutdownGraceSeconds", num(h.shutdown_grace_seconds)}})},
        });
}

common::Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return common::MakeError("open " + path + ": " + std::strerror(errno));
  std::string text;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may change errno.
      const int err = errno;
      ::close(fd);
      return common::MakeError("read " + path + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// Linux only, through the /proc link to the running program. Nothing is returned when the link
// cannot be read, and the lookup then goes on to the working folder.
std::optional<std::string> ExecutableFolder() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a completely filled buffer is taken as
  // truncated.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::nullopt;
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // /app/server gives /app; for /server the slash is at 0 and the root itself must be returned,
  // not an empty text.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

common::Result<std::string> WorkingFolder() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr)
    return common::MakeError(std::string("getwd: ") + std::strerror(errno));
  path.resize(std::strlen(path.c_str()));
  return path;
}

common::Result<Config> ParseOrExplain(const std::string& text) {
  auto parsed = ParseConfig(text);
  if (!parsed.ok()) return common::MakeError("解析配置文件失败: " + parsed.error());
  return parsed;
}

}  // namespace

// Syntax errors arrive as yaml-cpp exceptions and value errors through Finish; both leave as an
// error result. A text without a document loads as a null node, which Map skips, so the defaults
// come back as a success.
common::Result<Config> ParseConfig(std::string_view text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const std::exception& e) {
    return common::MakeError(e.what());
  }
  Config config;
  Decoder decoder;
  try {
    DecodeConfig(decoder, root, config);
  } catch (const std::exception& e) {
    return common::MakeError(e.what());
  }
  RETURN_IF_ERROR(decoder.Finish());
  return config;
}

common::Result<Config> LoadFromFile(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text.ok()) return std::move(text).TakeError();
  return ParseConfig(*text);
}

common::Result<Config> LoadFromFolders(const std::optional<std::string>& executable_folder,
                                       const common::Result<std::string>& working_folder) {
  // Any read failure here, a missing file or a refused permission alike, is dropped and the
  // working folder is tried.
  if (executable_folder) {
    auto text = ReadWholeFile(JoinPath(*executable_folder, kConfigFileName));
    if (text.ok()) return ParseOrExplain(*text);
  }
  // Examined only now: a failed getcwd does not matter when the first file was readable.
  if (!working_folder.ok()) return common::MakeError("获取工作目录失败: " + working_folder.error());
  const std::string path = JoinPath(*working_folder, kConfigFileName);
  auto text = ReadWholeFile(path);
  if (!text.ok()) {
    return common::MakeError(
        "无法读取配置文件 " + path +
        "（请确保 application.yaml 在可执行文件同目录或当前工作目录）: " + text.error());
  }
  return ParseOrExplain(*text);
}

// Absent, null and empty secrets all pass ParseConfig without an error and reach this point as an
// empty string.
common::Status CheckRequired(const Config& config) {
  if (config.token.secret.empty()) {
    return common::MakeError(
        "配置项 token.secret 为空：请在 application.yaml 中设置用于签发登录令牌的密钥");
  }
  return common::Ok();
}

const Config& LoadOrExit() {
  auto loaded = LoadFromFolders(ExecutableFolder(), WorkingFolder());
  // std::exit does not return, so SetData and the final Data() run only with a loaded value.
  if (!loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    std::fflush(stderr);
    std::exit(2);
  }
  SetData(std::move(*loaded));
  return Data();
}

}  // namespace config
