// The column display settings over real HTTP: the list and detail, the update with its retitle,
// the restore of a title, the move by one place and the gates. Each test makes its own list
// (a unique t_name) and field names, so the seeded contract columns that the workbook tests
// read are never changed here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateUser;
using testing_support::UniqueName;

// Drives the column display routes over HTTP and holds each answer against the fieldshow rows
// themselves. A test plants its rows with AddColumn by plain SQL, calls a route through the shared
// admin client, and then reads with Stored or OperLogRows what the call left in the database, so a
// wrong write shows even when the answer looks right. Within a test the steps build on each other,
// because later requests start from the values that earlier ones stored. The last test leaves the
// admin client aside and tries the same routes as a user without roles and without any sign-in.
struct StoredColumn {
  int64_t id = 0;
  std::string t_name;
  std::string field_name;
  std::string f_name;
  bool is_show = false;
  int64_t f_width = 0;
  int64_t index_id = 0;
  std::string align;
};
// Boost.Describe makes the listed members and their names known at compile time. A member added to
// the struct but not here stays invisible to code that walks the description, so the two lists
// have to change together.
BOOST_DESCRIBE_STRUCT(StoredColumn, (),
                      (id, t_name, field_name, f_name, is_show, f_width, index_id, align))

StoredColumn Stored(int64_t id) {
  auto row = dal::SelectOne<StoredColumn>(*dal::GormDb(), "SELECT * FROM fieldshow WHERE id = ?",
                                          dal::MakeArgs(id));
  // The ASSERT macros need a function that returns void, so a failed read is only recorded here.
  // The caller then goes on with a default row (id 0, empty strings), and its own expectations
  // usually fail as well.
  EXPECT_TRUE(row.ok()) << row.error();
  return row.ok() ? *row : StoredColumn{};
}

// Returns the new row's id, or 0 when the insert fails. The fixed values matter to the callers:
// they tell an overwritten row from an untouched one by the shown flag, the width 120 and the
// alignment 'center'.
int64_t AddColumn(const std::string& t_name, const std::string& field_name,
                  const std::string& f_name, int64_t index_id) {
  auto inserted = dal::GormDb()->Exec(
      "INSERT INTO fieldshow (t_name, field_name, f_name, is_show, f_width, index_id, align) "
      "VALUES (?, ?, ?, 1, 120, ?, 'center')",
      dal::MakeArgs(t_name, field_name, f_name, index_id));
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return inserted.ok() ? static_cast<int64_t>(inserted->last_insert_id) : 0;
}

// Counts over the whole log table. A title that holds a unique name can therefore be expected an
// exact number of times, while a fixed title has to be compared with a count taken beforehand. A
// failed query gives -1, which no real count can equal.
int64_t OperLogRows(const std::string& title) {
  auto n = dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM sys_oper_log WHERE title = ?",
                          dal::MakeArgs(title));
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

// A column object as the move route wants it. Both members are needed, since the row is looked up
// by id and list name together; the refusal test spoils them one at a time.
json RowObject(int64_t id, const std::string& t_name) { return {{"id", id}, {"tName", t_name}}; }

class FieldShowRoutes : public testing_support::AdminSuite {
 protected:
  static ApiAnswer Move(const json& body) {
    return admin().PutJson("/files/custom/updateFieldIndex", body);
  }
};

TEST_F(FieldShowRoutes, ListAnswersOneListByPlaceOrEveryList) {
  const std::string list = UniqueName("fs_list_");
  // The rows go in against their order, place 2 before place 1. An answer sorted by id would put
  // this row first and fail below.
  const int64_t second = AddColumn(list, "b", "标题B", 2);
  const int64_t first = AddColumn(list, "a", "标题A", 1);

  for (const char* path : {"/files/custom/list", "/files/custom/listCustomNoPermission"}) {
    SCOPED_TRACE(path);
    ApiAnswer answer = admin().Get(std::string(path) + "?tName=" + list);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    ASSERT_EQ(answer.json["data"].size(), 2u) << answer.body;
    EXPECT_EQ(answer.json["data"][0]["id"], first);
    EXPECT_EQ(answer.json["data"][1]["id"], second);
    // Comparing the whole object also catches a member that was added, dropped or renamed. The
    // last three members are not among the values AddColumn writes, yet they must be present with
    // their empty values.
    EXPECT_EQ(answer.json["data"][0], json({{"id", first},
                                            {"tName", list},
                                            {"fieldName", "a"},
                                            {"fName", "标题A"},
                                            {"isShow", true},
                                            {"fWidth", 120},
                                            {"indexId", 1},
                                            {"align", "center"},
                                            {"isModify", false},
                                            {"oldName", ""},
                                            {"newName", ""}}));
  }

  ApiAnswer contract = admin().Get("/files/custom/list?tName=contract");
  ASSERT_EQ(contract.code(), 200) << contract.body;
  // A lower bound, so further contract columns do no harm. Being an ASSERT, it also keeps the next
  // line from indexing into an empty list.
  ASSERT_GE(contract.json["data"].size(), 37u);
  EXPECT_EQ(contract.json["data"][0]["fieldName"], "htbh");
  // Holds the place of the row before. Equal places are allowed, so 4, 4, 6 passes while 4, 3
  // fails. The start value 0 also demands that the first place is not negative.
  int64_t place = 0;
  for (const auto& row : contract.json["data"]) {
    EXPECT_EQ(row["tName"], "contract");
    EXPECT_LE(place, row["indexId"].get<int64_t>());
    place = row["indexId"].get<int64_t>();
  }

  ApiAnswer every = admin().Get("/files/custom/list");
  ASSERT_EQ(every.code(), 200) << every.body;
  // Only presence is checked, because the unfiltered answer holds whatever lists the table has at
  // that moment and an exact count would depend on other tests.
  bool has_contract = false, has_own = false;
  for (const auto& row : every.json["data"]) {
    has_contract = has_contract || row["tName"] == "contract";
    has_own = has_own || row["tName"] == list;
  }
  EXPECT_TRUE(has_contract);
  EXPECT_TRUE(has_own);
}

TEST_F(FieldShowRoutes, DetailAnswersTheRowOrAZeroRow) {
  const std::string list = UniqueName("fs_detail_");
  const int64_t id = AddColumn(list, "a", "标题A", 1);
  ApiAnswer found = admin().Get("/files/custom/" + std::to_string(id));
  ASSERT_EQ(found.code(), 200) << found.body;
  EXPECT_EQ(found.json["data"]["tName"], list);
  EXPECT_EQ(found.json["data"]["fName"], "标题A");

  // An id without a row and an id that is no number are treated alike: code 200 with a zero row,
  // not an error. A client can tell that nothing was found only by the id 0.
  for (const char* missing : {"99999999", "abc"}) {
    SCOPED_TRACE(missing);
    ApiAnswer zero = admin().Get(std::string("/files/custom/") + missing);
    ASSERT_EQ(zero.code(), 200) << zero.body;
    EXPECT_EQ(zero.json["data"]["id"], 0);
    EXPECT_EQ(zero.json["data"]["tName"], "");
    EXPECT_EQ(zero.json["data"]["fName"], "");
    EXPECT_EQ(zero.json["data"]["isShow"], false);
  }
}

TEST_F(FieldShowRoutes, UpdateWritesTheFourMembersAsSentAndKeepsTheTitle) {
  const std::string list = UniqueName("fs_upd_");
  const int64_t id = AddColumn(list, "a", "标题A", 5);
  // Made unique so that the log title built from it can be counted exactly, without a count taken
  // first.
  const std::string old_name = UniqueName("旧");

  // Members missing from the body are written as their zero values.
  ApiAnswer bare = admin().PutJson("/files/custom", {{"id", id}, {"oldName", old_name}});
  ASSERT_EQ(bare.code(), 200) << bare.body;
  StoredColumn stored = Stored(id);
  // AddColumn stored shown, 'center', 120 and, in this test, place 5. None of the four is a zero
  // value, so each expectation here proves a real overwrite.
  EXPECT_FALSE(stored.is_show);
  EXPECT_EQ(stored.align, "");
  EXPECT_EQ(stored.f_width, 0);
  EXPECT_EQ(stored.index_id, 0);
  // No newName was sent, and an empty new name leaves the title alone, unlike the four members
  // above.
  EXPECT_EQ(stored.f_name, "标题A");
  // The update is logged although no title changed. The old name in the brackets is the text the
  // client sent, not the stored title, which was 标题A.
  EXPECT_EQ(OperLogRows("字段显示名称[" + old_name + "]修改为[]"), 1);

  ApiAnswer full = admin().PutJson(
      "/files/custom",
      {{"id", id}, {"isShow", true}, {"align", "right"}, {"fWidth", 80}, {"indexId", 5}});
  ASSERT_EQ(full.code(), 200) << full.body;
  stored = Stored(id);
  EXPECT_TRUE(stored.is_show);
  EXPECT_EQ(stored.align, "right");
  EXPECT_EQ(stored.f_width, 80);
  EXPECT_EQ(stored.index_id, 5);
  EXPECT_EQ(stored.f_name, "标题A");

  // Text where a bool belongs refuses the whole request before anything is written. Had the zero
  // values gone in, is_show would now be false; this is why the update before it had to set it to
  // true. The message must name the member at fault.
  ApiAnswer bad = admin().PutJson("/files/custom", {{"id", id}, {"isShow", "yes"}});
  EXPECT_EQ(bad.code(), 500);
  EXPECT_NE(bad.msg().find("isShow"), std::string::npos) << bad.msg();
  EXPECT_TRUE(Stored(id).is_show);
}

TEST_F(FieldShowRoutes, UpdateWithANewNameRetitlesTheFieldInEveryList) {
  const std::string list_a = UniqueName("fs_ren_a_");
  const std::string list_b = UniqueName("fs_ren_b_");
  const std::string field = UniqueName("fld_");
  const int64_t edited = AddColumn(list_a, field, "旧标题", 1);
  // The twin has the same field name but another title than the oldName sent below, so it changes
  // only if rows are matched by field name and not by their old title.
  const int64_t twin = AddColumn(list_b, field, "另一标题", 1);
  // This field name merely begins with the edited one. It would change too if the match were made
  // on a prefix.
  const int64_t other = AddColumn(list_a, field + "_x", "不变", 2);
  const std::string new_name = UniqueName("客户");

  ApiAnswer answer = admin().PutJson("/files/custom", {{"id", edited},
                                                       {"fieldName", field},
                                                       {"isShow", true},
                                                       {"fWidth", 100},
                                                       {"indexId", 1},
                                                       {"align", "left"},
                                                       {"oldName", "旧标题"},
                                                       {"newName", new_name}});
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(Stored(edited).f_name, new_name);
  EXPECT_EQ(Stored(twin).f_name, new_name);
  EXPECT_EQ(Stored(other).f_name, "不变");
  // Two rows were retitled, but the request leaves a single log record.
  EXPECT_EQ(OperLogRows("字段显示名称[旧标题]修改为[" + new_name + "]"), 1);

  // Without a field name only the row itself is retitled.
  const std::string lone = UniqueName("单独");
  ASSERT_EQ(admin()
                .PutJson("/files/custom", {{"id", edited}, {"isShow", true}, {"newName", lone}})
                .code(),
            200);
  EXPECT_EQ(Stored(edited).f_name, lone);
  // Still the title from the first update. Had the missing field name been filled in from the
  // stored row, the twin would have been retitled as well.
  EXPECT_EQ(Stored(twin).f_name, new_name);
}

TEST_F(FieldShowRoutes, RestoreSetsOneRowsTitleBackToItsFieldName) {
  const std::string list = UniqueName("fs_rest_");
  const std::string field = UniqueName("zdy_");
  const int64_t renamed = AddColumn(list, field, "客户", 1);
  const int64_t twin = AddColumn(UniqueName("fs_rest_b_"), field, "客户", 1);
  const std::string title = "恢复自定义项目名称为默认值";

  // The restore logs under the same title each time, so the count before the call is the base for
  // the differences below.
  const int64_t logged = OperLogRows(title);
  ApiAnswer restored = admin().PutJson("/files/custom/resotreCustomField", {{"id", renamed}});
  ASSERT_EQ(restored.code(), 200) << restored.body;
  EXPECT_EQ(Stored(renamed).f_name, field);
  // The twin shares both field name and title but keeps its title: a restore goes by the row, not
  // by the field name as a retitle does.
  EXPECT_EQ(Stored(twin).f_name, "客户");
  EXPECT_EQ(OperLogRows(title), logged + 1);

  // Id 0 is no error here: it answers 200 and is logged. An unknown id other than 0 is refused
  // below and leaves no log record, which is why the difference stays at 2.
  ApiAnswer zero = admin().PutJson("/files/custom/resotreCustomField", {{"id", 0}});
  EXPECT_EQ(zero.code(), 200) << zero.body;
  EXPECT_EQ(OperLogRows(title), logged + 2);

  ApiAnswer missing = admin().PutJson("/files/custom/resotreCustomField", {{"id", 99999999}});
  EXPECT_EQ(missing.code(), 500);
  EXPECT_EQ(missing.msg(), "record not found");
  EXPECT_EQ(OperLogRows(title), logged + 2);
}

TEST_F(FieldShowRoutes, MoveShiftsTheTwoRowsByOnePlace) {
  struct Case {
    const char* name;
    std::string up_type;
    int current;                  // 0: A, 1: B, 2: C
    int neighbour;                // the same
    std::vector<int64_t> places;  // A, B, C afterwards
  };
  // A move does not swap places, it shifts each row by one. Up takes 1 from the current row and
  // adds 1 to the previous one, and down does the reverse. With A at 3 and B at 4 this looks like
  // a swap, as they end at 4 and 3.
  const Case cases[] = {
      {"up of B with A before it", "up", 1, 0, {4, 3, 7}},
      {"down of A with B after it", "down", 0, 1, {4, 3, 7}},
      {"up of C with A far before it", "up", 2, 0, {4, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = UniqueName("fs_move_");
    // The gap between 4 and 7 tells a shift from a swap. In the third case C goes from 7 to 6 and
    // A from 3 to 4, where a swap would give 3 and 7. A then shares place 4 with B, so places need
    // not be unique after a move.
    const std::vector<int64_t> ids = {AddColumn(list, "a", "A", 3), AddColumn(list, "b", "B", 4),
                                      AddColumn(list, "c", "C", 7)};
    // The route looks for the neighbour under a key that depends on the direction; an up move that
    // brings nextColumn is refused, as the refusal test shows.
    const char* neighbour_key = c.up_type == "up" ? "previousColumn" : "nextColumn";
    ApiAnswer answer = Move({{"upType", c.up_type},
                             {"currentColumn", RowObject(ids[c.current], list)},
                             {neighbour_key, RowObject(ids[c.neighbour], list)}});
    ASSERT_EQ(answer.code(), 200) << answer.body;
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Stored(ids[i]).index_id, c.places[i]) << i;
  }
}

TEST_F(FieldShowRoutes, AColumnMovedAndMovedBackIsWhereItWas) {
  const std::string list = UniqueName("fs_back_");
  const int64_t a = AddColumn(list, "a", "A", 1);
  const int64_t b = AddColumn(list, "b", "B", 2);
  // B goes from 2 to 1 and A from 1 to 2, so the list must now begin with B.
  ASSERT_EQ(Move({{"upType", "up"},
                  {"currentColumn", RowObject(b, list)},
                  {"previousColumn", RowObject(a, list)}})
                .code(),
            200);
  ApiAnswer moved = admin().Get("/files/custom/list?tName=" + list);
  ASSERT_EQ(moved.json["data"].size(), 2u);
  EXPECT_EQ(moved.json["data"][0]["id"], b);

  // A now stands after B and is therefore sent as the next column. B goes from 1 back to 2 and A
  // from 2 back to 1; the two moves cancel out because both shift by exactly one.
  ASSERT_EQ(Move({{"upType", "down"},
                  {"currentColumn", RowObject(b, list)},
                  {"nextColumn", RowObject(a, list)}})
                .code(),
            200);
  EXPECT_EQ(Stored(a).index_id, 1);
  EXPECT_EQ(Stored(b).index_id, 2);
}

TEST_F(FieldShowRoutes, MoveRefusalsChangeNothing) {
  const std::string list = UniqueName("fs_bad_");
  const int64_t a = AddColumn(list, "a", "A", 3);
  const int64_t b = AddColumn(list, "b", "B", 4);
  const json current = RowObject(b, list);
  const json previous = RowObject(a, list);
  struct Case {
    const char* name;
    json body;
    std::string msg;
  };
  // Each body departs from a good move in one point. A member of the wrong type counts as missing:
  // upType 1, a currentColumn that is text, an id sent as text and the id 1.5 get the messages of
  // absent members.
  const std::vector<Case> cases = {
      {"no upType", {{"currentColumn", current}, {"previousColumn", previous}}, "缺少 upType 参数"},
      {"upType not text",
       {{"upType", 1}, {"currentColumn", current}, {"previousColumn", previous}},
       "缺少 upType 参数"},
      {"up without previous",
       {{"upType", "up"}, {"currentColumn", current}, {"nextColumn", previous}},
       "参数格式错误：缺少 currentColumn 或 previousColumn"},
      {"down without current",
       {{"upType", "down"}, {"currentColumn", "x"}, {"nextColumn", previous}},
       "参数格式错误：缺少 currentColumn 或 nextColumn"},
      {"unknown upType",
       {{"upType", "left"}, {"currentColumn", current}, {"previousColumn", previous}},
       "无效的 upType 值: left"},
      {"id as text",
       {{"upType", "up"},
        {"currentColumn", {{"id", std::to_string(b)}, {"tName", list}}},
        {"previousColumn", previous}},
       "列数据格式错误：缺少 id 或 tName"},
      // The current row has moved already when its neighbour is refused: both roll back.
      {"neighbour without tName",
       {{"upType", "up"}, {"currentColumn", current}, {"previousColumn", {{"id", a}}}},
       "列数据格式错误：缺少 id 或 tName"},
      {"fractional id",
       {{"upType", "up"},
        {"currentColumn", current},
        {"previousColumn", {{"id", 1.5}, {"tName", list}}}},
       "列数据格式错误：缺少 id 或 tName"},
  };
  // The cases share the same two rows, so the places must stay 3 and 4 through the whole loop. A
  // case that wrote something would also make the ones after it fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = Move(c.body);
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_EQ(answer.msg(), c.msg);
    EXPECT_EQ(Stored(a).index_id, 3);
    EXPECT_EQ(Stored(b).index_id, 4);
  }

  // Send takes the body as raw text, here valid JSON that is an array and not an object. The
  // wording of the message is left open; it only must not be empty.
  ApiAnswer array =
      admin().Send("PUT", "/files/custom/updateFieldIndex", "[1]", "application/json");
  EXPECT_EQ(array.code(), 500);
  EXPECT_FALSE(array.msg().empty());

  // A row of another list is not found by its id alone.
  ApiAnswer other_list = Move({{"upType", "up"},
                               {"currentColumn", RowObject(b, list + "_other")},
                               {"previousColumn", previous}});
  // A current row that matches nothing is not an error, so the neighbour still takes its step from
  // 3 to 4 and both rows end at 4. This step stands last because it changes A, which the loop
  // above needs at 3.
  EXPECT_EQ(other_list.code(), 200) << other_list.body;
  EXPECT_EQ(Stored(b).index_id, 4);
  EXPECT_EQ(Stored(a).index_id, 4);
}

TEST_F(FieldShowRoutes, UpdateAndMoveNeedTheTablePermissionRestoreOnlyASignIn) {
  const std::string name = UniqueName("fs_user_");
  const std::string password = "fs-test-pass";
  // No roles are given, so this user can sign in but holds no permission.
  ASSERT_GT(CreateUser(name, password), 0);
  ApiClient user;
  ASSERT_FALSE(user.Login(name, password).empty());
  const std::string list = UniqueName("fs_gate_");
  const int64_t a = AddColumn(list, "a", "A", 1);

  ApiAnswer update = user.PutJson("/files/custom", {{"id", a}});
  EXPECT_EQ(update.code(), 601);
  EXPECT_EQ(update.msg(), "权限不足");
  // This body names no columns, and the move itself would refuse it with 500. The 601 shows that
  // the gate answers before the body is looked at.
  ApiAnswer move = user.PutJson("/files/custom/updateFieldIndex", {{"upType", "up"}});
  EXPECT_EQ(move.code(), 601);
  // An update that got through would have stored the missing width as 0, so 120 shows that the row
  // was not touched.
  EXPECT_EQ(Stored(a).f_width, 120);

  EXPECT_EQ(user.Get("/files/custom/list?tName=" + list).code(), 200);
  EXPECT_EQ(user.Get("/files/custom/" + std::to_string(a)).code(), 200);
  EXPECT_EQ(user.PutJson("/files/custom/resotreCustomField", {{"id", a}}).code(), 200);
  // The title was "A" before, so the restore really took effect for a user without any role.
  EXPECT_EQ(Stored(a).f_name, "a");

  ApiClient anonymous;
  // Without a sign-in even the ungated list is refused, and with 401, not the 601 of a missing
  // permission.
  EXPECT_EQ(anonymous.Get("/files/custom/list").code(), 401);
}

}  // namespace
