// Partner units over real HTTP: the list with its two matching modes and selections, the search,
// the number suggestion, add, change and remove with their refusals and log rows, the gates, and
// the workbook export, template and import.
//
// Every test here owns the partner table (it is emptied first): the suggestion reads the highest
// number of the whole table. The settings row is shared with the settings tests, which the test
// list keeps from running at the same time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/model/files/partner_management.h"
#include "app/model/system/base_set.h"
#include "app/service/files/contract_service.h"
#include "common/excel/workbook_reader.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/http/static_files.h"
#include "support/api_test_support.h"
#include "support/test_env.h"
#include "support/workbook_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::ReadWorkbookBytes;
using testing_support::Sheet;
using testing_support::UniqueName;
using testing_support::WorkbookBytes;

// Passed with the bytes on the uploads below, also for the text that is no workbook, so a refusal
// there comes from the content and not from a different declared type.
constexpr const char* kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr const char* kPassword = "partner-test-pass";
// Column order of both the export and the template. The tests address cells by this order: 0 is
// the number, 1 the name, 3 the category and 13 the remarks.
const excel::Row kHeaders = {"单位编号", "单位名称", "拼音简码",         "单位分类", "联系人",
                             "联系电话", "手机号码", "传真号码",         "联系地址", "电子邮件",
                             "银行账号", "法人代表", "统一社会信用代码", "备注"};

// A failed query marks the test as failed and gives -1, a value COUNT(*) cannot return, so a
// caller that expects zero rows does not pass by mistake.
int64_t Count(const std::string& sql, const dal::Args& args = {}) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

// The tests look for business type 1 on add, 2 on change, 3 on remove and 5 on import. SetUp
// empties the partner table and not this log, so a title that several tests or runs write has to
// be compared with a count taken beforehand.
int64_t OperLogRows(const std::string& title, int business_type) {
  return Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = ?",
               dal::MakeArgs(title, business_type));
}

int64_t UnitsNumbered(const std::string& dwbh) {
  return Count("SELECT COUNT(*) FROM partner_management WHERE dwbh = ?", dal::MakeArgs(dwbh));
}

// Takes the highest id because the empty number may be stored more than once. When no row is found
// or the query fails, the result is a default record, so a missing unit shows as id and texts that
// differ from the expected ones and not as an error here.
model::PartnerManagement Stored(const std::string& dwbh) {
  auto row = dal::SelectOne<model::PartnerManagement>(
      *dal::GormDb(), "SELECT * FROM partner_management WHERE dwbh = ? ORDER BY id DESC LIMIT 1",
      dal::MakeArgs(dwbh));
  return row.ok() ? *row : model::PartnerManagement{};
}

// Writes straight to the table, past the add route, so no duplicate check of the route runs and no
// log row appears. The id is read from the unit after the insert, which fills it in.
int64_t AddUnit(const std::string& dwbh, const std::string& dwmc, const std::string& flmc = "",
                const std::string& pyjm = "") {
  model::PartnerManagement unit;
  unit.dwbh = dwbh;
  unit.dwmc = dwmc;
  unit.flmc = flmc;
  unit.pyjm = pyjm;
  auto inserted = dal::Insert(*dal::GormDb(), unit);
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return unit.id;
}

// Puts the settings row back as it was when the test began.
class SettingsRowGuard {
 public:
  // The row is read here, so a guard has to be declared before the first SetNumbering of a test;
  // later it would save the test's own row.
  SettingsRowGuard() : saved_(model::GetBaseSet(*dal::GormDb())) {}
  // Runs also when an ASSERT leaves the test early. Whatever row the test left is deleted first,
  // and the saved one is inserted only if it could be read; otherwise the table stays empty.
  ~SettingsRowGuard() {
    EXPECT_TRUE(dal::GormDb()->Exec("DELETE FROM baseset", {}).ok());
    if (saved_.ok()) {
      EXPECT_TRUE(dal::Insert(*dal::GormDb(), *saved_).ok());
    }
  }

 private:
  common::Result<model::BaseSet> saved_;
};

// Replaces the whole settings table with one row, so columns not named here take their database
// defaults. An ASSERT that fails in this helper returns from the helper alone; the calling test
// goes on.
void SetNumbering(bool on, int64_t width) {
  ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM baseset", {}).ok());
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT INTO baseset (id, wldwid_is_add, wldwid_length) VALUES (1, ?, ?)",
                         dal::MakeArgs(on, width))
                  .ok());
}

// Keeps the order of the answer, so comparing with a list checks the sorting as well as the
// members. Anything that is not an array, such as null, gives an empty list; a test that must tell
// the two apart has to check for an array itself.
std::vector<int64_t> Ids(const json& rows) {
  std::vector<int64_t> ids;
  if (rows.is_array())
    for (const auto& row : rows) ids.push_back(row["id"].get<int64_t>());
  return ids;
}

// Each test starts with an empty partner table and fills it through AddUnit or the routes. Nothing
// is removed afterwards, so the rows of the last test stay until the next SetUp.
class PartnerRoutes : public testing_support::AdminApiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM partner_management", {}).ok());
  }

  // A signed-in user whose one role grants the menus of these permission strings.
  static void SignInWith(ApiClient& client, const std::vector<std::string>& perms) {
    // An empty permission list gives a role without menus: the user can sign in but passes no
    // permission gate.
    std::vector<int64_t> menus;
    for (const auto& perm : perms) menus.push_back(testing_support::MenuIdByPerms(perm));
    // Role and user names are made unique so that the accounts of several clients, or of an
    // earlier run, do not collide.
    const int64_t role = testing_support::CreateRole(UniqueName("partner_role"), menus);
    const std::string name = UniqueName("partner_user");
    testing_support::CreateUser(name, kPassword, {role});
    ASSERT_FALSE(client.Login(name, kPassword).empty());
  }

  // The query is appended as it stands, so callers must percent-encode Chinese text, commas with
  // blanks and the like before passing it.
  static ApiAnswer List(const std::string& query) {
    return admin().Get("/files/partnerManagement/list?" + query);
  }
  // Ten rows per page is more than the callers store, so paging does not hide a match from them.
  static ApiAnswer Page(const std::string& query) { return List("pageNum=1&pageSize=10&" + query); }
  static ApiAnswer Import(const std::string& bytes, const std::string& file_name = "units.xlsx") {
    return admin().PostFile("/files/partnerManagement/importData", "file", file_name, bytes, kXlsx);
  }
  static ApiAnswer Import(const Sheet& sheet) { return Import(WorkbookBytes(sheet)); }
};

TEST_F(PartnerRoutes, ListMatchesByModeAndCategoryPath) {
  // The third category starts with the supplier text but has no slash after it. It tells a match
  // on the category path apart from a plain prefix or contains match, and the fourth unit lies
  // outside both.
  const int64_t a = AddUnit("L1", "华东钢铁", "供货商", "HDGT");
  const int64_t b = AddUnit("L2", "华东钢铁二厂", "供货商/钢材", "HDGTEC");
  const int64_t c = AddUnit("L3", "西部物流", "供货商钢材", "XBWL");
  const int64_t d = AddUnit("L4", "南方客户", "客户", "NFKH");
  const std::string supplier = http::PercentEncode("供货商");
  struct Case {
    const char* name;
    std::string query;
    std::vector<int64_t> ids;
  };
  // Mode 1 matches parts of a text; mode 2 or no mode matches the whole name. For the category,
  // mode 2 takes the category itself and what follows it after a slash: 供货商 finds units a and b
  // but not 供货商钢材, which mode 1 does find. Expected ids are in ascending order.
  const Case cases[] = {
      {"no filter", "", {a, b, c, d}},
      {"contains name", "seachModle=1&dwmc=" + http::PercentEncode("钢铁"), {a, b}},
      {"exact name", "seachModle=2&dwmc=" + http::PercentEncode("钢铁"), {}},
      {"exact name, empty mode", "dwmc=" + http::PercentEncode("华东钢铁"), {a}},
      {"category and below, not its look-alike", "seachModle=2&flmc=" + supplier, {a, b}},
      {"category contains", "seachModle=1&flmc=" + supplier, {a, b, c}},
      {"filters are joined", "seachModle=1&flmc=" + supplier + "&pyjm=EC", {b}},
      {"ids with junk between",
       "selections=" + http::PercentEncode(std::to_string(a) + ", x ," + std::to_string(c)),
       {a, c}},
      {"no id at all reads every match", "selections=x", {a, b, c, d}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ApiAnswer answer = Page(k.query);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(Ids(answer.json["rows"]), k.ids);
    // A read by selection is not paged, so its total must equal the number of rows returned.
    if (k.query.find("selections") != std::string::npos) {
      EXPECT_EQ(answer.json["total"], k.ids.size());
    }
  }

  // With a page size of 1, paging would leave a single row. All four come back, so a selection
  // without a usable id still switches paging off.
  ApiAnswer unpaged = List("pageNum=1&pageSize=1&selections=x");
  EXPECT_EQ(Ids(unpaged.json["rows"]), (std::vector<int64_t>{a, b, c, d}));

  // Four units in pages of three leave one on page two, while the total still counts all four.
  ApiAnswer page = List("pageNum=2&pageSize=3");
  EXPECT_EQ(Ids(page.json["rows"]), (std::vector<int64_t>{d}));
  EXPECT_EQ(page.json["total"], 4);
  // "all" on the list pages and then counts the page.
  ApiAnswer all = List("pageNum=1&pageSize=3&selections=all");
  EXPECT_EQ(Ids(all.json["rows"]), (std::vector<int64_t>{a, b, c}));
  EXPECT_EQ(all.json["total"], 3);

  // The names are checked one by one and then the number of keys, so a field that is added, as
  // well as one that is lost, fails the test.
  const json& first = page.json["rows"][0];
  for (const char* key : {"id", "dwbh", "dwmc", "pyjm", "flmc", "lxr", "lxdh", "mobile", "lxcz",
                          "lxdz", "email", "yhzh", "gsfr", "shuihao", "remarks"})
    EXPECT_TRUE(first.contains(key)) << key;
  EXPECT_EQ(first.size(), 15u);

  // A page number that does not parse is refused and not replaced by a default. Its message must
  // exist, but its wording is left open.
  ApiAnswer bad = List("pageNum=x");
  EXPECT_EQ(bad.code(), 500);
  EXPECT_FALSE(bad.msg().empty());
}

TEST_F(PartnerRoutes, SearchMatchesInitialsOrNameButNotNumber) {
  // The first unit has KEY in its number alone and must not be found by it. The third has it in
  // the middle of its initials, which shows that the match is not bound to the start.
  const int64_t a = AddUnit("S-KEY", "甲公司", "", "JGS");
  const int64_t b = AddUnit("S2", "乙KEY公司", "", "YGS");
  const int64_t c = AddUnit("S3", "丙公司", "", "BKEYS");
  struct Case {
    const char* keyword;
    std::vector<int64_t> ids;
  };
  // The second keyword decodes to GS with a blank on each side and matches once they are trimmed.
  // A blank or empty keyword finds nothing instead of listing the whole table.
  const Case cases[] = {{"KEY", {b, c}}, {"%20GS%20", {a, b}}, {"%20%20", {}}, {"", {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keyword);
    ApiAnswer answer =
        admin().Get(std::string("/files/partnerManagement/search?keyword=") + k.keyword);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    // Ids turns null into an empty list, so without this check a null answer would pass the two
    // cases that expect no units.
    ASSERT_TRUE(answer.json["data"].is_array()) << answer.body;
    EXPECT_EQ(Ids(answer.json["data"]), k.ids);
  }
}

TEST_F(PartnerRoutes, NumberSuggestionFollowsSwitchWidthAndHighestDigitsOnlyNumber) {
  // The query must bring its own question mark. The suggestion is compared as text because its
  // leading zeros belong to it.
  auto suggest = [](const std::string& query) {
    ApiAnswer answer = admin().Get("/files/partnerManagement/getDwbhAutoSet" + query);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return answer.json["data"].get<std::string>();
  };
  // Must stand before the first SetNumbering, since it saves the row it finds at this point.
  SettingsRowGuard keep_settings;
  // With the switch off the suggestion is empty unless Isadd reads as true, and "yes" does not. On
  // the empty table counting starts at 1, padded to the width of 4 as 0001.
  SetNumbering(false, 4);
  EXPECT_EQ(suggest(""), "");
  EXPECT_EQ(suggest("?Isadd=yes"), "");
  EXPECT_EQ(suggest("?Isadd=true"), "0001");
  // Neither a number with a letter and a dash nor full-width digits count as digits-only, so the
  // suggestion stays at 0001 with both units stored.
  AddUnit("N-1", "not a number");
  AddUnit("１２", "full-width digits");
  EXPECT_EQ(suggest("?Isadd=1"), "0001");

  // The highest number is found by value and not as text: 0012 is above 7, although "7" sorts
  // after it. A99 is left out, so 12 + 1 gives 0013 at width 4.
  AddUnit("7", "seven");
  AddUnit("0012", "twelve");
  AddUnit("A99", "letters");
  SetNumbering(true, 4);
  EXPECT_EQ(suggest(""), "0013");
  // A false Isadd does not switch off what the settings row has switched on.
  EXPECT_EQ(suggest("?Isadd=False"), "0013");
  // A width of zero does not give an empty or unpadded number; 13 still comes out with four
  // digits.
  SetNumbering(true, 0);
  EXPECT_EQ(suggest(""), "0013");
  // A number longer than the width keeps its last digits: 123 + 1 is 124, and width 2 leaves 24.
  SetNumbering(true, 2);
  AddUnit("123", "long");
  EXPECT_EQ(suggest(""), "24");
  SetNumbering(true, 4);
  // The same cut at the upper end: 9999 + 1 is 10000, and its last four digits are 0000.
  AddUnit("9999", "last");
  EXPECT_EQ(suggest(""), "0000");

  ApiAnswer on = admin().Get("/files/partnerManagement/getWldwIdIsAdd");
  EXPECT_EQ(on.json["data"], true);
  // Without a settings row the switch counts as off, so the plain suggestion is empty. Isadd=T
  // still asks for one, and it comes with four digits: 9999 is still the highest number, which
  // gives 0000 again.
  ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM baseset", {}).ok());
  EXPECT_EQ(admin().Get("/files/partnerManagement/getWldwIdIsAdd").json["data"], false);
  EXPECT_EQ(suggest(""), "");
  EXPECT_EQ(suggest("?Isadd=T"), "0000");
}

TEST_F(PartnerRoutes, DetailGivesTheUnitOrAZeroRecord) {
  const int64_t id = AddUnit("D1", "详情单位");
  ApiAnswer found = admin().Get("/files/partnerManagement/" + std::to_string(id));
  ASSERT_EQ(found.code(), 200);
  EXPECT_EQ(found.json["data"]["dwmc"], "详情单位");
  // An id without a row and a path that is no number both answer 200 with a zero record, so a
  // client has to look at the id to see that nothing was found. The table holds a single unit, so
  // id + 1000 is free.
  for (const std::string& path : {std::to_string(id + 1000), std::string("abc")}) {
    SCOPED_TRACE(path);
    ApiAnswer zero = admin().Get("/files/partnerManagement/" + path);
    EXPECT_EQ(zero.code(), 200);
    EXPECT_EQ(zero.json["data"]["id"], 0);
    EXPECT_EQ(zero.json["data"]["dwbh"], "");
  }
}

TEST_F(PartnerRoutes, AddStoresTextsAsSentAndRefusesATakenNumber) {
  // The blanks in the name and the markup in the remarks must come back unchanged from the table.
  // The unique name also makes the log title unique, which lets the test expect exactly one log
  // row.
  const std::string name = UniqueName(" 新单位 ");
  const json body = {{"id", 424242},        {"dwbh", "A-1"}, {"dwmc", name},    {"pyjm", "XDW"},
                     {"flmc", "客户/华东"}, {"lxr", "王五"}, {"remarks", "<b>"}};
  ApiAnswer added = admin().PostJson("/files/partnerManagement/addPartner", body);
  ASSERT_EQ(added.code(), 200) << added.body;
  EXPECT_EQ(added.msg(), "成功");
  model::PartnerManagement stored = Stored("A-1");
  // The id sent by the client is ignored; the stored unit gets one of its own.
  EXPECT_NE(stored.id, 424242);
  EXPECT_EQ(stored.dwmc, name);
  EXPECT_EQ(stored.flmc, "客户/华东");
  EXPECT_EQ(stored.remarks, "<b>");
  EXPECT_EQ(OperLogRows("新增往来单位记录[" + name + "]", 1), 1);

  // The same body again is refused for its number. The count after it shows that no second row was
  // stored beside the first.
  ApiAnswer again = admin().PostJson("/files/partnerManagement/addPartner", body);
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增往来单位信息失败！该单位编号：A-1 已经存在！");
  EXPECT_EQ(UnitsNumbered("A-1"), 1);
  // The number compares exactly: another letter case or a trailing blank is another number.
  EXPECT_EQ(admin().PostJson("/files/partnerManagement/addPartner", {{"dwbh", "a-1 "}}).code(),
            200);

  // The empty number once, then no more.
  EXPECT_EQ(admin().PostJson("/files/partnerManagement/addPartner", {{"dwmc", "x"}}).code(), 200);
  // A body without dwbh stands for the empty number, which the first of these two adds has taken.
  // This refusal is the route's own, because the table itself accepts the empty number repeatedly.
  ApiAnswer empty = admin().PostJson("/files/partnerManagement/addPartner", {{"dwmc", "y"}});
  EXPECT_EQ(empty.msg(), "新增往来单位信息失败！该单位编号： 已经存在！");

  // A JSON text that ends early is refused, and the count shows that it left no further unit with
  // an empty number.
  ApiAnswer broken =
      admin().Send("POST", "/files/partnerManagement/addPartner", "{", "application/json");
  EXPECT_EQ(broken.code(), 500);
  EXPECT_EQ(UnitsNumbered(""), 1);
}

TEST_F(PartnerRoutes, SimultaneousAddsOfOneNumberStoreOneUnit) {
  // Eight adds share one number and differ in name, so each of them would be valid alone.
  constexpr int kRequests = 8;
  std::vector<json> bodies;
  for (int i = 0; i < kRequests; ++i)
    bodies.push_back({{"dwbh", "SAME"}, {"dwmc", "n" + std::to_string(i)}});
  std::vector<ApiAnswer> answers = testing_support::PostJsonConcurrently(
      admin().token(), "/files/partnerManagement/addPartner", bodies);
  int stored = 0;
  for (const ApiAnswer& answer : answers) {
    if (answer.code() == 200) {
      ++stored;
    } else {
      // Refused by the test or, when both passed it together, by the unique key.
      EXPECT_EQ(answer.msg(), "新增往来单位信息失败！该单位编号：SAME 已经存在！") << answer.body;
    }
  }
  // Both counts are needed: the first shows that one client was told of success, the second that
  // the table agrees and no refused request left a row behind.
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(UnitsNumbered("SAME"), 1);
}

TEST_F(PartnerRoutes, TheDatabaseKeepsNumbersUniqueButTheEmptyOneMayRepeat) {
  // Goes past the route, so a refusal here can come only from the table. The result is handed back
  // unchecked because some of these inserts are meant to fail.
  const auto insert = [](const std::string& dwbh) {
    return dal::GormDb()->Exec("INSERT INTO partner_management (dwbh, dwmc) VALUES (?, 'sql')",
                               dal::MakeArgs(dwbh));
  };
  ASSERT_TRUE(insert("SQL-1").ok());
  auto again = insert("SQL-1");
  ASSERT_FALSE(again.ok());
  // The kind is checked so that a statement failing for another reason does not pass for a
  // duplicate.
  EXPECT_EQ(again.kind(), common::ErrorKind::kDuplicateKey) << again.error();
  EXPECT_TRUE(insert("sql-1").ok());
  EXPECT_TRUE(insert("").ok());
  EXPECT_TRUE(insert("").ok());
  // The unit sql-1 is stored by now too, so a count of 1 also shows that the comparison respects
  // letter case.
  EXPECT_EQ(UnitsNumbered("SQL-1"), 1);

  // A change onto a number the key holds is refused with the change's own answer.
  auto changed =
      dal::GormDb()->Exec("UPDATE partner_management SET dwbh = 'SQL-1' WHERE dwbh = 'sql-1'", {});
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.kind(), common::ErrorKind::kDuplicateKey) << changed.error();
}

TEST_F(PartnerRoutes, ChangeChecksTheNumberAgainstOtherStoredUnits) {
  const int64_t mine = AddUnit("C-1", "甲");
  AddUnit("C-2", "乙");
  auto change = [](json body) {
    return admin().PutJson("/files/partnerManagement/updatePartner", body);
  };

  // Keeping the number must pass, so the check for a taken number has to leave out the unit being
  // changed.
  ApiAnswer kept = change({{"id", mine}, {"dwbh", "C-1"}, {"oldDwbh", "C-1"}, {"dwmc", "甲改"}});
  ASSERT_EQ(kept.code(), 200) << kept.body;
  EXPECT_EQ(Stored("C-1").dwmc, "甲改");
  EXPECT_EQ(Stored("C-1").lxr, "");
  // The log title joins the new number and the new name with an underscore, under business type 2.
  EXPECT_EQ(OperLogRows("修改往来单位记录[C-1_甲改]", 2), 1);
  // Storing the same values again is still a change of an existing unit.
  EXPECT_EQ(change({{"id", mine}, {"dwbh", "C-1"}, {"oldDwbh", "C-1"}, {"dwmc", "甲改"}}).code(),
            200);

  struct Case {
    const char* name;
    json body;
  };
  const Case refused[] = {
      {"another unit's number", {{"id", mine}, {"dwbh", "C-2"}, {"oldDwbh", "C-1"}, {"dwmc", "x"}}},
      // The client claims the number was already its own: the stored rows decide.
      {"old number sent equal to the new one",
       {{"id", mine}, {"dwbh", "C-2"}, {"oldDwbh", "C-2"}, {"dwmc", "x"}}},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.name);
    ApiAnswer answer = change(k.body);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), "修改的单位编号：C-2 重复，该编号已经存在！");
  }
  // Neither refused change may have touched a row: C-2 still exists once, and C-1 keeps the name
  // from the first change.
  EXPECT_EQ(UnitsNumbered("C-2"), 1);
  EXPECT_EQ(Stored("C-1").dwmc, "甲改");

  // A free number is accepted, and the id shows that the existing row was changed and no new one
  // added.
  ApiAnswer moved = change({{"id", mine}, {"dwbh", "C-9"}, {"oldDwbh", "C-1"}, {"dwmc", "甲"}});
  EXPECT_EQ(moved.code(), 200);
  EXPECT_EQ(Stored("C-9").id, mine);

  // No row has this id and the number C-404 is free, so the refusal comes from the missing unit
  // and not from the number check. The refused change leaves no log row.
  ApiAnswer missing =
      change({{"id", mine + 1000}, {"dwbh", "C-404"}, {"oldDwbh", "C-404"}, {"dwmc", "无"}});
  EXPECT_EQ(missing.code(), 500);
  EXPECT_EQ(missing.msg(), "往来单位不存在");
  EXPECT_EQ(OperLogRows("修改往来单位记录[C-404_无]", 2), 0);
}

TEST_F(PartnerRoutes, RemoveTakesAnIdListAndLogsTheUnitsFound) {
  const int64_t a = AddUnit("R-1", "甲");
  const int64_t b = AddUnit("R-2", "乙");
  const int64_t c = AddUnit("R-3", "丙");
  const std::string as = std::to_string(a), bs = std::to_string(b), cs = std::to_string(c);

  // The blank before the second id makes it unparsable, and the message quotes the piece with its
  // blank. The whole request is refused: the first id is valid, yet all three units remain.
  ApiAnswer blank = admin().Delete("/files/partnerManagement/" + as + ",%20" + bs);
  EXPECT_EQ(blank.code(), 500);
  EXPECT_EQ(blank.msg(),
            " " + bs + "转换失败：strconv.ParseInt: parsing \" " + bs + "\": invalid syntax");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 3);

  const std::string missing = std::to_string(c + 1000);
  // The ids are sent as second unit, unknown, first unit. The log title follows that order, R-2
  // before R-1, and passes over the id without a row.
  ApiAnswer removed = admin().Delete("/files/partnerManagement/" + bs + "," + missing + "," + as);
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 1);
  EXPECT_EQ(OperLogRows("删除往来单位记录[R-2_乙], [R-1_甲]", 3), 1);

  // Removing only an unknown id still succeeds and logs a title without a unit list. That title is
  // the same on each run, so the test asks for at least one row.
  ApiAnswer nothing = admin().Delete("/files/partnerManagement/" + missing);
  EXPECT_EQ(nothing.code(), 200);
  EXPECT_GE(OperLogRows("删除往来单位记录", 3), 1);
  EXPECT_EQ(UnitsNumbered("R-3"), 1);
}

TEST_F(PartnerRoutes, GatesFollowTheRouteTable) {
  // Each client holds one permission or none, so an answer shows exactly which permission opens a
  // route.
  ApiClient adder;
  SignInWith(adder, {"files:partnerManagement:add"});
  ApiClient editor;
  SignInWith(editor, {"files:partnerManagement:edit"});
  ApiClient nobody;
  SignInWith(nobody, {});
  struct Case {
    ApiClient* client;
    const char* path;
    int code;
  };
  // Search needs a sign-in alone, the suggestion opens to either add or edit, the switch to add
  // but not edit, and the detail to edit but not add. The detail answers 200 for the editor
  // although the table is empty, since an unknown id gives a zero record.
  const Case cases[] = {
      {&nobody, "/files/partnerManagement/list", 601},
      {&nobody, "/files/partnerManagement/search?keyword=x", 200},
      {&nobody, "/files/partnerManagement/getDwbhAutoSet", 601},
      {&adder, "/files/partnerManagement/getDwbhAutoSet", 200},
      {&editor, "/files/partnerManagement/getDwbhAutoSet", 200},
      {&adder, "/files/partnerManagement/getWldwIdIsAdd", 200},
      {&editor, "/files/partnerManagement/getWldwIdIsAdd", 601},
      {&adder, "/files/partnerManagement/1", 601},
      {&editor, "/files/partnerManagement/1", 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(k.client->Get(k.path).code(), k.code);
  }
  EXPECT_EQ(nobody.Delete("/files/partnerManagement/1").msg(), "权限不足");
  EXPECT_EQ(editor.PostJson("/files/partnerManagement/addPartner", {{"dwbh", "G"}}).code(), 601);
  EXPECT_EQ(adder.PutJson("/files/partnerManagement/updatePartner", {{"dwbh", "G"}}).code(), 601);
  EXPECT_EQ(adder
                .PostFile("/files/partnerManagement/importData", "file", "u.xlsx",
                          WorkbookBytes(Sheet{{"单位编号", "单位名称"}, {"G", "g"}}), kXlsx)
                .code(),
            601);

  // A data export needs its permission; the import template only a sign-in.
  ApiAnswer data = nobody.PostForm("/files/partnerManagement/export", {{"selections", "all"}});
  EXPECT_EQ(data.code(), 601);
  EXPECT_EQ(data.msg(), "权限不足");
  // The client without permissions gets the template, while the same route refused its data export
  // just above, so the gate depends on the form and not on the path alone.
  ApiAnswer tpl = nobody.PostForm("/files/partnerManagement/export", {{"isTemplate", "true"}});
  EXPECT_EQ(tpl.status, 200);
  EXPECT_FALSE(tpl.json.is_object()) << tpl.body;
  // The add, change and import refused above all carried the number G, so this one count shows
  // that none of them stored anything.
  EXPECT_EQ(UnitsNumbered("G"), 0);
}

TEST_F(PartnerRoutes, ExportListsThePageOrEveryMatchingUnit) {
  const int64_t e1 = AddUnit("E-1", "出口一", "供货商");
  AddUnit("E-2", "出口二", "供货商/钢材");
  const int64_t e3 = AddUnit("E-3", "出口三", "客户");
  // A refusal arrives as a JSON object, while workbook bytes do not parse as one. That tells a
  // file from an error without relying on the status alone.
  auto exported = [](const httplib::Params& form) {
    ApiAnswer answer = admin().PostForm("/files/partnerManagement/export", form);
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.json.is_object()) << answer.body;
    return answer;
  };
  // Unlike on the list, "all" switches paging off here: with a page size of 1 both supplier units
  // are written, which makes three rows with the header. The filters still apply, so E-3 is
  // missing.
  ApiAnswer all = exported({{"selections", "all"},
                            {"pageNum", "1"},
                            {"pageSize", "1"},
                            {"seachModle", "2"},
                            {"flmc", "供货商"}});
  EXPECT_TRUE(
      std::regex_search(all.headers.find("Content-Disposition")->second,
                        std::regex(R"(attachment; filename="partnerManagement_\d{13}\.xlsx")")));
  excel::Rows rows = ReadWorkbookBytes(all.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], kHeaders);
  // Empty cells at the end of a row are not read back, so a unit that has nothing after its
  // category gives four cells. The empty initials between filled cells stay in place.
  EXPECT_EQ(rows[1], (excel::Row{"E-1", "出口一", "", "供货商"}));
  EXPECT_EQ(rows[2], (excel::Row{"E-2", "出口二", "", "供货商/钢材"}));

  // Without a selection the export follows the page: three units in pages of two leave E-3 alone
  // on page two, below the header.
  excel::Rows page = ReadWorkbookBytes(exported({{"pageNum", "2"}, {"pageSize", "2"}}).body);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(excel::CellAt(page[1], 0), "E-3");

  // Listed ids that also match the filters, unpaged.
  excel::Rows listed =
      ReadWorkbookBytes(exported({{"selections", std::to_string(e3) + "," + std::to_string(e1)},
                                  {"pageNum", "1"},
                                  {"pageSize", "1"},
                                  {"seachModle", "1"},
                                  {"dwmc", "出口"}})
                            .body);
  // The ids were sent as E-3, E-1 but are written in ascending order of id, and the page size of 1
  // does not cut them.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(excel::CellAt(listed[1], 0), "E-1");
  EXPECT_EQ(excel::CellAt(listed[2], 0), "E-3");
  // A listed id does not override the filters: E-3 is a customer, so the supplier category leaves
  // the header alone.
  excel::Rows filtered = ReadWorkbookBytes(
      exported({{"selections", std::to_string(e3)}, {"seachModle", "2"}, {"flmc", "供货商"}}).body);
  EXPECT_EQ(filtered, (excel::Rows{kHeaders}));

  // No match is not an error; the answer is a workbook that holds just the header.
  excel::Rows none = ReadWorkbookBytes(exported({{"selections", "all"}, {"dwbh", "nothing"}}).body);
  EXPECT_EQ(none, (excel::Rows{kHeaders}));

  ApiAnswer bad = admin().PostForm("/files/partnerManagement/export", {{"pageSize", "many"}});
  EXPECT_EQ(bad.code(), 500);
}

TEST_F(PartnerRoutes, TemplateImportsUnchangedAndAnExportImportsAgain) {
  ApiAnswer tpl = admin().PostForm("/files/partnerManagement/export", {{"isTemplate", "true"}});
  ASSERT_FALSE(tpl.json.is_object()) << tpl.body;
  excel::Rows rows = ReadWorkbookBytes(tpl.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], kHeaders);
  // The first sample fills all fourteen columns. The second has a number and a name, so its row
  // ends after two cells.
  ASSERT_EQ(rows[1].size(), 14u);
  EXPECT_EQ(rows[1][0], "0001");
  EXPECT_EQ(rows[1][1], "示例供应商公司");
  EXPECT_EQ(rows[1][2], "slgys");
  EXPECT_EQ(rows[1][3], "供货商");
  EXPECT_EQ(rows[1][13], "这是一个测试数据");
  EXPECT_EQ(rows[2], (excel::Row{"0002", "示例客户公司"}));

  // The title names only the number of rows, and any import of two units writes the same one, so
  // the test compares with the count before.
  const int64_t logs_before = OperLogRows("批量导入往来单位资料，共 2 条", 5);
  ApiAnswer imported = Import(tpl.body);
  ASSERT_EQ(imported.code(), 200) << imported.body;
  EXPECT_EQ(imported.msg(), "导入成功，共 2 条数据");
  EXPECT_EQ(OperLogRows("批量导入往来单位资料，共 2 条", 5), logs_before + 1);
  model::PartnerManagement first = Stored("0001");
  EXPECT_EQ(first.pyjm, "slgys");
  // A numeric spreadsheet cell keeps about fifteen significant digits. The lengths of 19 and 18
  // show that these long numbers travel as text and lose nothing.
  EXPECT_EQ(first.yhzh.size(), 19u);
  EXPECT_EQ(first.shuihao.size(), 18u);
  EXPECT_EQ(first.remarks, "这是一个测试数据");
  EXPECT_EQ(Stored("0002").lxr, "");

  // Exported, removed and imported again: the same texts come back.
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("UPDATE partner_management SET lxdz = ?, email = 'x&y@example.com' "
                         "WHERE dwbh = '0002'",
                         dal::MakeArgs(std::string("上海市 \"一号\"")))
                  .ok());
  ApiAnswer exported = admin().PostForm("/files/partnerManagement/export", {{"selections", "all"}});
  ASSERT_FALSE(exported.json.is_object()) << exported.body;
  // The units must go first, as the import refuses numbers that are stored already; the last
  // import of this test shows it.
  ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM partner_management", {}).ok());
  ApiAnswer back = Import(exported.body);
  ASSERT_EQ(back.code(), 200) << back.body;
  EXPECT_EQ(Stored("0001").gsfr, first.gsfr);
  // Quotes and ampersands are special in the XML inside a workbook, so these texts survive only if
  // writing and reading treat them alike.
  EXPECT_EQ(Stored("0002").lxdz, "上海市 \"一号\"");
  EXPECT_EQ(Stored("0002").email, "x&y@example.com");

  // Rows are counted as in the workbook, with the header as row 1, so the first unit is reported
  // as row 2.
  ApiAnswer again = Import(exported.body);
  EXPECT_EQ(again.msg(),
            "导入失败，共 2 条数据错误：<br/>1、第 2 行的单位编号 0001 已存在，不能重复导入！<br/>"
            "2、第 3 行的单位编号 0002 已存在，不能重复导入！");
}

TEST_F(PartnerRoutes, ImportListsEveryBadRowAndStoresNothing) {
  AddUnit("I-OLD", "已有");
  // The columns stand in another order than in the template, one header is unknown and one has
  // blanks around it. The numbers in the notes are workbook rows, and the skipped empty row 3
  // still counts.
  const Sheet sheet = {
      {"备注", " 单位名称 ", "其他", "单位编号"},
      {"r2", "甲", "x", "I-1"},    // 2: would pass
      {},                          // 3: skipped
      {"", "乙", "", ""},          // 4: no number
      {"", "", "", "I-2"},         // 5: no name; its number is noted
      {"", "丙", "", "I-OLD"},     // 6: stored already
      {"", "丁", "", "I-1"},       // 7: duplicate of row 2
      {"", "戊", "", "I-2"},       // 8: duplicate of row 5
      {"", "<b>", "", "<i>'&\""},  // 9: would pass
      {"", "己", "", "<i>'&\""},   // 10: duplicate of row 9, escaped
      {" ", "\u3000", "", ""},     // 11: blank after trimming
  };
  ApiAnswer answer = Import(sheet);
  EXPECT_EQ(answer.code(), 500);
  // Errors are numbered on their own and come in row order. A duplicate names the row where its
  // number was first seen, even when that row was itself refused: row 8 points to row 5. Cell
  // texts are escaped because the message carries markup of its own between the errors.
  EXPECT_EQ(answer.msg(),
            "导入失败，共 6 条数据错误：<br/>"
            "1、第 4 行的单位编号为空！<br/>"
            "2、第 5 行的单位名称为空！<br/>"
            "3、第 6 行的单位编号 I-OLD 已存在，不能重复导入！<br/>"
            "4、第 7 行的单位编号 I-1 与第 2 行重复！<br/>"
            "5、第 8 行的单位编号 I-2 与第 5 行重复！<br/>"
            "6、第 10 行的单位编号 &lt;i&gt;&#39;&amp;&#34; 与第 9 行重复！");
  // Just the unit stored before the import is left; rows 2 and 9, which had no error, were not
  // stored either.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 1);

  // Fewer columns in any order are enough; surrounding blanks in headers are fine.
  ApiAnswer few =
      Import(Sheet{{"其他", " 单位名称", "单位编号 ", "备注"}, {"x", "甲", "I-1", "r"}});
  ASSERT_EQ(few.code(), 200) << few.body;
  EXPECT_EQ(Stored("I-1").remarks, "r");
  EXPECT_EQ(Stored("I-1").dwmc, "甲");
}

TEST_F(PartnerRoutes, UnusableWorkbooksAreRefused) {
  struct Case {
    const char* name;
    std::vector<Sheet> sheets;
    const char* msg;
  };
  const Case cases[] = {
      {"empty first sheet", {{}, {{"单位编号", "单位名称"}, {"1", "a"}}}, "Excel文件为空！"},
      {"header only", {{{"单位编号", "单位名称"}}}, "Excel文件只有表头，没有数据！"},
      {"number header with a note",
       {{{"单位编号(必填)", "单位名称"}, {"1", "a"}}},
       "Excel表头中未找到“单位编号”这一列！"},
      {"no name column",
       {{{"单位编号", "名称"}, {"1", "a"}}},
       "Excel表头中未找到“单位名称”这一列！"},
      {"only blank rows",
       {{{"单位编号", "单位名称"}, {" "}, {}, {"", "\u3000"}}},
       "没有有效数据需要导入！"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ApiAnswer answer = Import(WorkbookBytes(k.sheets));
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), k.msg);
  }

  // The bytes contain markup, and the message must not carry any of it back to the client.
  ApiAnswer not_a_workbook = Import("<html>not a workbook</html>");
  EXPECT_EQ(not_a_workbook.code(), 500);
  EXPECT_EQ(not_a_workbook.msg().find('<'), std::string::npos) << not_a_workbook.msg();
  // The file is sent under another field name than "file", so the route finds no upload at all.
  ApiAnswer no_file = admin().PostFile("/files/partnerManagement/importData", "upload", "u.xlsx",
                                       WorkbookBytes(Sheet{{"单位编号"}}), kXlsx);
  EXPECT_EQ(no_file.msg(), "http: no such file");

  // A client name with path parts never leads the file out of the temporary folder.
  const Sheet good = {{"单位编号", "单位名称"}, {"P-1", "路径"}};
  for (const char* name : {"../../escape.xlsx", "..\\..\\escape.xlsx", "/tmp/abs.xlsx"}) {
    SCOPED_TRACE(name);
    // Each round imports the same number, which the second round would otherwise refuse as already
    // stored.
    ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM partner_management", {}).ok());
    EXPECT_EQ(Import(WorkbookBytes(good), name).code(), 200);
  }
  EXPECT_FALSE(fs::exists("../../escape.xlsx"));
  EXPECT_FALSE(fs::exists("/tmp/abs.xlsx"));
  // The stored request files are gone on every path.
  const std::string temp = testing_support::TestEnv::Get().config().zdsoft.temp_path;
  // The folder may not exist, and iterating over a missing one would throw. If it exists it must
  // be empty, so a file left by any other upload fails this test as well.
  if (fs::exists(temp)) {
    for (const auto& entry : fs::directory_iterator(temp))
      ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(PartnerRoutes, AFailedInsertRollsTheWholeImportBack) {
  // dwbh holds at most 50 characters: row 3 fails in the database after row 2 was inserted.
  const std::string too_long(51, '9');
  const int64_t logs_before = OperLogRows("批量导入往来单位资料，共 1 条", 5);
  ApiAnswer answer = Import(Sheet{{"单位编号", "单位名称"}, {"B-1", "甲"}, {too_long, "乙"}});
  EXPECT_EQ(answer.code(), 500);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the database's own text open.
  EXPECT_EQ(answer.msg().rfind("导入失败：", 0), 0u) << answer.msg();
  // The database's text quotes the column, and reaches the client escaped.
  EXPECT_NE(answer.msg().find("&#39;dwbh&#39;"), std::string::npos) << answer.msg();
  EXPECT_EQ(answer.msg().find('\''), std::string::npos) << answer.msg();
  // B-1 was inserted before the failure and must be gone again, which holds only if all rows share
  // one transaction.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 0);
  EXPECT_EQ(OperLogRows("批量导入往来单位资料，共 1 条", 5), logs_before);
}

}  // namespace
