#pragma once
// Reading application.yaml into Config.
//
// Types are strict: an integer field takes a plain integer only (a quoted "8080" or a word is a
// failure), a boolean field true/false or y/yes/on, n/no/off (lower case, Capitalised or UPPER),
// a text field any scalar. Unknown keys are ignored, absent or empty keys give "", 0 or false,
// and a file without any YAML document (empty, or comments only) counts as all keys absent.

#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/result.h"

namespace config {

// The name of the configuration file looked up beside the executable, then in the working folder.
inline constexpr std::string_view kConfigFileName = "application.yaml";

// Parses a YAML text; the error is the parser's text (syntax) or the list of values that do not
// fit their fields ("yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `8080` into
// int64").
common::Result<Config> ParseConfig(std::string_view text);

// Reads and parses one file. A file that cannot be read fails with "open <path>: <reason>".
common::Result<Config> LoadFromFile(const std::string& path);

// The start-up lookup with its two folders given: the file beside the executable when that can
// be read (its parse failure is final), else the one in the working folder. Errors carry the
// whole start-up message ("解析配置文件失败: ...", "无法读取配置文件 ...", "获取工作目录失败:
// ...").
common::Result<Config> LoadFromFolders(const std::optional<std::string>& executable_folder,
                                       const common::Result<std::string>& working_folder);

// Settings without which the server must not run: an empty token.secret would let anyone sign
// tokens.
common::Status CheckRequired(const Config& config);

// Loads the configuration as the very first step of the process and sets Data(); the caller
// derives the Redis key prefixes from it next (types::InitRedisKeys). On failure the message
// goes to the standard error stream and the process ends with exit status 2. CheckRequired is
// the start-up's next step.
const Config& LoadOrExit();

}  // namespace config
