// Partner units over real HTTP: the list with its two matching modes and selections, the search,
// the number suggestion, add, change and remove with their refusals and log rows, and the gates.
//
// Every test here owns the partner table (it is emptied first): the suggestion reads the highest
// number of the whole table. The settings row is shared with the settings tests, which the test
// list keeps from running at the same time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/files/partner_management.h"
#include "app/model/system/base_set.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/http/static_files.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

constexpr const char* kPassword = "partner-test-pass";

int64_t Count(const std::string& sql, const dal::Args& args = {}) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

int64_t OperLogRows(const std::string& title, int business_type) {
  return Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = ?",
               dal::MakeArgs(title, business_type));
}

int64_t UnitsNumbered(const std::string& dwbh) {
  return Count("SELECT COUNT(*) FROM partner_management WHERE dwbh = ?", dal::MakeArgs(dwbh));
}

model::PartnerManagement Stored(const std::string& dwbh) {
  auto row = dal::SelectOne<model::PartnerManagement>(
      *dal::GormDb(), "SELECT * FROM partner_management WHERE dwbh = ? ORDER BY id DESC LIMIT 1",
      dal::MakeArgs(dwbh));
  return row.ok() ? *row : model::PartnerManagement{};
}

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
  SettingsRowGuard() : saved_(model::GetBaseSet(*dal::GormDb())) {}
  ~SettingsRowGuard() {
    EXPECT_TRUE(dal::GormDb()->Exec("DELETE FROM baseset", {}).ok());
    if (saved_.ok()) {
      EXPECT_TRUE(dal::Insert(*dal::GormDb(), *saved_).ok());
    }
  }

 private:
  common::Result<model::BaseSet> saved_;
};

void SetNumbering(bool on, int64_t width) {
  ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM baseset", {}).ok());
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT INTO baseset (id, wldwid_is_add, wldwid_length) VALUES (1, ?, ?)",
                         dal::MakeArgs(on, width))
                  .ok());
}

std::vector<int64_t> Ids(const json& rows) {
  std::vector<int64_t> ids;
  if (rows.is_array())
    for (const auto& row : rows) ids.push_back(row["id"].get<int64_t>());
  return ids;
}

class PartnerRoutes : public testing_support::AdminApiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM partner_management", {}).ok());
  }

  // A signed-in user whose one role grants the menus of these permission strings.
  static void SignInWith(ApiClient& client, const std::vector<std::string>& perms) {
    std::vector<int64_t> menus;
    for (const auto& perm : perms) menus.push_back(testing_support::MenuIdByPerms(perm));
    const int64_t role = testing_support::CreateRole(UniqueName("partner_role"), menus);
    const std::string name = UniqueName("partner_user");
    testing_support::CreateUser(name, kPassword, {role});
    ASSERT_FALSE(client.Login(name, kPassword).empty());
  }

  static ApiAnswer List(const std::string& query) {
    return admin().Get("/files/partnerManagement/list?" + query);
  }
  static ApiAnswer Page(const std::string& query) { return List("pageNum=1&pageSize=10&" + query); }
};

TEST_F(PartnerRoutes, ListMatchesByModeAndCategoryPath) {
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
    if (k.query.find("selections") != std::string::npos) {
      EXPECT_EQ(answer.json["total"], k.ids.size());
    }
  }

  ApiAnswer unpaged = List("pageNum=1&pageSize=1&selections=x");
  EXPECT_EQ(Ids(unpaged.json["rows"]), (std::vector<int64_t>{a, b, c, d}));

  ApiAnswer page = List("pageNum=2&pageSize=3");
  EXPECT_EQ(Ids(page.json["rows"]), (std::vector<int64_t>{d}));
  EXPECT_EQ(page.json["total"], 4);
  // "all" on the list pages and then counts the page.
  ApiAnswer all = List("pageNum=1&pageSize=3&selections=all");
  EXPECT_EQ(Ids(all.json["rows"]), (std::vector<int64_t>{a, b, c}));
  EXPECT_EQ(all.json["total"], 3);

  const json& first = page.json["rows"][0];
  for (const char* key : {"id", "dwbh", "dwmc", "pyjm", "flmc", "lxr", "lxdh", "mobile", "lxcz",
                          "lxdz", "email", "yhzh", "gsfr", "shuihao", "remarks"})
    EXPECT_TRUE(first.contains(key)) << key;
  EXPECT_EQ(first.size(), 15u);

  ApiAnswer bad = List("pageNum=x");
  EXPECT_EQ(bad.code(), 500);
  EXPECT_FALSE(bad.msg().empty());
}

TEST_F(PartnerRoutes, SearchMatchesInitialsOrNameButNotNumber) {
  const int64_t a = AddUnit("S-KEY", "甲公司", "", "JGS");
  const int64_t b = AddUnit("S2", "乙KEY公司", "", "YGS");
  const int64_t c = AddUnit("S3", "丙公司", "", "BKEYS");
  struct Case {
    const char* keyword;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {{"KEY", {b, c}}, {"%20GS%20", {a, b}}, {"%20%20", {}}, {"", {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keyword);
    ApiAnswer answer =
        admin().Get(std::string("/files/partnerManagement/search?keyword=") + k.keyword);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    ASSERT_TRUE(answer.json["data"].is_array()) << answer.body;
    EXPECT_EQ(Ids(answer.json["data"]), k.ids);
  }
}

TEST_F(PartnerRoutes, NumberSuggestionFollowsSwitchWidthAndHighestDigitsOnlyNumber) {
  auto suggest = [](const std::string& query) {
    ApiAnswer answer = admin().Get("/files/partnerManagement/getDwbhAutoSet" + query);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return answer.json["data"].get<std::string>();
  };
  SettingsRowGuard keep_settings;
  SetNumbering(false, 4);
  EXPECT_EQ(suggest(""), "");
  EXPECT_EQ(suggest("?Isadd=yes"), "");
  EXPECT_EQ(suggest("?Isadd=true"), "0001");
  AddUnit("N-1", "not a number");
  AddUnit("１２", "full-width digits");
  EXPECT_EQ(suggest("?Isadd=1"), "0001");

  AddUnit("7", "seven");
  AddUnit("0012", "twelve");
  AddUnit("A99", "letters");
  SetNumbering(true, 4);
  EXPECT_EQ(suggest(""), "0013");
  EXPECT_EQ(suggest("?Isadd=False"), "0013");
  SetNumbering(true, 0);
  EXPECT_EQ(suggest(""), "0013");
  SetNumbering(true, 2);
  AddUnit("123", "long");
  EXPECT_EQ(suggest(""), "24");
  SetNumbering(true, 4);
  AddUnit("9999", "last");
  EXPECT_EQ(suggest(""), "0000");

  ApiAnswer on = admin().Get("/files/partnerManagement/getWldwIdIsAdd");
  EXPECT_EQ(on.json["data"], true);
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
  for (const std::string& path : {std::to_string(id + 1000), std::string("abc")}) {
    SCOPED_TRACE(path);
    ApiAnswer zero = admin().Get("/files/partnerManagement/" + path);
    EXPECT_EQ(zero.code(), 200);
    EXPECT_EQ(zero.json["data"]["id"], 0);
    EXPECT_EQ(zero.json["data"]["dwbh"], "");
  }
}

TEST_F(PartnerRoutes, AddStoresTextsAsSentAndRefusesATakenNumber) {
  const std::string name = UniqueName(" 新单位 ");
  const json body = {{"id", 424242},        {"dwbh", "A-1"}, {"dwmc", name},    {"pyjm", "XDW"},
                     {"flmc", "客户/华东"}, {"lxr", "王五"}, {"remarks", "<b>"}};
  ApiAnswer added = admin().PostJson("/files/partnerManagement/addPartner", body);
  ASSERT_EQ(added.code(), 200) << added.body;
  EXPECT_EQ(added.msg(), "成功");
  model::PartnerManagement stored = Stored("A-1");
  EXPECT_NE(stored.id, 424242);
  EXPECT_EQ(stored.dwmc, name);
  EXPECT_EQ(stored.flmc, "客户/华东");
  EXPECT_EQ(stored.remarks, "<b>");
  EXPECT_EQ(OperLogRows("新增往来单位记录[" + name + "]", 1), 1);

  ApiAnswer again = admin().PostJson("/files/partnerManagement/addPartner", body);
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增往来单位信息失败！该单位编号：A-1 已经存在！");
  EXPECT_EQ(UnitsNumbered("A-1"), 1);
  // The number compares exactly: another letter case or a trailing blank is another number.
  EXPECT_EQ(admin().PostJson("/files/partnerManagement/addPartner", {{"dwbh", "a-1 "}}).code(),
            200);

  // The empty number once, then no more.
  EXPECT_EQ(admin().PostJson("/files/partnerManagement/addPartner", {{"dwmc", "x"}}).code(), 200);
  ApiAnswer empty = admin().PostJson("/files/partnerManagement/addPartner", {{"dwmc", "y"}});
  EXPECT_EQ(empty.msg(), "新增往来单位信息失败！该单位编号： 已经存在！");

  ApiAnswer broken =
      admin().Send("POST", "/files/partnerManagement/addPartner", "{", "application/json");
  EXPECT_EQ(broken.code(), 500);
  EXPECT_EQ(UnitsNumbered(""), 1);
}

TEST_F(PartnerRoutes, ChangeChecksTheNumberAgainstOtherStoredUnits) {
  const int64_t mine = AddUnit("C-1", "甲");
  AddUnit("C-2", "乙");
  auto change = [](json body) {
    return admin().PutJson("/files/partnerManagement/updatePartner", body);
  };

  ApiAnswer kept = change({{"id", mine}, {"dwbh", "C-1"}, {"oldDwbh", "C-1"}, {"dwmc", "甲改"}});
  ASSERT_EQ(kept.code(), 200) << kept.body;
  EXPECT_EQ(Stored("C-1").dwmc, "甲改");
  EXPECT_EQ(Stored("C-1").lxr, "");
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
  EXPECT_EQ(UnitsNumbered("C-2"), 1);
  EXPECT_EQ(Stored("C-1").dwmc, "甲改");

  ApiAnswer moved = change({{"id", mine}, {"dwbh", "C-9"}, {"oldDwbh", "C-1"}, {"dwmc", "甲"}});
  EXPECT_EQ(moved.code(), 200);
  EXPECT_EQ(Stored("C-9").id, mine);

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

  ApiAnswer blank = admin().Delete("/files/partnerManagement/" + as + ",%20" + bs);
  EXPECT_EQ(blank.code(), 500);
  EXPECT_EQ(blank.msg(),
            " " + bs + "转换失败：strconv.ParseInt: parsing \" " + bs + "\": invalid syntax");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 3);

  const std::string missing = std::to_string(c + 1000);
  ApiAnswer removed = admin().Delete("/files/partnerManagement/" + bs + "," + missing + "," + as);
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM partner_management"), 1);
  EXPECT_EQ(OperLogRows("删除往来单位记录[R-2_乙], [R-1_甲]", 3), 1);

  ApiAnswer nothing = admin().Delete("/files/partnerManagement/" + missing);
  EXPECT_EQ(nothing.code(), 200);
  EXPECT_GE(OperLogRows("删除往来单位记录", 3), 1);
  EXPECT_EQ(UnitsNumbered("R-3"), 1);
}

TEST_F(PartnerRoutes, GatesFollowTheRouteTable) {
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
  EXPECT_EQ(UnitsNumbered("G"), 0);
}

}  // namespace
