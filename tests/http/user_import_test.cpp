// The user workbook over real HTTP: the import with its header and row checks, the export and
// the import template, and a workbook exported and imported again.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"
#include "support/test_env.h"
#include "support/workbook_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateUser;
using testing_support::UniqueName;

constexpr const char* kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
using testing_support::Sheet;

// A user row read back from the table. A user_id of 0 means that no row was found, so a test that
// compares fields which may be empty checks user_id first.
struct StoredUser {
  int64_t user_id = 0;
  std::string nick_name;
  std::string email;
  std::string phonenumber;
  std::string sex;
  std::string status;
  std::string remark;
  std::string create_by;
};
BOOST_DESCRIBE_STRUCT(StoredUser, (),
                      (user_id, nick_name, email, phonenumber, sex, status, remark, create_by))

StoredUser StoredByName(const std::string& name) {
  // A missing name and a failed query both end in a default StoredUser. Its empty strings can
  // equal an expected empty field, so they are no proof that the row exists.
  auto row = dal::SelectOne<StoredUser>(
      *dal::GormDb(),
      "SELECT user_id, nick_name, email, phonenumber, sex, status, remark, create_by FROM "
      "sys_user WHERE user_name = ?",
      dal::MakeArgs(name));
  return row.ok() ? *row : StoredUser{};
}

int64_t UsersNamed(const std::string& name) {
  return CountRows("SELECT COUNT(*) FROM sys_user WHERE user_name = ?", dal::MakeArgs(name));
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper: after a failed
// delete the remaining names stay in the table and the calling test goes on.
void DeleteUsersNamed(const std::vector<std::string>& names) {
  for (const auto& name : names)
    ASSERT_TRUE(
        dal::GormDb()->Exec("DELETE FROM sys_user WHERE user_name = ?", dal::MakeArgs(name)).ok());
}

// Both Import overloads post to the same route. The one taking a Sheet builds the workbook and
// sends it as the suite's administrator; the one taking bytes serves exported files, broken files
// and threads that bring a client of their own.
class UserWorkbook : public testing_support::AdminSuite {
 protected:
  static ApiAnswer Import(ApiClient& client, const std::string& bytes) {
    return client.PostFile("/system/user/importData", "file", "users.xlsx", bytes, kXlsx);
  }
  static ApiAnswer Import(const Sheet& sheet) {
    return Import(*admin_, testing_support::WorkbookBytes(sheet));
  }
};

// Columns are found by their header text, so the order here differs from the template's, one
// column is unknown and two headers carry spaces. Nine rows follow the header and one of them is
// blank, which gives the 8 records of the message and of the log title.
TEST_F(UserWorkbook, ImportStoresEveryRowWhenAllPass) {
  const std::string p = UniqueName("imp_ok_");
  // The ideographic space, which trimming has to remove as well as the ASCII one.
  const std::string wide_space = "\u3000";
  const Sheet sheet = {
      {"其他", " 备注 ", "用户邮箱", "手机号码", "性别", "用户昵称", "  用户账号"},
      {"x", "r1", "a@x.test", "139", "F", "甲", p + "1"},
      {},
      {"", "", "", "", "female", wide_space + "乙" + wide_space, " " + p + "2 "},
      {"", "", "", "", "女性", "丙", p + "3"},
      {"", "", "", "", "M", "丁", p + "4"},
      {"", "", "", "", "male", "戊", p + "5"},
      {"", "", "", "", "男", "己", p + "6"},
      {"", "", "", "", "x", "庚", p + "7"},
      {"", "", "", "", "", "辛", p + "8"},
  };
  // The title holds no unique name, so rows of earlier imports may match it. The count is taken
  // before the import and compared with one more afterwards.
  const int64_t logs_before =
      CountRows("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 5",
                dal::MakeArgs(std::string("批量导入用户资料[共8条数据]")));
  ApiAnswer answer = Import(sheet);
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "导入成功，共 8 条数据");

  // Rows 1 to 3 (F, female, 女性) become "1" and rows 4 to 6 (M, male, 男) become "0". The unknown
  // "x" and the empty cell are no errors: they fall back to "0" too.
  const char* sexes[] = {"1", "1", "1", "0", "0", "0", "0", "0"};
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    StoredUser user = StoredByName(p + std::to_string(i));
    // Stops at a row that was not stored, before its default fields are compared.
    ASSERT_GT(user.user_id, 0);
    EXPECT_EQ(user.sex, sexes[i - 1]);
    EXPECT_EQ(user.status, "0");
    EXPECT_EQ(user.create_by, "admin");
    // An import gives no roles, so the new users start without any.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ?",
                        dal::MakeArgs(user.user_id)),
              0);
  }
  StoredUser first = StoredByName(p + "1");
  EXPECT_EQ(first.remark, "r1");
  EXPECT_EQ(first.email, "a@x.test");
  EXPECT_EQ(first.phonenumber, "139");
  // Finding the user under p + "2" shows that the account was trimmed before it was stored, and
  // the nick name has lost its wide spaces.
  EXPECT_EQ(StoredByName(p + "2").nick_name, "乙");
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 5",
                      dal::MakeArgs(std::string("批量导入用户资料[共8条数据]"))),
            logs_before + 1);

  // Imported users sign in with the initial password.
  ApiClient imported;
  EXPECT_FALSE(imported.Login(p + "1", "907381").empty());
}

TEST_F(UserWorkbook, BadRowsAreListedAndNothingIsStored) {
  const std::string p = UniqueName("imp_bad_");
  const std::string existing = p + "old";
  CreateUser(existing, "pw");
  const std::string markup = "<b>" + p + "</b>";
  // The numbers beside the rows are sheet rows: the header is row 1 and blank rows count, though
  // they are skipped. Rows 4, 5, 6, 7, 10 and 13 fail, which makes the 6 errors of the message.
  const Sheet sheet = {
      {"用户账号", "用户昵称"},
      {p + "a", "A"},      // 2: passes
      {},                  // 3: skipped
      {"", "no name"},     // 4
      {p + "b", ""},       // 5: no nick name; row 9 may then use the name
      {existing, "E"},     // 6
      {p + "a", "again"},  // 7
      {markup, "M"},       // 8: passes
      {p + "b", "B"},      // 9: passes
      {markup, "M2"},      // 10
      {"", ""},            // 11: counts as blank
      {"  ", " \u3000"},   // 12: blank after trimming
      {"", "n"},           // 13
  };
  ApiAnswer answer = Import(sheet);
  EXPECT_EQ(answer.code(), 500);
  // The message is markup itself, with <br/> between its lines, so a name taken from the workbook
  // must arrive escaped in it.
  const std::string escaped = "&lt;b&gt;" + p + "&lt;/b&gt;";
  // The list runs in sheet order, and a duplicate names the row that first took the account: row 7
  // points to row 2, row 10 to row 8. Row 9 is absent, because row 5 failed and so did not take
  // its account.
  EXPECT_EQ(answer.msg(),
            "导入失败，共 6 条数据错误：<br/>"
            "1、第 4 行的用户账号为空！<br/>"
            "2、第 5 行的用户昵称为空！<br/>"
            "3、第 6 行的用户账号 " +
                existing +
                " 已存在！<br/>"
                "4、第 7 行的用户账号 " +
                p + "a 与第 2 行重复！<br/>" + "5、第 10 行的用户账号 " + escaped +
                " 与第 8 行重复！<br/>6、第 13 行的用户账号为空！");
  // Rows 2, 8 and 9 passed their own checks, yet one bad row is enough to keep the whole workbook
  // out.
  EXPECT_EQ(UsersNamed(p + "a"), 0);
  EXPECT_EQ(UsersNamed(p + "b"), 0);
  EXPECT_EQ(UsersNamed(markup), 0);
}

TEST_F(UserWorkbook, UnusableWorkbooksAreRefused) {
  struct Case {
    const char* name;
    Sheet sheet;
    const char* msg;
  };
  // Headers must match whole and exactly: 用户帐号 differs from 用户账号 in one character, and 昵称 is only
  // a part of 用户昵称. A sheet with nothing but blank rows gets another message than one that ends at
  // its header.
  const Case cases[] = {
      {"empty sheet", {}, "Excel文件为空！"},
      {"header only", {{"用户账号", "用户昵称"}}, "Excel文件只有表头，没有数据！"},
      {"no user name column",
       {{"用户帐号", "用户昵称", "性别", "手机号码", "用户邮箱", "备注"}, {"a", "b"}},
       "Excel表头中未找到“用户账号”这一列！"},
      {"no nick name column",
       {{"用户账号", "昵称"}, {"a", "b"}},
       "Excel表头中未找到“用户昵称”这一列！"},
      {"only blank rows",
       {{"用户账号", "用户昵称"}, {" ", ""}, {}, {"\u3000"}},
       "没有有效数据需要导入！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = Import(c.sheet);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), c.msg);
  }

  ApiAnswer not_a_workbook = Import(*admin_, "<html>not a workbook</html>");
  EXPECT_EQ(not_a_workbook.code(), 500);
  // The reader's error may be told, but no markup of the uploaded bytes may come back in it.
  EXPECT_EQ(not_a_workbook.msg().find('<'), std::string::npos) << not_a_workbook.msg();
  // The file is sent under the field "upload" while the route reads "file", so the request counts
  // as having no file.
  ApiAnswer no_file = admin_->PostFile("/system/user/importData", "upload", "users.xlsx",
                                       testing_support::WorkbookBytes({{"用户账号"}}), kXlsx);
  EXPECT_EQ(no_file.code(), 500);
  EXPECT_EQ(no_file.msg(), "http: no such file");
  // The stored request files are gone on every path.
  const std::string temp = testing_support::TestEnv::Get().config().zdsoft.temp_path;
  // A folder that does not exist holds no leftovers. If it exists it must be empty, so a file left
  // by an earlier test fails here too.
  if (fs::exists(temp)) {
    for (const auto& entry : fs::directory_iterator(temp))
      ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(UserWorkbook, AnExportedWorkbookImportsAgain) {
  const std::string p = UniqueName("imp_round_");
  const int64_t a = CreateUser(p + "a", "pw");
  // The last argument is the status: "1" is a disabled user, exported below as 停用.
  const int64_t b = CreateUser(p + "b", "pw", {}, "1");
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("UPDATE sys_user SET nick_name = ?, sex = '1', email = 'b@x.test', "
                         "remark = 'back' WHERE user_id = ?",
                         dal::MakeArgs(std::string("乙"), b))
                  .ok());

  ApiAnswer exported = admin_->PostForm(
      "/system/user/export", {{"selections", std::to_string(a) + "," + std::to_string(b)}});
  ASSERT_EQ(exported.status, 200);
  // A failure can come with HTTP status 200 and a JSON body, so the status alone does not show
  // that a workbook was sent.
  ASSERT_FALSE(exported.json.is_object()) << exported.body;
  EXPECT_TRUE(std::regex_search(exported.headers.find("Content-Disposition")->second,
                                std::regex(R"(user_\d{13}\.xlsx)")));
  excel::Rows rows = testing_support::ReadWorkbookBytes(exported.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (excel::Row{"用户账号", "用户昵称", "性别", "手机号码", "用户邮箱", "账号状态",
                                 "备注", "最后登录IP", "最后登录时间", "创建时间"}));
  EXPECT_EQ(excel::CellAt(rows[1], 0), p + "a");
  EXPECT_EQ(excel::CellAt(rows[1], 2), "男");
  EXPECT_EQ(excel::CellAt(rows[1], 5), "正常");
  // This user has never signed in, and the missing time is an empty cell, not a zero date.
  EXPECT_EQ(excel::CellAt(rows[1], 8), "");
  EXPECT_TRUE(std::regex_match(excel::CellAt(rows[1], 9),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
  EXPECT_EQ(excel::CellAt(rows[2], 2), "女");
  EXPECT_EQ(excel::CellAt(rows[2], 5), "停用");

  // The names must be free again, or the import would refuse both rows as existing accounts.
  DeleteUsersNamed({p + "a", p + "b"});
  ApiAnswer imported = Import(*admin_, exported.body);
  ASSERT_EQ(imported.code(), 200) << imported.body;
  EXPECT_EQ(imported.msg(), "导入成功，共 2 条数据");
  StoredUser back = StoredByName(p + "b");
  EXPECT_EQ(back.nick_name, "乙");
  EXPECT_EQ(back.sex, "1");
  EXPECT_EQ(back.email, "b@x.test");
  EXPECT_EQ(back.remark, "back");
  // User b was exported as disabled and comes back enabled: the import does not take over the
  // status column.
  EXPECT_EQ(back.status, "0");

  // The same workbook again: both names are taken now.
  ApiAnswer again = Import(*admin_, exported.body);
  EXPECT_EQ(again.msg(), "导入失败，共 2 条数据错误：<br/>1、第 2 行的用户账号 " + p +
                             "a 已存在！<br/>2、第 3 行的用户账号 " + p + "b 已存在！");
}

// Every cell of the row holds a value of its own, so a cell under another column's header shows.
TEST_F(UserWorkbook, ExportRowHoldsEveryCellUnderItsHeader) {
  const std::string name = UniqueName("exp_cells_");
  const int64_t id = CreateUser(name, "pw", {}, "1");
  ASSERT_TRUE(
      dal::GormDb()
          ->Exec("UPDATE sys_user SET nick_name = ?, sex = '1', phonenumber = '13900000000', "
                 "email = 'c@x.test', remark = 'note', login_ip = '10.0.0.9', "
                 "login_date = '2024-05-06 07:08:09', create_time = '2023-01-02 03:04:05' "
                 "WHERE user_id = ?",
                 dal::MakeArgs(std::string("丙"), id))
          .ok());

  ApiAnswer exported =
      admin_->PostForm("/system/user/export", {{"selections", std::to_string(id)}});
  ASSERT_EQ(exported.status, 200);
  excel::Rows rows = testing_support::ReadWorkbookBytes(exported.body);
  ASSERT_EQ(rows.size(), 2u);
  // The whole row is compared, so a missing, extra or swapped cell fails. Sex and status are both
  // stored as "1" but read 女 and 停用, which tells these two columns apart as well.
  EXPECT_EQ(rows[1], (excel::Row{name, "丙", "女", "13900000000", "c@x.test", "停用", "note",
                                 "10.0.0.9", "2024-05-06 07:08:09", "2023-01-02 03:04:05"}));
  DeleteUsersNamed({name});
}

TEST_F(UserWorkbook, TemplateHoldsTheSixImportColumnsForEverySignedInUser) {
  const std::string name = UniqueName("imp_tpl_");
  // Created without a role: the data export is refused to this user, while the template from the
  // same route is not.
  CreateUser(name, "pw");
  ApiClient nobody;
  ASSERT_FALSE(nobody.Login(name, "pw").empty());
  ApiAnswer data = nobody.PostForm("/system/user/export", {{"selections", "all"}});
  testing_support::ExpectPermissionRefused(data);

  ApiAnswer tpl = nobody.PostForm("/system/user/export", {{"isTemplate", "true"}});
  ASSERT_EQ(tpl.status, 200);
  ASSERT_FALSE(tpl.json.is_object()) << tpl.body;
  excel::Rows rows = testing_support::ReadWorkbookBytes(tpl.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (excel::Row{"用户账号", "用户昵称", "性别", "手机号码", "用户邮箱", "备注"}));
  EXPECT_EQ(excel::CellAt(rows[1], 0), "test1");
  EXPECT_EQ(excel::CellAt(rows[1], 2), "男");
  EXPECT_EQ(excel::CellAt(rows[1], 5), "这是一条完整的示例数据");
  // The second sample fills only the two required columns, so the import below also covers rows
  // that end early.
  EXPECT_EQ(rows[2], (excel::Row{"test2", "测试用户2"}));

  // The template's names are fixed, not unique. A leftover from a broken run would make the import
  // fail, so they are removed before it and again after it.
  DeleteUsersNamed({"test1", "test2"});
  ApiAnswer imported = Import(*admin_, tpl.body);
  ASSERT_EQ(imported.code(), 200) << imported.body;
  EXPECT_EQ(StoredByName("test1").sex, "0");
  EXPECT_EQ(StoredByName("test2").nick_name, "测试用户2");
  DeleteUsersNamed({"test1", "test2"});
}

TEST_F(UserWorkbook, ConcurrentImportsOfOneNameStoreItOnce) {
  const std::string name = UniqueName("imp_race_");
  const std::string bytes = testing_support::WorkbookBytes({{"用户账号", "用户昵称"}, {name, "n"}});
  constexpr int kRequests = 12;
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&] {
      // Each thread works on its own copy of the signed-in client, so that no two threads use one
      // client at the same time.
      ApiClient client = *admin_;
      ApiAnswer answer = Import(client, bytes);
      if (answer.code() == 200) {
        // A loser may meet the taken name at different moments, so two refusals are accepted: the
        // row list with its row number, or the short message without one. Any other answer is a
        // failure.
        ++succeeded;
      } else if (answer.msg() != "导入失败：用户账号 " + name + " 已存在" &&
                 answer.msg() !=
                     "导入失败，共 1 条数据错误：<br/>1、第 2 行的用户账号 " + name + " 已存在！") {
        ADD_FAILURE() << answer.body;
      }
    });
  }
  // The threads hold references to locals of this test, so all must end before the results are
  // read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded.load(), 1);
  // The table is asked too: one success among the 12 answers would not by itself rule out a second
  // row.
  EXPECT_EQ(UsersNamed(name), 1);
}

}  // namespace
