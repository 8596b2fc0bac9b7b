/*
 * Turns a workbook of users into stored rows, all or none. ImportUsersFromWorkbook reads the rows,
 * finds the columns by their header titles, and has CheckUserImportRows collect an error for each
 * failing data row before anything is written. Only when no row fails are the initial password,
 * status and creator filled in and the batch handed to UserService::BatchImportUsers. Columns
 * travel as plain indexes, so each use has to allow for -1.
 */
#include "app/service/system/user_import.h"

#include <cctype>
#include <map>
#include <utility>

#include "app/service/common/import_messages.h"
#include "app/service/system/user_lookup.h"
#include "common/password/password.h"
#include "common/utils/string_utils.h"

namespace service {
namespace {

std::string Trimmed(const excel::Row& row, int column) {
  // A missing column reads as empty text; the cast below would turn -1 into a huge index.
  if (column < 0) return "";
  return std::string(excel::TrimCell(excel::CellAt(row, static_cast<size_t>(column))));
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, and a UTF-8 byte above 127 is
  // negative where char is signed, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

UserImportColumns FindUserImportColumns(const excel::Row& header) {
  UserImportColumns columns;
  const std::pair<std::string_view, int UserImportColumns::*> kTitles[] = {
      {"用户账号", &UserImportColumns::user_name}, {"用户昵称", &UserImportColumns::nick_name},
      {"性别", &UserImportColumns::sex},           {"手机号码", &UserImportColumns::phonenumber},
      {"用户邮箱", &UserImportColumns::email},     {"备注", &UserImportColumns::remark},
  };
  for (size_t i = 0; i < header.size(); ++i) {
    std::string_view title = excel::TrimCell(header[i]);
    for (const auto& [text, member] : kTitles)
      if (title == text) columns.*member = static_cast<int>(i);
  }
  return columns;
}

std::string MapImportSex(std::string_view cell) {
  // Only ASCII letters have a lower case among the accepted words, so ASCII lowering decides
  // exactly as full Unicode case mapping would.
  const std::string word = AsciiLower(excel::TrimCell(cell));
  if (word == "m" || word == "male" || word == "男" || word == "男性") return "0";
  if (word == "f" || word == "female" || word == "女" || word == "女性") return "1";
  return "";
}

UserImportCheck CheckUserImportRows(const excel::Rows& rows, const UserImportColumns& columns,
                                    const std::function<bool(const std::string&)>& name_taken) {
  UserImportCheck check;
  std::map<std::string, int64_t> accepted;  // user name -> row number
  for (size_t i = 1; i < rows.size(); ++i) {
    const excel::Row& row = rows[i];
    if (excel::IsBlankRow(row)) continue;
    // Skipped blank rows still count, so the number matches what the sheet shows: rows[4] is
    // reported as row 5.
    const int64_t number = static_cast<int64_t>(i) + 1;
    dto::SaveUser user;
    user.user_name = Trimmed(row, columns.user_name);
    user.nick_name = Trimmed(row, columns.nick_name);
    // An unknown word is no error: the row passes with an empty sex.
    user.sex = columns.sex < 0 ? std::string()
                               : MapImportSex(excel::CellAt(row, static_cast<size_t>(columns.sex)));
    user.phonenumber = Trimmed(row, columns.phonenumber);
    user.email = Trimmed(row, columns.email);
    user.remark = Trimmed(row, columns.remark);

    // This refers into user, so it is valid only until user is moved into check.rows; the map
    // below takes its copy before that.
    const std::string& name = *user.user_name;
    if (name.empty()) {
      check.errors.push_back(ImportRowMessage(number, "用户账号为空！"));
      continue;
    }
    if (user.nick_name->empty()) {
      check.errors.push_back(ImportRowMessage(number, "用户昵称为空！"));
      continue;
    }
    if (name_taken(name)) {
      check.errors.push_back(
          ImportRowMessage(number, "用户账号 " + HtmlEscape(name) + " 已存在！"));
      continue;
    }
    // The map keeps the first accepted row of a name: with one name in rows 2, 5 and 7, both 5 and
    // 7 are reported against row 2. A row that failed a check is not in the map.
    if (auto earlier = accepted.find(name); earlier != accepted.end()) {
      check.errors.push_back(ImportRowMessage(number, "用户账号 " + HtmlEscape(name) + " 与第 " +
                                                          std::to_string(earlier->second) +
                                                          " 行重复！"));
      continue;
    }
    accepted.emplace(name, number);
    check.rows.push_back(ImportedUserRow{.row_number = number, .user = std::move(user)});
  }
  return check;
}

std::string UserImportFailureMessage(const std::vector<std::string>& errors) {
  return ImportFailureMessage(errors);
}

common::Result<int64_t> ImportUsersFromWorkbook(UserService& users, dal::Executor& db,
                                                const std::string& path,
                                                const std::string& importer) {
  auto rows = ReadImportRows(path);
  if (!rows.ok()) return std::move(rows).TakeError();

  const UserImportColumns columns = FindUserImportColumns(rows->front());
  if (columns.user_name < 0) return common::MakeError("Excel表头中未找到“用户账号”这一列！");
  if (columns.nick_name < 0) return common::MakeError("Excel表头中未找到“用户昵称”这一列！");

  UserImportCheck check = CheckUserImportRows(*rows, columns, [&](const std::string& name) {
    // A name nobody holds reads as id 0. The answer may be outdated when the batch is stored, so
    // BatchImportUsers asks again under its lock.
    return GetUserByUsername(db, name).user_id > 0;
  });
  // One bad row stops the whole import, and the message lists the errors of all failing rows
  // together.
  if (!check.errors.empty()) return common::MakeError(UserImportFailureMessage(check.errors));
  if (check.rows.empty()) return common::MakeError("没有有效数据需要导入！");

  const std::string initial_password = UserInitPassword();
  std::vector<dto::SaveUser> batch;
  batch.reserve(check.rows.size());
  for (auto& row : check.rows) {
    // All hashes are made before the first write, so a failure here leaves the table as it was.
    auto hash = password::HashPassword(initial_password);
    if (!hash.ok()) return common::MakeError("导入失败：" + HtmlEscape(hash.error()));
    row.user.password = std::move(*hash);
    row.user.status = "0";
    row.user.create_by = importer;
    batch.push_back(std::move(row.user));
  }
  auto stored = users.BatchImportUsers(batch);
  if (!stored.ok()) return common::MakeError("导入失败：" + HtmlEscape(stored.error()));
  return *stored;
}

}  // namespace service
