#pragma once
// The workbook import of users: the header titles, the row checks and the answer texts. Every
// text taken from the workbook or from an error is HTML-escaped before it joins a message, since
// the client shows the message as HTML.
//
//   auto stored = upload::StoreFormFile(ctx, "file");
//   auto count = service::ImportUsersFromWorkbook(users, stored->path(), importer);
//   // count.error() is the whole answer message

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/user_save.h"
#include "app/service/common/workbook_import.h"
#include "app/service/system/user_service.h"
#include "common/excel/workbook_reader.h"
#include "common/utils/string_utils.h"
#include "platform/result.h"

namespace service {

// Columns of the six titles in the header row (-1: not present). When a title stands in
// several columns, the last one counts.
struct UserImportColumns {
  int user_name = -1;
  int nick_name = -1;
  int sex = -1;
  int phonenumber = -1;
  int email = -1;
  int remark = -1;
};
UserImportColumns FindUserImportColumns(const excel::Row& header);

// "m", "male", "男", "男性" give "0"; "f", "female", "女", "女性" give "1" (letter case
// ignored); anything else the empty text.
std::string MapImportSex(std::string_view cell);

// One data row that passed its checks, with its sheet row number.
struct ImportedUserRow {
  int64_t row_number = 0;
  dto::SaveUser user;
};

struct UserImportCheck {
  std::vector<ImportedUserRow> rows;
  std::vector<std::string> errors;  // one message per failing row, in row order, escaped
};

// Checks every data row (rows[1] on, sheet row 2 on); blank rows are skipped. name_taken tells
// whether a stored user has the name.
UserImportCheck CheckUserImportRows(const excel::Rows& rows, const UserImportColumns& columns,
                                    const std::function<bool(const std::string&)>& name_taken);

// "导入失败，共 n 条数据错误：<br/>1、...<br/>2、..."
std::string UserImportFailureMessage(const std::vector<std::string>& errors);

// Reads the first sheet of the stored workbook, checks it and stores its users, created by
// importer with the initial password. Gives the number stored, or the answer message.
common::Result<int64_t> ImportUsersFromWorkbook(UserService& users, dal::Executor& db,
                                                const std::string& path,
                                                const std::string& importer);

}  // namespace service
