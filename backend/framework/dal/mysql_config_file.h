#pragma once
// Points a MySQL configuration file (my.ini, my.cnf) at the folder where the system lies, so that
// the whole folder can be moved, and the local servers' files at the ports of application.yaml.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace dal {

// The start-up form: a line beginning at its first character with "basedir" (or "datadir",
// "port"), optional blanks and "=" is replaced whole by "basedir = <mysql_dir>" ("datadir =
// <data_dir>", "port = <port>"; port lines stay when port is 0 or less). Other lines stay byte
// for byte; missing lines are not added.
std::string RewriteMyIniText(std::string_view text, std::string_view mysql_dir,
                             std::string_view data_dir, int64_t port);

// Every "port" directive of a Redis configuration (the keyword in any letter case after optional
// blanks) becomes "port <port>"; other lines stay byte for byte, and no line is added.
std::string RewriteRedisPortText(std::string_view text, int64_t port);

// The gentler form: a line of optional blanks, the key, optional blanks, "=" and optional blanks
// keeps that beginning as it was and gets the path as the rest of the line.
std::string UpdateMysqlConfigText(std::string_view text, std::string_view mysql_dir,
                                  std::string_view data_dir);

// Backslashes become forward slashes, as MySQL reads them in either form.
std::string ForwardSlashes(std::string_view path);

// Applies UpdateMysqlConfigText to a file with mysql_dir and its "data" folder; writes only when
// the text changed. Read and write errors are returned.
common::Status UpdateMysqlConfigFile(const std::string& file, const std::string& mysql_dir);

// The option file that hands the dump and client tools their password: a [client] group with
// one quoted password line, so that "#", blanks, quotes and backslashes in it survive, and an
// empty password still counts as given (the tools never prompt).
std::string MysqlClientOptionText(std::string_view password);

// Whole-file helpers that report errors as "open <path>: <reason>".
common::Result<std::string> ReadTextFile(const std::string& path);
common::Status WriteTextFile(const std::string& path, std::string_view text);

}  // namespace dal
