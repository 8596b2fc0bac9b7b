// The seven flat lookup lists over real HTTP, driven by one table of what tells them apart:
// add, detail, rename, delete, the list with its filters, paging and selections, the workbook
// export and import, and the gates of the writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/table_away.h"
#include "support/test_env.h"
#include "support/workbook_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::Sheet;
using testing_support::UniqueName;
using testing_support::WorkbookBytes;

// One row per list, holding what differs between the seven. The tests build routes, SQL and
// expected messages from these parts by plain concatenation, so each string must match the
// server's text to the blank: the status add refusal has no blank around the name, while the form
// one reads "新增合同形式 " + name + " 失败，该名称已经存在".
struct FlatList {
  std::string key;    // route key, also the JSON key of the name
  std::string table;  // the list's table and its name column
  std::string column;
  std::string label;
  // Last path part of the picker list's route, which answers users who lack the list right.
  std::string no_permission;
  std::string add;
  // True where entries carry the initials column pyjm. It switches on the checks of the detail,
  // the list filter, the stored initials after a rename and the second export column.
  bool pinyin;
  // Refusals, with the name between the two parts.
  std::string add_before, add_after, rename_before, rename_after;
};

// Built on the first call and kept until the program ends, so references into it stay valid. The
// status row has to stay first: the grant at the end of WritesNeedTheListRight takes the front row
// but names the status permission literally.
const std::vector<FlatList>& Lists() {
  static const std::vector<FlatList> lists = {
      {"status", "status_set", "status", "合同状态", "listStatusNoPermission", "addStatus", false,
       "新增合同状态", "失败，该状态已经存在", "修改合同状态 ", " 失败，该状态名称已存在！"},
      {"form", "form_set", "form", "合同形式", "listFormNoPermission", "addForm", false,
       "新增合同形式 ", " 失败，该名称已经存在", "修改合同形式 ", " 失败，该名称已存在！"},
      {"performance", "performance_set", "performance", "执行方式", "listPerformanceNoPermission",
       "addPerformance", false, "新增执行方式 ", " 失败，该名称已经存在", "修改执行方式 ",
       " 失败，该名称已存在！"},
      {"currencytype", "currencytype_set", "currencytype", "货币类型",
       "listCurrencyTypeNoPermission", "addCurrencyType", false, "新增货币类型 ",
       " 失败，该名称已经存在", "修改货币类型 ", " 失败，该名称已存在！"},
      {"payment", "payment_set", "payment", "结算方式", "listPaymentNoPermission", "addPayment",
       false, "新增结算方式 ", " 失败，该名称已经存在", "修改结算方式 ", " 失败，该名称已存在！"},
      {"liableParty", "liable_party_set", "liable_party", "责任人", "listLiablePartyNoPermission",
       "addLiableParty", true, "新增责任人 ", " 失败，该名称已经存在", "修改责任人 ",
       " 失败，该名称已存在！"},
      {"salesperson", "salesperson_set", "salesperson", "业务员", "listSalespersonNoPermission",
       "addSalesperson", true, "新增业务员 ", " 失败，该名称已经存在", "修改业务员 ",
       " 失败，该名称已存在！"},
  };
  return lists;
}

// A failed query marks the test as failed and gives -1, which no row count can equal, so a
// comparison with an expected count fails too.
int64_t Count(const std::string& sql, const dal::Args& args) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

// Matches the whole title, so the unique names inside most titles pick out a single action. The
// types used here are 1 for add, 2 for rename, 3 for delete and 5 for import.
int64_t LogRows(const std::string& title, int business_type) {
  return Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = ?",
               dal::MakeArgs(title, static_cast<int64_t>(business_type)));
}

// Placeholders cannot stand for a table or column, so those two are joined in from the fixed table
// above; the name is bound.
int64_t EntriesNamed(const FlatList& list, const std::string& name) {
  return Count("SELECT COUNT(*) FROM " + list.table + " WHERE " + list.column + " = ?",
               dal::MakeArgs(name));
}

// Nothing is cleaned up between tests. They stay apart because each builds its names with
// UniqueName and filters its reads by them.
class FlatLists : public ::testing::Test {
 protected:
  // A database of this binary's own: the failure tests take whole tables away, which must not
  // break the other test binaries running at the same time.
  static void SetUpTestSuite() {
    // The process id keeps two runs of this binary on one server from sharing a database. gtest
    // calls this once, before the first test, so it precedes the first use of the admin client.
    testing_support::UsePrivateDatabase("zdht_baseset_flat_lists_" + std::to_string(::getpid()));
  }

  static std::string Base(const FlatList& list) { return "/baseset/" + list.key; }

  // Adds an entry and gives its id.
  static int64_t Add(const FlatList& list, const std::string& name) {
    // A helper that returns a value cannot use ASSERT, which needs a void function. A refused add
    // is therefore recorded and the caller carries on with whatever id the query gives.
    ApiAnswer answer = Admin().PostJson(Base(list) + "/" + list.add, {{list.key, name}});
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // The id is read back from the table by name, so the name should be new to the list; with
    // duplicates the highest id wins.
    return Count("SELECT MAX(id) FROM " + list.table + " WHERE " + list.column + " = ?",
                 dal::MakeArgs(name));
  }

  // The client is a parameter so that the gate test can send the same upload as a user without the
  // right.
  static ApiAnswer Import(ApiClient& client, const FlatList& list, const Sheet& sheet) {
    return client.PostFile(Base(list) + "/importData", "file", "list.xlsx", WorkbookBytes(sheet),
                           testing_support::kXlsxType);
  }

  static ApiClient& Admin() { return testing_support::SharedAdmin(); }
};

// Two entries go through the whole life of a list entry: the first is added, read and kept under
// its name, the second is used for the rename checks, and one request then deletes both.
TEST_F(FlatLists, AddDetailRenameAndDelete) {
  for (const FlatList& list : Lists()) {
    SCOPED_TRACE(list.key);
    // The name starts with 张三 so that its initials must begin with ZS, which the detail check
    // below relies on.
    const std::string name = UniqueName("张三_" + list.key);
    const std::string other = name + "_b";

    // The pinyin members ignore a sent "pyjm" and store the name's initials.
    ApiAnswer added =
        Admin().PostJson(Base(list) + "/" + list.add, {{list.key, name}, {"pyjm", "XX"}});
    ASSERT_EQ(added.code(), 200) << added.body;
    EXPECT_EQ(added.msg(), "成功");
    EXPECT_EQ(LogRows("新增" + list.label + "[" + name + "]", 1), 1);
    ApiAnswer again = Admin().PostJson(Base(list) + "/" + list.add, {{list.key, name}});
    EXPECT_EQ(again.code(), 500);
    EXPECT_EQ(again.msg(), list.add_before + name + list.add_after);
    // The refusal alone would not show that the second add stored nothing, so the rows are counted
    // as well.
    EXPECT_EQ(EntriesNamed(list, name), 1);

    const int64_t id = Count("SELECT MAX(id) FROM " + list.table + " WHERE " + list.column + " = ?",
                             dal::MakeArgs(name));
    ApiAnswer detail = Admin().Get(Base(list) + "/" + std::to_string(id));
    ASSERT_EQ(detail.code(), 200) << detail.body;
    EXPECT_EQ(detail.json["data"]["id"], id);
    EXPECT_EQ(detail.json["data"][list.key], name);
    if (list.pinyin) {
      // rfind with position 0 looks at the start only, which makes this a prefix test. Had the
      // sent "XX" been stored, it would fail here.
      EXPECT_EQ(detail.json["data"]["pyjm"].get<std::string>().rfind("ZS", 0), 0u) << detail.body;
    }
    // Lists without initials leave the key out altogether instead of sending it empty.
    EXPECT_EQ(detail.json["data"].contains("pyjm"), list.pinyin);

    // An unknown id and one that is not a number get the same answer: success with an entry of id
    // 0 and an empty name. Callers have to look at the id, not the code.
    for (const std::string& missing : {std::string("999999999"), std::string("abc")}) {
      ApiAnswer empty = Admin().Get(Base(list) + "/" + missing);
      EXPECT_EQ(empty.code(), 200);
      EXPECT_EQ(empty.json["data"]["id"], 0);
      EXPECT_EQ(empty.json["data"][list.key], "");
    }

    const int64_t other_id = Add(list, other);
    ApiAnswer taken = Admin().PutJson(Base(list), {{"id", other_id}, {list.key, name}});
    EXPECT_EQ(taken.code(), 500);
    EXPECT_EQ(taken.msg(), list.rename_before + name + list.rename_after);
    // An entry may be renamed to the name it already has, so the check for taken names has to
    // leave the entry itself out. The log still records it, with the same name on both sides.
    ApiAnswer same = Admin().PutJson(Base(list), {{"id", id}, {list.key, name}});
    EXPECT_EQ(same.code(), 200) << same.body;
    EXPECT_EQ(LogRows("修改" + list.label + "[" + name + "]为[" + name + "]", 2), 1);
    // The name sent is free, so the refusal can come only from the id that does not exist.
    ApiAnswer nowhere =
        Admin().PutJson(Base(list), {{"id", 999999999}, {list.key, UniqueName("free")}});
    EXPECT_EQ(nowhere.code(), 500);
    EXPECT_EQ(nowhere.msg(), "record not found");
    // Putting 李四 before a name that starts with 张三 must turn the initials into LSZS..., which
    // shows that a rename computes them anew.
    const std::string renamed = "李四" + name;
    ASSERT_EQ(Admin().PutJson(Base(list), {{"id", other_id}, {list.key, renamed}}).code(), 200);
    if (list.pinyin) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM " + list.table + " WHERE id = ? AND pyjm LIKE 'LSZS%'",
                      dal::MakeArgs(other_id)),
                1);
    }

    // One item that is not an integer (a blank before digits included) deletes nothing.
    ApiAnswer bad = Admin().Delete(Base(list) + "/" + std::to_string(id) + ",%207");
    EXPECT_EQ(bad.code(), 500);
    EXPECT_EQ(bad.msg().rfind(" 7转换失败：", 0), 0u) << bad.msg();
    EXPECT_EQ(EntriesNamed(list, name), 1);
    // An unknown id among known ones is passed over without an error, and it adds no name to the
    // log title checked below.
    ApiAnswer removed = Admin().Delete(Base(list) + "/" + std::to_string(id) + "," +
                                       std::to_string(other_id) + ",999999999");
    EXPECT_EQ(removed.code(), 200) << removed.body;
    EXPECT_EQ(EntriesNamed(list, name) + EntriesNamed(list, renamed), 0);
    EXPECT_EQ(LogRows("删除" + list.label + "[" + name + "], [" + renamed + "]", 3), 1);
    ApiAnswer none = Admin().Delete(Base(list) + "/999999999");
    EXPECT_EQ(none.code(), 200);
    // With nothing deleted the title ends after the label and holds no unique name. Other deletes
    // that matched nothing would count too, hence at least one rather than exactly one.
    EXPECT_GE(LogRows("删除" + list.label, 3), 1);
  }
}

TEST_F(FlatLists, ListFiltersPagesAndSelects) {
  for (const FlatList& list : Lists()) {
    SCOPED_TRACE(list.key);
    const std::string stem = UniqueName("pg_" + list.key);
    std::vector<int64_t> ids;
    // The ids are kept in the order of adding, which is the order the list is expected to give its
    // rows in.
    for (const char* suffix : {"_a", "_b", "_c"}) ids.push_back(Add(list, stem + suffix));
    // The stem is shared by the three names and by no other entry, so the totals below can be
    // exact although other tests leave rows behind.
    const std::string filter = list.key + "=" + stem;

    // Page 2 of size 2 skips two of the three matches and leaves the third. The total counts
    // matches before paging, so it stays 3.
    ApiAnswer page = Admin().Get(Base(list) + "/list?pageNum=2&pageSize=2&" + filter);
    ASSERT_EQ(page.code(), 200) << page.body;
    EXPECT_EQ(page.json["total"], 3);
    ASSERT_EQ(page.json["rows"].size(), 1u);
    EXPECT_EQ(page.json["rows"][0]["id"], ids[2]);

    // No page size: no row, but every match counted; a page number of 0 or less starts at the
    // first row.
    ApiAnswer unsized = Admin().Get(Base(list) + "/list?" + filter);
    EXPECT_EQ(unsized.json["rows"].size(), 0u);
    EXPECT_EQ(unsized.json["total"], 3);
    ApiAnswer negative = Admin().Get(Base(list) + "/list?pageNum=-3&pageSize=2&" + filter);
    ASSERT_EQ(negative.code(), 200) << negative.body;
    ASSERT_EQ(negative.json["rows"].size(), 2u);
    EXPECT_EQ(negative.json["rows"][0]["id"], ids[0]);

    // Selections override paging: two rows come back although the page size is 1. The item "abc"
    // is dropped and the blank before the last id is accepted, unlike in a delete, where such an
    // item refuses the request. The total follows the selection and is 2, not 3.
    ApiAnswer chosen =
        Admin().Get(Base(list) + "/list?pageNum=1&pageSize=1&selections=" + std::to_string(ids[0]) +
                    ",abc,%20" + std::to_string(ids[2]) + "&" + filter);
    ASSERT_EQ(chosen.json["rows"].size(), 2u);
    EXPECT_EQ(chosen.json["total"], 2);
    // When no item can be read as an id, the selection narrows nothing but still lifts the page
    // size, so the three matches come back.
    ApiAnswer unparsed =
        Admin().Get(Base(list) + "/list?pageNum=1&pageSize=1&selections=abc&" + filter);
    EXPECT_EQ(unparsed.json["rows"].size(), 3u);
    EXPECT_EQ(unparsed.json["total"], 3);

    // A page number that is not a number is an error, while the negative one above was merely
    // treated as the first page.
    ApiAnswer bad = Admin().Get(Base(list) + "/list?pageNum=x");
    EXPECT_EQ(bad.code(), 500);

    // The stem starts with "pg_", so the initials begin with PG. The initials are combined with
    // the name filter: QQ leaves nothing even though the names match.
    if (list.pinyin) {
      ApiAnswer by_initials =
          Admin().Get(Base(list) + "/list?pageNum=1&pageSize=10&pyjm=PG&" + filter);
      EXPECT_EQ(by_initials.json["total"], 3);
      ApiAnswer no_initials =
          Admin().Get(Base(list) + "/list?pageNum=1&pageSize=10&pyjm=QQ&" + filter);
      EXPECT_EQ(no_initials.json["total"], 0);
    }

    // The picker list is the same list.
    ApiAnswer picker =
        Admin().Get(Base(list) + "/" + list.no_permission + "?pageNum=1&pageSize=10&" + filter);
    EXPECT_EQ(picker.json["total"], 3);
  }
}

TEST_F(FlatLists, ExportWritesTheListedRows) {
  for (const FlatList& list : Lists()) {
    SCOPED_TRACE(list.key);
    const std::string stem = UniqueName("ex_" + list.key);
    const int64_t first = Add(list, stem + "_1");
    Add(list, stem + "_2");

    // "all" lifts the page size of 1, giving a header and two entries, three rows. The name filter
    // still applies, or entries of other tests would be exported too.
    ApiAnswer all = Admin().PostForm(Base(list) + "/export",
                                     {{"selections", "all"}, {"pageSize", "1"}, {list.key, stem}});
    ASSERT_EQ(all.status, 200);
    EXPECT_NE(all.headers.find("Content-Disposition"), all.headers.end());
    excel::Rows rows = testing_support::ReadWorkbookBytes(all.body);
    ASSERT_EQ(rows.size(), 3u);
    // The whole header row is compared, so an extra column in a list without initials would fail
    // as well.
    std::vector<std::string> header = {list.label};
    if (list.pinyin) header.push_back("拼音简码");
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[1][0], stem + "_1");
    if (list.pinyin) {
      // at() throws if the second column is absent, where plain indexing would be undefined
      // behaviour. EX comes from the stem "ex_".
      EXPECT_EQ(rows[1].at(1).rfind("EX", 0), 0u);
    }

    // One selected id gives the header and one entry, two rows.
    ApiAnswer chosen = Admin().PostForm(Base(list) + "/export",
                                        {{"selections", std::to_string(first)}, {list.key, stem}});
    EXPECT_EQ(testing_support::ReadWorkbookBytes(chosen.body).size(), 2u);
    // With neither a selection nor a page size the export follows the list: no entries, so the
    // header row stands alone.
    ApiAnswer unsized = Admin().PostForm(Base(list) + "/export", {{list.key, stem}});
    EXPECT_EQ(testing_support::ReadWorkbookBytes(unsized.body).size(), 1u);
  }
}

TEST_F(FlatLists, ImportStoresAllRowsOrNone) {
  for (const FlatList& list : Lists()) {
    SCOPED_TRACE(list.key);
    const std::string stem = UniqueName("im_" + list.key);
    const std::string stored = stem + "_old";
    Add(list, stored);

    // Only the first header cell has to match, so the extra "ignored" column does no harm. The
    // header is not counted, which leaves 2 entries.
    ApiAnswer good =
        Import(Admin(), list, {{list.label, "ignored"}, {stem + "_1"}, {" " + stem + "_2 "}});
    ASSERT_EQ(good.code(), 200) << good.body;
    EXPECT_EQ(good.msg(), "导入成功，共 2 条数据");
    EXPECT_EQ(EntriesNamed(list, " " + stem + "_2 "), 1) << "stored with its blanks";
    EXPECT_EQ(LogRows("批量导入" + list.label + "，共 2 条", 5), 1);

    // The error lines are joined with <br/> and so form markup themselves. A name taken from the
    // sheet must come back escaped: < as &lt;, & as &amp;, ' as &#39; and " as &#34;.
    const std::string markup = "<i>" + stem + "&'\"";
    const std::string escaped = "&lt;i&gt;" + stem + "&amp;&#39;&#34;";
    // Rows are numbered as in the sheet, with the header as row 1. Rows 3, 4, 6 and 7 fail, giving
    // 4 errors that carry their own numbering from 1 to 4. Of two equal rows the later one is
    // reported and points back to the earlier.
    ApiAnswer bad = Import(Admin(), list,
                           {{list.label},
                            {stem + "_3"},  // 2: passes
                            {},             // 3: blank between filled rows
                            {stored},       // 4: stored already
                            {markup},       // 5: passes
                            {markup},       // 6: the same as row 5
                            {"\u3000"}});   // 7: blank after trimming
    EXPECT_EQ(bad.code(), 500);
    EXPECT_EQ(bad.msg(),
              "导入失败，共 4 条数据错误，错误如下：<br/>"
              "1、错误：第 3 行的 " +
                  list.label +
                  " 列数据为空！<br/>"
                  "2、错误：第 4 行的" +
                  list.label + " " + stored +
                  " 已存在<br/>"
                  "3、错误：第 6 行的" +
                  list.label + " " + escaped +
                  " 与第 5 行重复<br/>"
                  "4、错误：第 7 行的 " +
                  list.label + " 列数据为空！");
    // Row 2 had no error of its own, yet it must not be stored, because one bad row refuses the
    // whole sheet.
    EXPECT_EQ(EntriesNamed(list, stem + "_3"), 0) << "nothing stored";

    struct Case {
      const char* name;
      Sheet sheet;
      std::string msg;
    };
    // The header is compared untrimmed, so a leading blank is enough to refuse it; the expected
    // text then shows two blanks, one from the message and one from the header. A header made of
    // blanks alone gets a different message.
    const Case cases[] = {
        {"header with a blank",
         {{" " + list.label}, {stem}},
         "Excel表头不正确，期望第一列的表头名称为 " + list.label + "，而实际为  " + list.label +
             "，请修改成期望的名称。"},
        {"header as markup",
         {{"<b>"}, {stem}},
         "Excel表头不正确，期望第一列的表头名称为 " + list.label +
             "，而实际为 &lt;b&gt;，请修改成期望的名称。"},
        {"blank header", {{"  "}, {stem}}, "读取的Excel表头为空！请检查。"},
        {"header only", {{list.label}}, "导入的Excel数据不能为空！请检查。"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ApiAnswer answer = Import(Admin(), list, c.sheet);
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), c.msg);
    }
    // Only the code is checked here and for the request without a file, so the wording of these
    // two refusals is left open.
    ApiAnswer not_a_workbook = Admin().PostFile(Base(list) + "/importData", "file", "old.xls",
                                                "not a workbook", "application/vnd.ms-excel");
    EXPECT_EQ(not_a_workbook.code(), 500);
    ApiAnswer no_file = Admin().PostForm(Base(list) + "/importData", {{"x", "y"}});
    EXPECT_EQ(no_file.code(), 500);
  }
  // The stored uploads are gone on every path.
  const std::string temp = testing_support::TestEnv::Get().config().zdsoft.temp_path;
  // A directory_iterator throws on a path that does not exist, so the folder is checked first. By
  // now imports that succeeded, were refused or could not be read have run for each list. Any
  // entry found is reported by its path, whoever put it there.
  if (std::filesystem::exists(temp)) {
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      ADD_FAILURE() << "left behind: " << entry.path();
  }
}

// A read that fails is answered as a failure, never as an empty list or a free name.
TEST_F(FlatLists, AFailedReadIsAnsweredAsAFailure) {
  // The first list stands for the others here.
  const FlatList& list = Lists().front();
  const std::string name = UniqueName("away");
  {
    // The array is filled while this object is alive. Its destructor runs at the end of the inner
    // block, before the log is counted.
    testing_support::TableAway away(list.table);
    const ApiAnswer failed[] = {
        Admin().Get(Base(list) + "/list?pageNum=1&pageSize=10"),
        Admin().Get(Base(list) + "/" + list.no_permission + "?pageNum=1&pageSize=10"),
        Admin().Get(Base(list) + "/1"),
        Admin().PostJson(Base(list) + "/" + list.add, {{list.key, name}}),
        Import(Admin(), list, {{list.label}, {name}}),
    };
    for (const ApiAnswer& answer : failed) {
      EXPECT_EQ(answer.code(), 500) << answer.body;
      EXPECT_FALSE(answer.msg().empty());
      // Without a "rows" key a client cannot mistake the failure for a list that has no entries.
      EXPECT_FALSE(answer.json.contains("rows"));
    }
  }
  // An add that failed must not leave a log row that reads like a completed one.
  EXPECT_EQ(LogRows("新增" + list.label + "[" + name + "]", 1), 0);
}

// Writes need the right that opens the list's page; the picker list stays open to every
// signed-in user.
TEST_F(FlatLists, WritesNeedTheListRight) {
  const std::string user = UniqueName("flat_gate");
  // No role is given, so this user can sign in but holds no right from a menu.
  testing_support::CreateUser(user, "gate-pass");
  ApiClient client;
  ASSERT_FALSE(client.Login(user, "gate-pass").empty());
  for (const FlatList& list : Lists()) {
    SCOPED_TRACE(list.key);
    // The admin adds a real entry, so the rename and the delete below are refused for lack of the
    // right and not because the id is unknown.
    const int64_t id = Add(list, UniqueName("gate_" + list.key));
    const ApiAnswer refused[] = {
        client.Get(Base(list) + "/list?pageNum=1&pageSize=1"),
        client.PostJson(Base(list) + "/" + list.add, {{list.key, UniqueName("x")}}),
        client.PutJson(Base(list), {{"id", id}, {list.key, UniqueName("y")}}),
        client.Delete(Base(list) + "/" + std::to_string(id)),
        Import(client, list, {{list.label}, {UniqueName("z")}}),
    };
    for (const ApiAnswer& answer : refused) {
      EXPECT_EQ(answer.code(), 601) << answer.body;
      EXPECT_EQ(answer.msg(), "权限不足");
    }
    // Shows that the refused delete did not run before the answer was sent.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + list.table + " WHERE id = ?", dal::MakeArgs(id)), 1);
    ApiAnswer picker = client.Get(Base(list) + "/" + list.no_permission + "?pageNum=1&pageSize=1");
    EXPECT_EQ(picker.code(), 200) << picker.body;
    EXPECT_EQ(client.Get(Base(list) + "/" + std::to_string(id)).code(), 200);
  }

  // Granting the list's right opens the writes.
  const FlatList& status = Lists().front();
  // This permission belongs to the status list, so it fits only while that list is the first row
  // of the table.
  const int64_t menu = testing_support::MenuIdByPerms("baseset:status:list");
  const int64_t role = testing_support::CreateRole(UniqueName("flat_role"), {menu});
  const std::string granted = UniqueName("flat_ok");
  testing_support::CreateUser(granted, "gate-pass", {role});
  ApiClient allowed;
  ASSERT_FALSE(allowed.Login(granted, "gate-pass").empty());
  // The role holds just the menu of the list page, and the add succeeds: no separate right for
  // adding is asked for.
  EXPECT_EQ(
      allowed.PostJson(Base(status) + "/" + status.add, {{status.key, UniqueName("g")}}).code(),
      200);
}

}  // namespace
