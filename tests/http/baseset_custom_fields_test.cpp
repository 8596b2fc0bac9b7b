// The custom field titles over real HTTP: the list, a new title carried into the column display
// settings, a title another contract column shows refused, the reset, and the gates.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/table_away.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

// Gives the single integer a query selects, or -1 if the query fails, a value no real count can
// have. The failure is also reported here, so callers need not check for it.
int64_t Count(const std::string& sql, const dal::Args& args) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

// Counts the column display rows of a field that show this title. CustomFieldTitled does the same
// for the field's own record, and a change of title has to reach both tables.
int64_t FieldshowTitled(const std::string& field_name, const std::string& title) {
  return Count("SELECT COUNT(*) FROM fieldshow WHERE field_name = ? AND f_name = ?",
               dal::MakeArgs(field_name, title));
}

int64_t CustomFieldTitled(const std::string& field_name, const std::string& title) {
  return Count("SELECT COUNT(*) FROM custom_field_set WHERE field_name = ? AND new_name = ?",
               dal::MakeArgs(field_name, title));
}

// Uses Count to read an id instead of a number of rows, so a failed read gives -1 here too.
int64_t IdOf(const std::string& field_name) {
  return Count("SELECT id FROM custom_field_set WHERE field_name = ?", dal::MakeArgs(field_name));
}

// Each test logs in as admin afresh, works on the seeded titles and resets them afterwards through
// the route under test. The tests therefore do not depend on their order, but a broken reset would
// make all of them fail.
class CustomFields : public ::testing::Test {
 protected:
  // A database of this binary's own: the failure tests take whole tables away, which must not
  // break the other test binaries running at the same time.
  static void SetUpTestSuite() {
    testing_support::UsePrivateDatabase("zdht_baseset_custom_fields_" + std::to_string(::getpid()));
  }

  void SetUp() override { ASSERT_FALSE(admin_.LoginAsAdmin().empty()); }
  // Every test leaves the seeded titles as they came.
  void TearDown() override {
    // Runs after the test body's local objects are destroyed, so a table taken away by a test is
    // back before the reset needs it. It also runs when the test has failed.
    EXPECT_EQ(admin_.PutJson("/baseset/customField/resetAll/all", nlohmann::json::object()).code(),
              200);
  }

  ApiClient admin_;
};

TEST_F(CustomFields, ListAnswersEveryFieldById) {
  ApiAnswer list = admin_.Get("/baseset/customField/list");
  ASSERT_EQ(list.code(), 200) << list.body;
  ASSERT_EQ(list.json["data"].size(), 6u);
  EXPECT_EQ(list.json["data"][0]["fieldName"], "zdy1");
  EXPECT_EQ(list.json["data"][0]["oldName"], "自定义1");
  EXPECT_TRUE(list.json["data"][0].contains("newName"));
  EXPECT_EQ(admin_.Get("/baseset/customField/listCustomFieldNoPermission").json["data"].size(), 6u);
}

TEST_F(CustomFields, NewTitleReachesTheColumnDisplaySettings) {
  const std::string title = UniqueName("供应商");
  ApiAnswer changed =
      admin_.PutJson("/baseset/customField", {{"id", IdOf("zdy3")}, {"newName", title}});
  ASSERT_EQ(changed.code(), 200) << changed.body;
  EXPECT_EQ(CustomFieldTitled("zdy3", title), 1);
  // Compares with the number of all display rows of this field, so every one of them must carry
  // the new title, however many there are.
  EXPECT_EQ(FieldshowTitled("zdy3", title),
            Count("SELECT COUNT(*) FROM fieldshow WHERE field_name = 'zdy3'", {}));
  // The log entry names the field by its default title and then gives the new one.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 2",
                  dal::MakeArgs("修改自定义字段[自定义3]现字段名称为[" + title + "]")),
            1);

  // Setting it again to its own title is no clash.
  EXPECT_EQ(
      admin_.PutJson("/baseset/customField", {{"id", IdOf("zdy3")}, {"newName", title}}).code(),
      200);

  // An empty title is stored in both places.
  ASSERT_EQ(admin_.PutJson("/baseset/customField", {{"id", IdOf("zdy4")}, {"newName", ""}}).code(),
            200);
  EXPECT_EQ(CustomFieldTitled("zdy4", ""), 1);
  EXPECT_EQ(FieldshowTitled("zdy4", ""), 1);

  ASSERT_EQ(admin_.PutJson("/baseset/customField/resetAll/all", nlohmann::json::object()).code(),
            200);
  // The seeded titles follow the field names: "zdy3" goes back to "自定义3". Both tables are checked,
  // since the earlier changes touched both.
  for (int i = 1; i <= 6; ++i) {
    const std::string field = "zdy" + std::to_string(i);
    SCOPED_TRACE(field);
    EXPECT_EQ(CustomFieldTitled(field, "自定义" + std::to_string(i)), 1);
    EXPECT_EQ(FieldshowTitled(field, "自定义" + std::to_string(i)), 1);
  }
  EXPECT_EQ(FieldshowTitled("htbh", "合同编号"), 1) << "other columns keep their titles";
  // At least one, not exactly one: the reset after every other test writes the same log title into
  // this database.
  EXPECT_GE(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 2",
                  dal::MakeArgs(std::string("恢复自定义字段默认值"))),
            1);
}

TEST_F(CustomFields, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    nlohmann::json body;
    std::string msg;
  };
  // The two clashes come from different kinds of column: "合同编号" is the title of the fixed column
  // htbh, and "自定义2" that of another custom field. Both must be refused with the same message.
  const Case cases[] = {
      {"no such field", {{"id", 999999}, {"newName", "x"}}, "修改失败，字段不存在"},
      {"title of another column",
       {{"id", IdOf("zdy1")}, {"newName", "合同编号"}},
       "字段名称已存在"},
      {"title of another custom field",
       {{"id", IdOf("zdy1")}, {"newName", "自定义2"}},
       "字段名称已存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = admin_.PutJson("/baseset/customField", c.body);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), c.msg);
  }
  EXPECT_EQ(CustomFieldTitled("zdy1", "自定义1"), 1);
  EXPECT_EQ(FieldshowTitled("zdy1", "自定义1"), 1);
  // A body cut off after its first brace, which has to be refused before any field is looked up.
  ApiAnswer unreadable = admin_.Send("PUT", "/baseset/customField", "{", "application/json");
  EXPECT_EQ(unreadable.code(), 500);
}

TEST_F(CustomFields, AFailedReadIsAnsweredAsAFailure) {
  // The table is gone for as long as this object lives, which is to the end of the test.
  testing_support::TableAway away("custom_field_set");
  ApiAnswer list = admin_.Get("/baseset/customField/list");
  EXPECT_EQ(list.code(), 500) << list.body;
  // Without this check a failed read could pass for an empty list.
  EXPECT_FALSE(list.json.contains("data"));
  // The id is written out because IdOf would query the very table that is away.
  EXPECT_EQ(admin_.PutJson("/baseset/customField", {{"id", 1}, {"newName", "x"}}).code(), 500);
}

TEST_F(CustomFields, WritesNeedTheListRight) {
  const std::string user = UniqueName("cf_gate");
  testing_support::CreateUser(user, "gate-pass");
  ApiClient client;
  ASSERT_FALSE(client.Login(user, "gate-pass").empty());
  EXPECT_EQ(client.Get("/baseset/customField/list").code(), 601);
  // The id belongs to a real field, so the refusal can come only from the missing right and not
  // from an unknown field.
  EXPECT_EQ(client.PutJson("/baseset/customField", {{"id", IdOf("zdy2")}, {"newName", "n"}}).code(),
            601);
  EXPECT_EQ(client.PutJson("/baseset/customField/resetAll/all", nlohmann::json::object()).code(),
            601);
  EXPECT_EQ(CustomFieldTitled("zdy2", "自定义2"), 1);
  // The same user who was refused the normal list gets this one, so it needs a login but not the
  // list right.
  EXPECT_EQ(client.Get("/baseset/customField/listCustomFieldNoPermission").code(), 200);
}

}  // namespace
