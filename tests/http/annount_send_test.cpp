// The announcement inbox over real HTTP: every user sees, counts, marks and deletes only the rows
// addressed to them, whatever ids a request names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateUser;
using testing_support::UniqueName;

// Exercises the announcement inbox by delivering messages as the administrator and then reading,
// marking and removing them as freshly created users. SignIn must run before a Member is used,
// since it creates the account and logs its client in; Deliver then adds and releases an
// announcement, which puts rows into the named users' inboxes. Results are checked both in the
// HTTP answers and directly in sys_annountcement_send. The latter matters because a request naming
// another user's row is answered with success although it changes nothing.
constexpr const char* kPassword = "inbox-test-pass";

struct InboxRow {
  int64_t id = 0;
  int64_t user_id = 0;
  std::string read_flag;
  // Empty until the row is marked as read.
  std::optional<std::string> read_time;
  std::string update_by;
};
// A member added to the struct must be named here as well, or it stays outside the description
// that the reads rely on.
BOOST_DESCRIBE_STRUCT(InboxRow, (), (id, user_id, read_flag, read_time, update_by))

std::vector<InboxRow> InboxOf(int64_t user_id) {
  auto rows = dal::Select<InboxRow>(
      *dal::GormDb(),
      "SELECT id, user_id, read_flag, read_time, update_by FROM sys_annountcement_send "
      "WHERE user_id = ? ORDER BY id",
      dal::MakeArgs(user_id));
  // A failed query is recorded as a test failure and gives an empty list. Callers that take
  // front() or back() need at least one delivered row.
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? *rows : std::vector<InboxRow>{};
}

// Gives nullopt for a deleted row and for a failed query alike.
std::optional<InboxRow> InboxRowById(int64_t id) {
  auto row = dal::SelectOne<InboxRow>(
      *dal::GormDb(),
      "SELECT id, user_id, read_flag, read_time, update_by FROM sys_annountcement_send "
      "WHERE id = ?",
      dal::MakeArgs(id));
  if (!row.ok()) return std::nullopt;
  return *row;
}

// One signed-in user of its own.
struct Member {
  // Filled in by SignIn; until then the client carries no sign-in.
  std::string name;
  int64_t id = 0;
  ApiClient client;
};

class InboxRoutes : public testing_support::AdminSuite {
 protected:
  // Fills a reference instead of returning the member, because ASSERT macros need a void function.
  // A failed login leaves this function but does not stop the test that called it.
  static void SignIn(Member& member, const std::string& prefix) {
    member.name = UniqueName(prefix);
    member.id = CreateUser(member.name, kPassword);
    ASSERT_FALSE(member.client.Login(member.name, kPassword).empty());
  }

  // Creates and releases a "USER" announcement; gives its id.
  static int64_t Deliver(const std::string& title, const std::string& user_names) {
    // The userIds field takes login names separated by commas. A name given twice receives two
    // rows, which some tests use to fill an inbox.
    EXPECT_EQ(admin_
                  ->PostJson("/system/annountcement/addAnnountCement",
                             {{"title", title},
                              {"msgContent", "content " + title},
                              {"priority", "M"},
                              {"msgCategory", "2"},
                              {"msgType", "USER"},
                              {"userIds", user_names}})
                  .code(),
              200);
    // The id is looked up by title, so callers pass unique titles. COALESCE turns no match into 0,
    // which the check below rejects.
    auto id = dal::SelectInt(*dal::GormDb(),
                             "SELECT COALESCE(MAX(id), 0) FROM sys_annountcement WHERE title = ?",
                             dal::MakeArgs(title));
    EXPECT_TRUE(id.ok() && *id > 0);
    // Adding alone delivers nothing; the release puts the rows into the inboxes.
    EXPECT_EQ(admin_->PutJson("/system/annountcement/doReleaseData", {{"id", *id}}).code(), 200);
    return *id;
  }

  static int64_t Unread(ApiClient& client) {
    ApiAnswer answer = client.Get("/system/annountcementSend/getUnreadCount");
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // -1 marks an answer without a usable count and cannot be mistaken for an empty inbox, which
    // is 0.
    return answer.json.is_object() ? answer.json.value("data", int64_t{-1}) : -1;
  }

  // Takes any JSON value, so tests can send a number, a text or an array. This route reads the key
  // id, while removal reads ids.
  static ApiAnswer MarkRead(ApiClient& client, const json& id) {
    return client.PutJson("/system/annountcementSend/editAnnountCementSendById", {{"id", id}});
  }
  static ApiAnswer Remove(ApiClient& client, const json& ids) {
    return client.PutJson("/system/annountcementSend/delCementSendById", {{"ids", ids}});
  }
};

TEST_F(InboxRoutes, ListShowsOnlyOwnRowsNewestDeliveryFirst) {
  Member a, b;
  SignIn(a, "inbox_la_");
  SignIn(b, "inbox_lb_");
  std::string prefix = UniqueName("inbox_list_");
  // The order of the two deliveries matters: the list must show the second one first.
  int64_t first = Deliver(prefix + "_1", a.name);
  int64_t second = Deliver(prefix + "_2", a.name + "," + b.name);

  ApiAnswer list = a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10");
  ASSERT_EQ(list.code(), 200) << list.body;
  EXPECT_EQ(list.json["total"], 2);
  ASSERT_EQ(list.json["rows"].size(), 2u);
  const json& newest = list.json["rows"][0];
  EXPECT_EQ(newest["anntId"], second);
  EXPECT_EQ(list.json["rows"][1]["anntId"], first);
  // The row's id is that of the inbox entry, which is what marking and removing expect; anntId is
  // the announcement. InboxOf sorts by id, so back() is the latest delivery.
  EXPECT_EQ(newest["id"], InboxOf(a.id).back().id);
  EXPECT_EQ(newest["title"], prefix + "_2");
  EXPECT_EQ(newest["msgContent"], "content " + prefix + "_2");
  EXPECT_EQ(newest["sender"], "admin");
  EXPECT_EQ(newest["readFlag"], "0");
  EXPECT_FALSE(newest["sendTime"].is_null());
  std::vector<std::string> keys;
  // The plain json type sorts its keys, so the body is parsed again into ordered_json to check the
  // order in which the server wrote them.
  ordered_json ordered = ordered_json::parse(list.body);
  for (auto& [key, value] : ordered["rows"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "anntId", "title", "msgContent", "msgCategory",
                                            "sender", "sendTime", "priority", "readFlag"}));

  ApiAnswer titled =
      a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10&title=" + prefix + "_1");
  // Both titles share the prefix, so the filter has to tell _1 from _2 to give one hit.
  EXPECT_EQ(titled.json["total"], 1) << titled.body;

  // Naming another user's row in the selection shows nothing of theirs.
  int64_t b_row = InboxOf(b.id).front().id;
  ApiAnswer picked =
      a.client.Get("/system/annountcementSend/list?selections=" + std::to_string(b_row) + "," +
                   std::to_string(InboxOf(a.id).front().id));
  ASSERT_EQ(picked.code(), 200) << picked.body;
  // Two ids are asked for and one row comes back, the one that belongs to the caller.
  ASSERT_EQ(picked.json["rows"].size(), 1u);
  EXPECT_EQ(picked.json["rows"][0]["anntId"], first);
  // With a selection the total stays 0 even though a row is returned.
  EXPECT_EQ(picked.json["total"], 0);
}

TEST_F(InboxRoutes, OneUserCannotReadOrMarkAnotherUsersRows) {
  Member a, b;
  SignIn(a, "inbox_ma_");
  SignIn(b, "inbox_mb_");
  Deliver(UniqueName("inbox_mark_"), a.name + "," + b.name);
  int64_t a_row = InboxOf(a.id).front().id;
  int64_t b_row = InboxOf(b.id).front().id;

  // Answered with success although the row belongs to someone else, so the table has to show that
  // nothing changed.
  EXPECT_EQ(MarkRead(a.client, b_row).code(), 200);
  EXPECT_EQ(InboxRowById(b_row)->read_flag, "0");
  EXPECT_EQ(Remove(a.client, json::array({b_row})).code(), 200);
  // Removal of a foreign row is also answered with 200 and must leave it in place.
  EXPECT_TRUE(InboxRowById(b_row));
  EXPECT_EQ(Unread(b.client), 1);

  ApiAnswer b_list = a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=50");
  for (const auto& row : b_list.json["rows"]) EXPECT_NE(row["id"], b_row);

  ASSERT_EQ(MarkRead(a.client, a_row).code(), 200);
  // Marking sets three things together: the flag, the time of reading and the name of the user who
  // did it.
  auto marked = InboxRowById(a_row);
  EXPECT_EQ(marked->read_flag, "1");
  EXPECT_TRUE(marked->read_time);
  EXPECT_EQ(marked->update_by, a.name);
  EXPECT_EQ(Unread(a.client), 0);
  // With a single row now read, the filter must give one hit for 1 and none for 0.
  ApiAnswer read = a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10&readFlag=1");
  EXPECT_EQ(read.json["total"], 1) << read.body;
  ApiAnswer unread =
      a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10&readFlag=0");
  EXPECT_EQ(unread.json["total"], 0) << unread.body;
  // Marking again is answered and writes the row again.
  EXPECT_EQ(MarkRead(a.client, json::array({a_row})).code(), 200);

  ASSERT_EQ(Remove(a.client, a_row).code(), 200);
  EXPECT_FALSE(InboxRowById(a_row));
  // Both rows come from the same announcement, so removing one user's copy must not take the
  // other's along.
  EXPECT_TRUE(InboxRowById(b_row));
}

TEST_F(InboxRoutes, IdsArriveInEveryJsonForm) {
  Member a;
  SignIn(a, "inbox_forms_");
  std::string name = a.name;
  // Naming the user four times delivers four rows, enough to give each id form a row that is still
  // unread.
  Deliver(UniqueName("inbox_forms_"), name + "," + name + "," + name + "," + name);
  std::vector<InboxRow> rows = InboxOf(a.id);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Unread(a.client), 4);

  // A bare number, an array of one number, and an array mixing text and number. Together they name
  // all four rows, so the unread count must drop from 4 to 0.
  const json forms[] = {
      rows[0].id,
      json::array({rows[1].id}),
      json::array({std::to_string(rows[2].id), rows[3].id}),
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.dump());
    EXPECT_EQ(MarkRead(a.client, form).code(), 200);
  }
  EXPECT_EQ(Unread(a.client), 0);

  // The remaining form is one text with ids separated by a comma and a blank. It removes two of
  // the four rows.
  ASSERT_EQ(Remove(a.client, std::to_string(rows[0].id) + ", " + std::to_string(rows[1].id)).code(),
            200);
  EXPECT_EQ(InboxOf(a.id).size(), 2u);

  // Empty text, an empty array and null all mean that nothing was chosen, and each route answers
  // with its own message.
  for (const json& empty : {json(""), json::array(), json(nullptr)}) {
    SCOPED_TRACE(empty.dump());
    ApiAnswer mark = MarkRead(a.client, empty);
    EXPECT_EQ(mark.code(), 500);
    EXPECT_EQ(mark.msg(), "请选择要设置为已读的消息");
    ApiAnswer remove = Remove(a.client, empty);
    EXPECT_EQ(remove.code(), 500);
    EXPECT_EQ(remove.msg(), "请选择要删除的消息");
  }
  // An id under the wrong key is treated like an empty choice; it is not taken as the row to
  // remove.
  ApiAnswer missing_key =
      a.client.PutJson("/system/annountcementSend/delCementSendById", {{"id", rows[2].id}});
  EXPECT_EQ(missing_key.msg(), "请选择要删除的消息");
  // Sends a form-style body under a JSON content type, which cannot be parsed and must be refused.
  ApiAnswer not_json = a.client.Send("PUT", "/system/annountcementSend/editAnnountCementSendById",
                                     "id=1", "application/json");
  EXPECT_EQ(not_json.code(), 500);
  // Still two rows, so none of the refused requests removed anything.
  EXPECT_EQ(InboxOf(a.id).size(), 2u);
}

TEST_F(InboxRoutes, UnreadCountFollowsReleaseRevokeAndDeletion) {
  Member a;
  SignIn(a, "inbox_count_");
  EXPECT_EQ(Unread(a.client), 0);
  // Two rows from this announcement and one from the next make the count of 3.
  int64_t twice = Deliver(UniqueName("inbox_twice_"), a.name + "," + a.name);
  int64_t once = Deliver(UniqueName("inbox_once_"), a.name);
  EXPECT_EQ(Unread(a.client), 3);

  ASSERT_EQ(
      admin_
          ->Send("PUT", "/system/annountcement/doReovkeAnnountCement?id=" + std::to_string(twice),
                 "", "")
          .code(),
      200);
  // Revoking takes back both copies at once, leaving the row of the other announcement.
  EXPECT_EQ(Unread(a.client), 1);
  ASSERT_EQ(admin_->Delete("/system/annountcement/" + std::to_string(once)).code(), 200);
  // Deleting an announcement also clears its delivered rows, so the list below is empty as well.
  EXPECT_EQ(Unread(a.client), 0);
  EXPECT_EQ(a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10").json["total"], 0);
}

TEST_F(InboxRoutes, RowsOfAMissingAnnouncementAreStillListed) {
  Member a;
  SignIn(a, "inbox_orphan_");
  // Inserted by SQL, because a delivery through the routes would always have its announcement.
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT INTO sys_annountcement_send (annt_id, user_id, read_flag) "
                         "VALUES (?, ?, '0')",
                         dal::MakeArgs(int64_t{987654321}, a.id))
                  .ok());
  ApiAnswer list = a.client.Get("/system/annountcementSend/list?pageNum=1&pageSize=10");
  ASSERT_EQ(list.json["rows"].size(), 1u) << list.body;
  EXPECT_EQ(list.json["rows"][0]["anntId"], 987654321);
  // The fields that come from the announcement fall back to empty text and null, and the row
  // itself is kept.
  EXPECT_EQ(list.json["rows"][0]["title"], "");
  EXPECT_TRUE(list.json["rows"][0]["sendTime"].is_null());
}

// A release to everyone reaches every user, disabled ones included, once each. It runs in this
// binary, whose tests run one after another and sign in fresh users, so that it cannot disturb
// the counts of another test.
TEST_F(InboxRoutes, ReleaseToAllReachesEveryUsersInboxOnce) {
  Member a;
  SignIn(a, "inbox_all_");
  int64_t disabled = CreateUser(UniqueName("inbox_all_off_"), kPassword, {}, "1");
  // Counted before the release: users added later can raise the number delivered, but it must not
  // fall below this one.
  int64_t users_before = CountRows("SELECT COUNT(*) FROM sys_user", {});
  std::string title = UniqueName("inbox_all_");
  // No userIds are sent, since the type ALL addresses everyone.
  ASSERT_EQ(admin_
                ->PostJson("/system/annountcement/addAnnountCement",
                           {{"title", title}, {"msgType", "ALL"}, {"msgCategory", "1"}})
                .code(),
            200);
  int64_t id = CountRows("SELECT COALESCE(MAX(id), 0) FROM sys_annountcement WHERE title = ?",
                         dal::MakeArgs(title));
  ASSERT_EQ(admin_->PutJson("/system/annountcement/doReleaseData", {{"id", id}}).code(), 200);

  // Counts one user's copies of this announcement. It captures id by reference and so has to
  // follow the lookup above.
  auto rows_for = [&](int64_t user_id) {
    return CountRows(
        "SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = ? AND user_id = ?",
        dal::MakeArgs(id, user_id));
  };
  EXPECT_EQ(rows_for(a.id), 1);
  EXPECT_EQ(rows_for(disabled), 1);
  EXPECT_EQ(rows_for(1), 1);
  int64_t delivered =
      CountRows("SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = ?", dal::MakeArgs(id));
  // Other test binaries may add users meanwhile, never remove any.
  EXPECT_GE(delivered, users_before);
  // Distinct receivers equal to delivered rows means that nobody got two: 10 rows for 9 users
  // would fail.
  EXPECT_EQ(
      CountRows("SELECT COUNT(DISTINCT user_id) FROM sys_annountcement_send WHERE annt_id = ?",
                dal::MakeArgs(id)),
      delivered);
  // The user was created for this test, so this release is the sole source of unread rows.
  EXPECT_EQ(Unread(a.client), 1);

  // Revoked at once: that takes its rows out of the inboxes of every other user again.
  ASSERT_EQ(
      admin_
          ->Send("PUT", "/system/annountcement/doReovkeAnnountCement?id=" + std::to_string(id), "",
                 "")
          .code(),
      200);
  EXPECT_EQ(Unread(a.client), 0);
}

TEST_F(InboxRoutes, RoutesNeedASignIn) {
  // A client that never logs in and so sends its requests without a token.
  ApiClient anonymous;
  for (const char* path :
       {"/system/annountcementSend/list", "/system/annountcementSend/getUnreadCount"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(anonymous.Get(path).code(), 401);
  }
}

}  // namespace
