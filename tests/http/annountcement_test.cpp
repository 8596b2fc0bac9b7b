// Announcements over real HTTP: creation, the list and detail, release to named users (also
// concurrently), revocation, update, removal, export and the gates. Releases here never go to
// "ALL": that would drop rows into the inboxes of users that other test binaries are counting
// (the release to everyone is tested with the inbox).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"
#include "support/workbook_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::OperLogRows;
using testing_support::UniqueName;

constexpr const char* kPassword = "annt-test-pass";

// One announcement row as the database holds it, read past the HTTP layer. The two times are
// optional because they stay null until a release or a revocation sets them.
struct StoredAnnountcement {
  int64_t id = 0;
  std::string title;
  std::string msg_content;
  std::string sender;
  std::string send_status;
  std::optional<std::string> send_time;
  std::optional<std::string> cancel_time;
  std::string create_by;
  std::string update_by;
};
// The names listed here are the same as the columns Stored selects. A new field has to be added to
// the struct, to this list and to that SELECT.
BOOST_DESCRIBE_STRUCT(StoredAnnountcement, (),
                      (id, title, msg_content, sender, send_status, send_time, cancel_time,
                       create_by, update_by))

std::optional<StoredAnnountcement> Stored(int64_t id) {
  auto row = dal::SelectOne<StoredAnnountcement>(
      *dal::GormDb(),
      "SELECT id, title, msg_content, sender, send_status, send_time, cancel_time, create_by, "
      "update_by FROM sys_annountcement WHERE id = ?",
      dal::MakeArgs(id));
  // A missing row and a failed query both come back as nullopt. That lets the removal test check
  // for absence, while tests that dereference the result directly rely on the row being there.
  if (!row.ok()) return std::nullopt;
  return *row;
}

// Counts rows rather than users: a user named twice in one announcement has two inbox rows, and
// both are counted.
int64_t InboxRows(int64_t annt_id, int64_t user_id) {
  return CountRows("SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = ? AND user_id = ?",
                   dal::MakeArgs(annt_id, user_id));
}

// The total over all users. Set beside the counts per user, it shows that nobody else was given a
// row.
int64_t InboxRows(int64_t annt_id) {
  return CountRows("SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = ?",
                   dal::MakeArgs(annt_id));
}

// The helpers work through the admin client shared by the suite and drive an announcement through
// its states, seen in send_status: "0" after creation, "1" after release, "2" after revocation.
// The tests then check the HTTP answer against the stored row, the inbox rows and the operation
// log.
class AnnountcementRoutes : public testing_support::AdminSuite {
 protected:
  // Creates an announcement through the route and gives its id.
  static int64_t Create(const std::string& title, const std::string& msg_type,
                        const std::string& user_ids = "") {
    ApiAnswer answer = admin_->PostJson("/system/annountcement/addAnnountCement",
                                        {{"title", title},
                                         {"msgContent", "<p>body of " + title + "</p>"},
                                         {"priority", "H"},
                                         {"msgCategory", "1"},
                                         {"msgType", msg_type},
                                         {"userIds", user_ids}});
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one. The helper goes on after a failure, and the lookup below then
    // decides what the caller gets.
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // The id is found by title, so callers must pass a title no other announcement has. If nothing
    // was stored, COALESCE turns the null maximum into 0, which is not the id of any announcement
    // created here.
    return CountRows("SELECT COALESCE(MAX(id), 0) FROM sys_annountcement WHERE title = ?",
                     dal::MakeArgs(title));
  }

  // Takes raw JSON instead of a number, so that tests can send one id, comma-separated text, an
  // array or a fraction through the same call.
  static ApiAnswer Release(const json& id) {
    return admin_->PutJson("/system/annountcement/doReleaseData", {{"id", id}});
  }

  // The query text must bring its own question mark. An empty string sends the request with
  // neither a query nor a body, which is how the missing id is tested.
  static ApiAnswer Revoke(const std::string& query) {
    return admin_->Send("PUT", "/system/annountcement/doReovkeAnnountCement" + query, "", "");
  }
};

TEST_F(AnnountcementRoutes, CreateStoresAnUnreleasedAnnouncementOncePerTitle) {
  std::string title = UniqueName("annt_create_");
  int64_t id = Create(title, "ALL");
  ASSERT_GT(id, 0);
  auto stored = Stored(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->send_status, "0");
  // Creating an announcement does not make its author the sender; that field is filled by the
  // release.
  EXPECT_EQ(stored->sender, "");
  EXPECT_FALSE(stored->send_time);
  EXPECT_FALSE(stored->cancel_time);
  EXPECT_EQ(stored->create_by, "admin");
  EXPECT_EQ(stored->msg_content, "<p>body of " + title + "</p>");
  // The announcement's title is part of the log title, so a unique title allows an exact count
  // even though other tests write to the same log.
  EXPECT_EQ(OperLogRows("新增通告消息[" + title + "]"), 1);

  // Only the title is the same as before; the content and the other fields are left out. The
  // refusal therefore depends on the title alone, and the row count below shows that no second row
  // was stored.
  ApiAnswer again = admin_->PostJson("/system/annountcement/addAnnountCement",
                                     {{"title", title}, {"msgType", "ALL"}});
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增通告消息的标题：" + title + " 失败，该标题已经存在！");
  EXPECT_EQ(
      CountRows("SELECT COUNT(*) FROM sys_annountcement WHERE title = ?", dal::MakeArgs(title)), 1);
}

TEST_F(AnnountcementRoutes, UnreadableBodiesAreRefused) {
  struct Case {
    const char* path;
    const char* body;
  };
  // Three ways to be unreadable: text that is not JSON, valid JSON whose id is not a number, and
  // an array that is cut off.
  const Case cases[] = {
      {"/system/annountcement/addAnnountCement", "not json"},
      {"/system/annountcement/updateAnnountCement", "{\"id\": \"abc\"}"},
      {"/system/annountcement/doReleaseData", "[1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Of the three paths only the creation route contains "add", so it gets POST and the other two
    // get PUT. A new case whose path breaks this pattern would be sent with the wrong method.
    std::string method = std::string(c.path).find("add") != std::string::npos ? "POST" : "PUT";
    ApiAnswer answer = admin_->Send(method, c.path, c.body, "application/json");
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_FALSE(answer.msg().empty());
  }
}

TEST_F(AnnountcementRoutes, ListFiltersNewestFirstAndDetailAnswersZeroRecordForUnknownIds) {
  // Both titles start with this unique prefix, and filtering by it keeps announcements from other
  // tests out of the totals.
  std::string prefix = UniqueName("annt_list_");
  int64_t first = Create(prefix + "_a", "ALL");
  int64_t second = Create(prefix + "_b", "USER", "nobody");

  ApiAnswer list = admin_->Get("/system/annountcement/list?pageNum=1&pageSize=10&title=" + prefix);
  ASSERT_EQ(list.code(), 200) << list.body;
  EXPECT_EQ(list.json["total"], 2);
  ASSERT_EQ(list.json["rows"].size(), 2u);
  // The announcement created last comes first, so the order is the reverse of creation.
  EXPECT_EQ(list.json["rows"][0]["id"], second);
  EXPECT_EQ(list.json["rows"][1]["id"], first);
  EXPECT_EQ(list.json["rows"][0]["msgType"], "USER");
  EXPECT_EQ(list.json["rows"][0]["userIds"], "nobody");
  EXPECT_TRUE(list.json["rows"][0]["sendTime"].is_null());

  // A begin without an end applies no time filter.
  ApiAnswer half = admin_->Get("/system/annountcement/list?pageNum=1&pageSize=10&title=" + prefix +
                               "&sendTimeBegin=2000-01-01");
  // Neither announcement has been released, so both send times are null and a time filter would
  // drop them. A total of 2 shows that the lone begin date was ignored.
  EXPECT_EQ(half.json["total"], 2) << half.body;
  ApiAnswer released =
      admin_->Get("/system/annountcement/list?pageNum=1&pageSize=10&sendStatus=1&title=" + prefix);
  EXPECT_EQ(released.json["total"], 0) << released.body;

  ApiAnswer detail = admin_->Get("/system/annountcement/" + std::to_string(first));
  ASSERT_EQ(detail.code(), 200) << detail.body;
  EXPECT_EQ(detail.json["data"]["title"], prefix + "_a");
  EXPECT_EQ(detail.json["data"]["sendStatus"], "0");

  // An id that is not a number is answered like an unknown one: success, with a record of zero and
  // empty values instead of an error.
  ApiAnswer unknown = admin_->Get("/system/annountcement/abc");
  EXPECT_EQ(unknown.code(), 200) << unknown.body;
  EXPECT_EQ(unknown.json["data"]["id"], 0);
  EXPECT_EQ(unknown.json["data"]["title"], "");
  EXPECT_TRUE(unknown.json["data"]["sendTime"].is_null());
}

TEST_F(AnnountcementRoutes, ReleaseReachesExactlyTheNamedUsersInboxes) {
  std::string a = UniqueName("annt_ua_"), b = UniqueName("annt_ub_"), c = UniqueName("annt_uc_");
  int64_t user_a = CreateUser(a, kPassword), user_b = CreateUser(b, kPassword),
          user_c = CreateUser(c, kPassword);
  std::string title = UniqueName("annt_named_");
  // The list holds the first user twice, once after a space, then the second user, a name nobody
  // has, and two empty pieces. Spaces are trimmed and repeats kept, so the release should write 2
  // + 1 = 3 rows, and the unknown name and the empty pieces add none.
  int64_t id = Create(title, "USER", a + ", " + a + "," + b + ",nobody-" + a + ",,");

  ApiAnswer answer = Release(id);
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "成功");
  EXPECT_EQ(InboxRows(id, user_a), 2);  // named twice
  EXPECT_EQ(InboxRows(id, user_b), 1);
  EXPECT_EQ(InboxRows(id, user_c), 0);
  EXPECT_EQ(InboxRows(id), 3);
  // All three rows must start out unread and carry the releasing admin and a creation time. A row
  // lacking one of these would bring the count below 3.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = ? AND "
                      "read_flag = '0' AND create_by = 'admin' AND create_time IS NOT NULL",
                      dal::MakeArgs(id)),
            3);
  auto stored = Stored(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->send_status, "1");
  EXPECT_EQ(stored->sender, "admin");
  EXPECT_TRUE(stored->send_time);
  EXPECT_EQ(OperLogRows("发布通告消息[" + title + "]"), 1);

  // Released already: a second release delivers nothing more.
  ASSERT_EQ(Release(id).code(), 200);
  // The repeated request is answered as a success, so only the unchanged row count shows that it
  // did nothing.
  EXPECT_EQ(InboxRows(id), 3);
}

TEST_F(AnnountcementRoutes, ReleaseReadsIdsInEveryJsonForm) {
  struct Case {
    const char* name;
    std::vector<bool> released;  // of three fresh announcements
    // Builds the id value from the three fresh ids, since these are known only once the loop has
    // created the announcements.
    std::function<json(int64_t, int64_t, int64_t)> id;
  };
  // The fraction is cut off, not rounded: for ids 41, 42 and 43 the request sends 41.9, and only
  // 41 may be released. Rounding would release 42 instead, which the second flag would catch.
  const Case cases[] = {
      {"comma text",
       {true, true, false},
       [](int64_t a, int64_t b, int64_t) {
         // In comma text the space before the second id is trimmed, and the piece that is not a
         // number is skipped without failing the request.
         return json(std::to_string(a) + ", " + std::to_string(b) + ",x");
       }},
      {"mixed array",
       {true, true, false},
       [](int64_t a, int64_t b, int64_t c) {
         // Array elements are read more strictly than comma text. A number and a plain numeric
         // string count, but the string with a leading space and the boolean are skipped, so the
         // third announcement stays unreleased.
         return json::array({a, std::to_string(b), " " + std::to_string(c), true});
       }},
      {"fraction", {true, false, false}, [](int64_t a, int64_t, int64_t) { return json(a + 0.9); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = UniqueName("annt_forms_");
    int64_t ids[3] = {Create(prefix + "1", "USER", "nobody"),
                      Create(prefix + "2", "USER", "nobody"),
                      Create(prefix + "3", "USER", "nobody")};
    ApiAnswer answer = Release(c.id(ids[0], ids[1], ids[2]));
    ASSERT_EQ(answer.code(), 200) << answer.body;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Stored(ids[i])->send_status, c.released[i] ? "1" : "0") << i;
  }

  // None of these bodies yields an id, and all get the same message as an empty selection. A
  // boolean is not read as 1, and an object holding an id is not looked into.
  for (const char* body : {"{\"id\": \"\"}", "{\"id\": []}", "{}", "{\"id\": null}",
                           "{\"id\": true}", "{\"id\": {\"id\": 1}}"}) {
    SCOPED_TRACE(body);
    ApiAnswer answer =
        admin_->Send("PUT", "/system/annountcement/doReleaseData", body, "application/json");
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), "请选择要发布的通告消息");
  }
}

TEST_F(AnnountcementRoutes, ReleaseNamingAMissingIdReleasesNothing) {
  // The type is "ALL", yet no inbox should get a row, because the whole release is expected to
  // fail. If it went through, it would reach every user.
  int64_t id = Create(UniqueName("annt_missing_"), "ALL");
  // The existing id comes first, so the missing one is met after a valid one. The release must be
  // all or nothing: the valid announcement keeps status "0" and delivers no rows.
  ApiAnswer answer = Release(json::array({id, id + 1000000}));
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg(), "record not found");
  EXPECT_EQ(Stored(id)->send_status, "0");
  EXPECT_EQ(InboxRows(id), 0);
}

TEST_F(AnnountcementRoutes, ConcurrentReleasesDeliverOnce) {
  std::string first_name = UniqueName("annt_race_a_"), second_name = UniqueName("annt_race_b_");
  int64_t first = CreateUser(first_name, kPassword), second = CreateUser(second_name, kPassword);
  constexpr int kRounds = 4;
  constexpr int kClients = 8;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The two announcements share their first user, so each round has clients competing both for
    // the same announcement and for the same inbox.
    int64_t one = Create(UniqueName("annt_race_one_"), "USER", first_name);
    int64_t both = Create(UniqueName("annt_race_both_"), "USER", first_name + "," + second_name);
    std::vector<std::thread> threads;
    // Sized before any thread starts, so each thread writes to its own element and the vector
    // never reallocates. The index is captured by value because the loop variable changes while
    // the threads run.
    std::vector<int> codes(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&, i] {
        // Each thread has a client of its own and borrows only the admin's token, so the requests
        // really overlap instead of sharing one connection.
        ApiClient client;
        client.SetToken(admin_->token());
        // Half name the two in one order, half in the other.
        json ids = i % 2 ? json::array({one, both}) : json::array({both, one});
        codes[i] = client.PutJson("/system/annountcement/doReleaseData", {{"id", ids}}).code();
      });
    }
    // The threads hold references to this round's locals, so all must be joined before the codes
    // are read or the round ends.
    for (auto& thread : threads) thread.join();
    // Clients that find the work already done must still get 200. The opposite id orders matter
    // here: if rows were locked in request order, two releases could deadlock, and the error would
    // show as another code.
    for (int code : codes) EXPECT_EQ(code, 200);
    // Eight clients naming two announcements make 16 release attempts per round, but only 1 + 2 =
    // 3 inbox rows may result.
    EXPECT_EQ(InboxRows(one, first), 1);
    EXPECT_EQ(InboxRows(one), 1);
    EXPECT_EQ(InboxRows(both, first), 1);
    EXPECT_EQ(InboxRows(both, second), 1);
    EXPECT_EQ(InboxRows(both), 2);
  }
}

TEST_F(AnnountcementRoutes, RevokeRemovesEveryInboxRowAndIsFinal) {
  std::string name = UniqueName("annt_rv_");
  int64_t user = CreateUser(name, kPassword);
  std::string title = UniqueName("annt_revoke_");
  int64_t id = Create(title, "USER", name + "," + name);
  ASSERT_EQ(Release(id).code(), 200);
  // Naming the user twice gave two inbox rows, and LIMIT 1 marks just one as read. The revocation
  // then has to remove a read and an unread row alike.
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("UPDATE sys_annountcement_send SET read_flag = '1' WHERE annt_id = ? "
                         "LIMIT 1",
                         dal::MakeArgs(id))
                  .ok());

  ApiAnswer revoked = Revoke("?id=" + std::to_string(id));
  ASSERT_EQ(revoked.code(), 200) << revoked.body;
  auto stored = Stored(id);
  EXPECT_EQ(stored->send_status, "2");
  EXPECT_TRUE(stored->cancel_time);
  EXPECT_EQ(stored->update_by, "admin");
  EXPECT_EQ(InboxRows(id, user), 0);
  EXPECT_EQ(OperLogRows("撤销通告消息[" + title + "]"), 1);

  // Again: still answered, still revoked; a release cannot bring it back.
  EXPECT_EQ(Revoke("?id=" + std::to_string(id)).code(), 200);
  // Releasing a revoked announcement is answered with 200 but has no effect, so the status and the
  // inbox have to be checked as well as the code.
  EXPECT_EQ(Release(id).code(), 200);
  EXPECT_EQ(Stored(id)->send_status, "2");
  EXPECT_EQ(InboxRows(id), 0);

  // The id may also come as a JSON body.
  int64_t other = Create(UniqueName("annt_revoke_json_"), "ALL");
  ApiAnswer by_body =
      admin_->PutJson("/system/annountcement/doReovkeAnnountCement", {{"id", other}});
  EXPECT_EQ(by_body.code(), 200) << by_body.body;
  EXPECT_EQ(Stored(other)->send_status, "2");
}

TEST_F(AnnountcementRoutes, RevokeRefusesMissingAndUnknownIds) {
  ApiAnswer unknown = Revoke("?id=999999999");
  EXPECT_EQ(unknown.code(), 500);
  EXPECT_EQ(unknown.msg(), "通告消息不存在");
  for (const char* query : {"", "?id=0", "?id=abc"}) {
    SCOPED_TRACE(query);
    ApiAnswer answer = Revoke(query);
    EXPECT_EQ(answer.code(), 500);
    // The wording is left open for these ids; the answer only has to carry some message other than
    // the success text.
    EXPECT_NE(answer.msg(), "成功");
    EXPECT_FALSE(answer.msg().empty());
  }
}

TEST_F(AnnountcementRoutes, UpdateChangesTextsButNotStatusOrInbox) {
  std::string name = UniqueName("annt_up_");
  int64_t user = CreateUser(name, kPassword);
  int64_t id = Create(UniqueName("annt_update_"), "USER", name);
  // Released first, so that there is a status, a send time and an inbox row which the update could
  // wrongly reset.
  ASSERT_EQ(Release(id).code(), 200);
  std::string title = UniqueName("annt_updated_");
  ApiAnswer answer =
      admin_->PutJson("/system/annountcement/updateAnnountCement", {{"id", id},
                                                                    {"title", title},
                                                                    {"msgContent", "changed"},
                                                                    {"priority", "L"},
                                                                    {"msgCategory", "2"},
                                                                    {"msgType", "USER"},
                                                                    {"userIds", name}});
  ASSERT_EQ(answer.code(), 200) << answer.body;
  auto stored = Stored(id);
  EXPECT_EQ(stored->title, title);
  EXPECT_EQ(stored->msg_content, "changed");
  // The request carries no sender, and the update stores that as empty, replacing the name the
  // release had written. The send status and send time are not taken from the request and stay.
  EXPECT_EQ(stored->sender, "");
  EXPECT_EQ(stored->send_status, "1");
  EXPECT_TRUE(stored->send_time);
  EXPECT_EQ(stored->update_by, "admin");
  EXPECT_EQ(InboxRows(id, user), 1);
  EXPECT_EQ(OperLogRows("修改通告消息[" + title + "]"), 1);
}

TEST_F(AnnountcementRoutes, RemoveDeletesAnnouncementsWithTheirInboxRows) {
  std::string prefix = UniqueName("annt_rm_");
  std::string name = UniqueName("annt_rm_user_");
  CreateUser(name, kPassword);
  int64_t released = Create(prefix + "a", "USER", name);
  int64_t unreleased = Create(prefix + "b", "ALL");
  ASSERT_EQ(Release(released).code(), 200);
  ASSERT_GT(InboxRows(released), 0);

  // The first id is valid and the second piece is not a number. The request must fail before
  // anything is deleted, so the released announcement has to be there afterwards.
  ApiAnswer bad = admin_->Delete("/system/annountcement/" + std::to_string(released) + ",x");
  EXPECT_EQ(bad.code(), 500);
  EXPECT_NE(bad.msg().find("x转换失败："), std::string::npos) << bad.msg();
  EXPECT_TRUE(Stored(released));

  ApiAnswer removed = admin_->Delete("/system/annountcement/" + std::to_string(released) + "," +
                                     std::to_string(unreleased));
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_FALSE(Stored(released));
  EXPECT_FALSE(Stored(unreleased));
  EXPECT_EQ(InboxRows(released), 0);
  // One request writes one log entry, whose title joins the titles of all removed announcements
  // with a comma and a space.
  EXPECT_EQ(OperLogRows("删除通告消息[" + prefix + "a, " + prefix + "b]"), 1);

  // Deleting an id that does not exist counts as success, unlike revoking one.
  EXPECT_EQ(admin_->Delete("/system/annountcement/999999999").code(), 200);
}

TEST_F(AnnountcementRoutes, ExportWithAllHoldsEveryMatchingRow) {
  std::string prefix = UniqueName("annt_export_");
  int64_t ids[3] = {Create(prefix + "1", "ALL"), Create(prefix + "2", "USER", "x"),
                    Create(prefix + "3", "ALL")};
  ASSERT_EQ(Release(ids[1]).code(), 200);

  auto rows_of = [&](const httplib::Params& form) -> excel::Rows {
    ApiAnswer answer = admin_->PostForm("/system/annountcement/export", form);
    EXPECT_EQ(answer.status, 200);
    // A successful export is the bare workbook, which does not parse as JSON. A JSON body here
    // would mean that the route answered with an error message.
    EXPECT_TRUE(answer.json.is_null()) << answer.body;
    // The process id keeps test binaries running at the same time from writing to the same file.
    std::string path = std::filesystem::temp_directory_path() /
                       ("annt_export_" + std::to_string(::getpid()) + ".xlsx");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the workbook is opened.
    std::ofstream(path, std::ios::binary) << answer.body;
    auto book = excel::Workbook::Open(path);
    // Removed before the result is checked, so that a workbook that fails to open leaves no file
    // behind either.
    std::filesystem::remove(path);
    if (!book.ok()) {
      ADD_FAILURE() << book.error();
      return {};
    }
    auto rows = book->ReadRows(0);
    return rows.ok() ? *rows : excel::Rows{};
  };

  excel::Rows all =
      rows_of({{"title", prefix}, {"selections", "all"}, {"pageNum", "1"}, {"pageSize", "1"}});
  // The header plus three announcements. The page size of 1 would allow only one, so this shows
  // that "all" overrides paging.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], (excel::Row{"公告标题", "消息内容", "消息类型", "发布人", "优先级", "通告对象",
                                "发布状态", "发布时间", "撤销时间", "发布指定的用户"}));
  // Newest first: the released one is the middle row.
  EXPECT_EQ(excel::CellAt(all[2], 0), prefix + "2");
  EXPECT_EQ(excel::CellAt(all[2], 2), "通知公告");
  EXPECT_EQ(excel::CellAt(all[2], 3), "admin");
  EXPECT_EQ(excel::CellAt(all[2], 4), "高");
  EXPECT_EQ(excel::CellAt(all[2], 5), "指定用户");
  EXPECT_EQ(excel::CellAt(all[2], 6), "已发布");
  // A time written as "2024-01-31 08:05:09" has 19 characters: 10 for the date, a space and 8 for
  // the time.
  EXPECT_EQ(excel::CellAt(all[2], 7).size(), 19u);
  EXPECT_EQ(excel::CellAt(all[3], 6), "未发布");
  EXPECT_EQ(excel::CellAt(all[3], 5), "全体用户");

  excel::Rows page = rows_of({{"title", prefix}, {"pageNum", "1"}, {"pageSize", "1"}});
  // Without selections the paging applies: the header and one announcement.
  EXPECT_EQ(page.size(), 2u);
  excel::Rows picked = rows_of(
      {{"title", prefix}, {"selections", std::to_string(ids[0]) + "," + std::to_string(ids[2])}});
  ASSERT_EQ(picked.size(), 3u);
  // The selection names the oldest announcement first, yet the newest leads the sheet, so the
  // order does not follow the selection.
  EXPECT_EQ(excel::CellAt(picked[1], 0), prefix + "3");
}

// A revoked announcement fills every cell, so a cell under another column's header shows.
TEST_F(AnnountcementRoutes, ExportRowHoldsEveryCellUnderItsHeader) {
  std::string title = UniqueName("annt_cells_");
  int64_t id = Create(title, "USER", "x");
  // The release fills the send time and the sender, and the revocation then adds the cancel time.
  // Both steps are needed, in this order, to leave no cell empty.
  ASSERT_EQ(Release(id).code(), 200);
  ASSERT_EQ(Revoke("?id=" + std::to_string(id)).code(), 200);

  ApiAnswer answer = admin_->PostForm("/system/annountcement/export",
                                      {{"title", title}, {"pageNum", "1"}, {"pageSize", "10"}});
  ASSERT_EQ(answer.status, 200);
  excel::Rows rows = testing_support::ReadWorkbookBytes(answer.body);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), 10u);
  const std::regex time(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(rows[1][7], time)) << rows[1][7];
  EXPECT_TRUE(std::regex_match(rows[1][8], time)) << rows[1][8];
  // The two times cannot be known beforehand. Once their form has been checked they are replaced
  // by a fixed word, so that the whole row can be compared at once and a shifted cell shows.
  rows[1][7] = rows[1][8] = "time";
  EXPECT_EQ(rows[1], (excel::Row{title, "<p>body of " + title + "</p>", "通知公告", "admin", "高",
                                 "指定用户", "已撤销", "time", "time", "x"}));
}

TEST_F(AnnountcementRoutes, GatesRefuseUsersWithoutThePermission) {
  int64_t lister =
      CreateRole(UniqueName("annt_role_"), {MenuIdByPerms("system:annountcement:list")});
  ApiClient user;
  ASSERT_FALSE(testing_support::SignInNewUser(user, "annt_nogate_", kPassword, {lister}).empty());

  // The permitted route must work first. It shows that the user is signed in, so the refusals
  // below come from the missing permissions.
  EXPECT_EQ(user.Get("/system/annountcement/list?pageNum=1&pageSize=1").code(), 200);
  const std::vector<testing_support::RouteCall> refused = {
      {"POST", "/system/annountcement/addAnnountCement"},
      {"PUT", "/system/annountcement/updateAnnountCement"},
      {"DELETE", "/system/annountcement/1"},
      {"POST", "/system/annountcement/export"},
      {"PUT", "/system/annountcement/doReleaseData"},
      {"PUT", "/system/annountcement/doReovkeAnnountCement"},
  };
  testing_support::ExpectRoutesRefused(user, refused);
}

}  // namespace
