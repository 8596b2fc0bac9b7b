// Contract create (also as a copy) and update over real HTTP: what is stored, the refusals, the
// attachments that travel with the form, and the linked records following a changed number,
// which only the stored number decides.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/model/files/contract.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::CountRows;
using testing_support::InsertLinkedRows;
using testing_support::LinkedRows;
using testing_support::OperLogRows;
using testing_support::UniqueName;

// Read from the test configuration on each call, so the tests follow whatever folder is set there.
// The stored paths begin with /upFiles/ instead, so a test joins just the part after that prefix
// to this folder.
fs::path UpFiles() { return testing_support::TestEnv::Get().config().zdsoft.up_files_path; }

// COALESCE turns the NULL that MAX gives for no rows into 0, so 0 means "not stored" and the
// refusal tests compare with it. Should several rows match, the newest id wins.
int64_t IdOf(const std::string& htbh) {
  return CountRows("SELECT COALESCE(MAX(id), 0) FROM contract WHERE htbh = ?", dal::MakeArgs(htbh));
}

// A failed lookup is recorded and a default Contract comes back, because a fatal ASSERT may not be
// used in a function that returns a value. The caller goes on and compares against empty fields.
model::Contract Stored(int64_t id) {
  auto row = dal::FindByKey<model::Contract>(*dal::GormDb(), id);
  EXPECT_TRUE(row.ok()) << row.error();
  return row.ok() ? *row : model::Contract{};
}

// Ordering by id makes the list comparable as a whole, so a test sees missing, extra and misplaced
// rows in one check. A NULL path becomes an empty string instead of being dropped.
std::vector<std::string> AttachmentPaths(int64_t contract_id) {
  auto rows = dal::GormDb()->Query(
      "SELECT file_path FROM contract_attachments WHERE contract_id = ? ORDER BY id",
      dal::MakeArgs(contract_id));
  EXPECT_TRUE(rows.ok()) << rows.error();
  std::vector<std::string> paths;
  if (rows.ok())
    for (const auto& row : rows->rows) paths.push_back(row[0].value_or(""));
  return paths;
}

// A small body that the create route accepts; tests overwrite or add keys. UpdateRefusals relies
// on the default name "writes" to see that a contract was left alone, so change both together.
json Body(const std::string& htbh, const std::string& htmc = "writes") {
  return {{"htbh", htbh}, {"htmc", htmc}, {"htzt", "执行中"}, {"sfklx", "收款"}, {"htje", "100"}};
}

class ContractWrites : public testing_support::AdminSuite {
 protected:
  static ApiAnswer Create(const json& body) {
    return admin().PostJson("/files/contract/addContract", body);
  }
  static ApiAnswer Update(const json& body) {
    return admin().PostJson("/files/contract/updateContract", body);
  }
  // Creates through the route and gives the new id.
  static int64_t Created(const json& body) {
    // The check here is not fatal: after a refused create the lookup still runs and gives 0 if the
    // number is not stored. That is why callers that depend on the row assert an id above 0.
    ApiAnswer answer = Create(body);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return IdOf(body["htbh"]);
  }
  // Posts the bodies at the same time: concurrent writes of one new number all pass the read
  // check, and the unique key must let exactly one win while the others get `refusal`, not the
  // database's text.
  static void ExpectOneWinner(const std::string& path, const std::vector<json>& bodies,
                              const std::string& refusal) {
    // Sized before the first thread starts, so the vector does not reallocate and every thread
    // writes its own element without a lock.
    std::vector<ApiAnswer> answers(bodies.size());
    std::vector<std::thread> writers;
    for (size_t i = 0; i < bodies.size(); ++i) {
      // The index is captured by value because the loop changes it while threads are running. The
      // rest is captured by reference, which holds because the threads are joined before this
      // function returns.
      writers.emplace_back([&, i] {
        // Each thread has its own client and borrows the admin's token, so the requests neither
        // share a client nor wait for a login.
        testing_support::ApiClient client;
        client.SetToken(admin().token());
        answers[i] = client.PostJson(path, bodies[i]);
      });
    }
    // The answers may be read only after all threads are done. Destroying a thread that is still
    // joinable would also end the whole process.
    for (auto& writer : writers) writer.join();
    int won = 0;
    for (const ApiAnswer& answer : answers) {
      if (answer.code() == 200) {
        ++won;
      } else {
        EXPECT_EQ(answer.msg(), refusal);
      }
    }
    // With eight bodies the result must be one 200 and seven refusals. Counting also catches the
    // case where nobody wins, which the message check alone would let through.
    EXPECT_EQ(won, 1);
  }
  // Uploads a file without tying it to a contract yet. The returned url goes into "fileList"
  // later, and it also serves as a path relative to the working directory. Without a "url" field
  // the result is empty.
  static std::string UploadedUrl(const std::string& name, const std::string& content) {
    ApiAnswer answer = admin().PostFile("/files/contract/uploadAttachment", "file", name, content,
                                        "application/octet-stream");
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return answer.json.value("url", std::string());
  }
};

TEST_F(ContractWrites, CreateStoresEveryFieldButTheIdAndLogsIt) {
  // Contract 57 exists, so a create that used the body's id could not succeed. Other test
  // binaries create contracts too, so the row may be one of theirs: it must stay as it was.
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT IGNORE INTO contract (id, htbh) VALUES (57, ?)",
                         dal::MakeArgs(std::string("fixed-id-57")))
                  .ok());
  // INSERT IGNORE leaves an existing row 57 as it is, so its number may differ from the one
  // offered above. It is read back here and compared after the create.
  const std::string number_57 = Stored(57).htbh;
  // An empty number would mean that the lookup failed, and two failed lookups would then look like
  // an unchanged row.
  ASSERT_FALSE(number_57.empty());
  std::string htbh = UniqueName("CW");
  json body = Body(htbh, "完整合同");
  // Replaces the amount "100" from Body and adds keys of different kinds: text, a boolean, an
  // empty date and a null date. "oldHtbh" belongs to updates and must not disturb a create.
  body.update({{"id", 57},
               {"htje", "0.10"},
               {"money_type", "美元"},
               {"htqdrq", "2025-03-07"},
               {"start_date", ""},
               {"end_date", nullptr},
               {"htjf_fzr", "甲负责人"},
               {"htsfgd", true},
               {"lrr", "录入者"},
               {"htlrrq", "2025-03-01"},
               {"zdy6", "自定义六"},
               {"oldHtbh", "ignored"}});
  ApiAnswer answer = Create(body);
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "成功");
  int64_t id = IdOf(htbh);
  ASSERT_GT(id, 0);
  EXPECT_NE(id, 57);
  model::Contract stored = Stored(id);
  EXPECT_EQ(stored.htmc, "完整合同");
  // Sent as "0.10", read as "0.1": the text form drops trailing zeros, so compare with the short
  // form.
  EXPECT_EQ(stored.htje.ToString(), "0.1");
  EXPECT_EQ(stored.money_type, "美元");
  EXPECT_EQ(stored.htqdrq.FormatDate(), "2025-03-07");
  // An empty string and a JSON null both have to end up as the zero date rather than as an error.
  EXPECT_TRUE(stored.start_date.IsZero());
  EXPECT_TRUE(stored.end_date.IsZero());
  EXPECT_EQ(stored.htjf_fzr, "甲负责人");
  EXPECT_TRUE(stored.htsfgd);
  EXPECT_EQ(stored.lrr, "录入者");
  EXPECT_EQ(stored.zdy6, "自定义六");
  EXPECT_EQ(Stored(57).htbh, number_57);
  // The log title joins number and name with an underscore. The second argument is 1 for a create
  // here and 2 in the update tests.
  EXPECT_EQ(OperLogRows("新增合同资料[" + htbh + "_完整合同]", 1), 1);
}

TEST_F(ContractWrites, MoneyRoundTripsExactly) {
  std::string prefix = UniqueName("CM");
  json a = Body(prefix + "-a");
  a["htje"] = "0.10";
  json b = Body(prefix + "-b");
  // As binary doubles 0.1 + 0.2 gives 0.30000000000000004, so the sum of exactly 0.30 below shows
  // that text and number input both reach the column as decimals.
  b["htje"] = 0.20;  // a JSON number
  json c = Body(prefix + "-c");
  c["htje"] = 1200.50;
  for (const json& body : {a, b, c}) ASSERT_GT(Created(body), 0);
  auto sum = dal::GormDb()->Query("SELECT SUM(htje) FROM contract WHERE htbh IN (?, ?)",
                                  dal::MakeArgs(prefix + "-a", prefix + "-b"));
  ASSERT_TRUE(sum.ok()) << sum.error();
  // SUM keeps the two decimals of the column, hence "0.30" here while the list shows "0.1" and
  // "0.2" without trailing zeros.
  EXPECT_EQ(sum->rows[0][0].value_or(""), "0.30");

  // The shared prefix is the search word, so the page holds just these three contracts, in the
  // order they were created.
  ApiAnswer list = admin().Get("/files/contract/list?pageNum=1&pageSize=10&keyword=" + prefix);
  ASSERT_EQ(list.code(), 200) << list.body;
  // Fatal on purpose, since the checks below index into the first three rows.
  ASSERT_EQ(list.json["rows"].size(), 3u);
  // The amounts come back as JSON strings, also for the two contracts that were sent a JSON
  // number.
  EXPECT_EQ(list.json["rows"][0]["htje"], "0.1");
  EXPECT_EQ(list.json["rows"][1]["htje"], "0.2");
  EXPECT_EQ(list.json["rows"][2]["htje"], "1200.5");
}

TEST_F(ContractWrites, CreateRefusals) {
  std::string htbh = UniqueName("CR");
  ASSERT_GT(Created(Body(htbh)), 0);
  ApiAnswer again = Create(Body(htbh));
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增合同失败！该合同编号：" + htbh + " 已经存在！");

  // Numbers are compared byte for byte: a trailing blank or another case is another number.
  for (const std::string& other : {htbh + " ", "cr" + htbh.substr(2)}) {
    SCOPED_TRACE(other);
    // Created demands a 200 answer, so a comparison that ignored case or trailing blanks would
    // fail here with the duplicate refusal.
    EXPECT_GT(Created(Body(other)), 0);
  }

  struct Case {
    // Raw text rather than a json value, because one of the cases is not JSON at all.
    std::string body;
    // Text that the refusal must contain. Empty accepts any message, since searching for an empty
    // string finds it at position 0.
    std::string msg_part;
  };
  const Case cases[] = {
      {R"({"htbh": "CRX1", "htje": "abc"})", "htje"},
      {R"({"htbh": "CRX2", "htsfgd": "yes"})", "htsfgd"},
      {R"({"htbh": "CRX3", "htqdrq": "2025/03/07"})", ""},
      {"not json", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ApiAnswer answer =
        admin().Send("POST", "/files/contract/addContract", c.body, "application/json");
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_NE(answer.msg().find(c.msg_part), std::string::npos) << answer.msg();
  }
  // The three parseable bodies carry numbers starting with CRX, so one query shows that none of
  // them left a row behind.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM contract WHERE htbh LIKE 'CRX%'", {}), 0);
}

TEST_F(ContractWrites, RacingCreatesOfOneNumberGetTheDuplicateAnswer) {
  std::string htbh = UniqueName("CRACE");
  ExpectOneWinner("/files/contract/addContract", std::vector<json>(8, Body(htbh)),
                  "新增合同失败！该合同编号：" + htbh + " 已经存在！");
  // Counts the rows themselves, because a second stored row would not show in the answers if its
  // writer had been told of a duplicate.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM contract WHERE htbh = ?", dal::MakeArgs(htbh)), 1);
}

TEST_F(ContractWrites, CreateMovesListedUploadsAndRecordsCopiedAttachments) {
  std::string url = UploadedUrl("scan.pdf", "scan content");
  // Takes what follows the last slash: for "tempPic/ab.pdf" the slash is at 7, and the text from 8
  // on is "ab.pdf". The stored path must keep this name.
  std::string name = url.substr(url.rfind('/') + 1);
  std::string shared = UniqueName("shared_") + ".pdf";
  // An ofstream does not create missing folders, so without this the file below would silently not
  // be written.
  fs::create_directories(UpFiles() / "Contract");
  std::ofstream(UpFiles() / "Contract" / shared) << "source file";

  json body = Body(UniqueName("CF"));
  // One real upload followed by a file that does not exist, a parent folder and a name with a
  // backslash. The last three must be skipped without failing the create.
  body["fileList"] = json::array({{{"url", url}},
                                  {{"url", "tempPic/no-such-upload.pdf"}},
                                  {{"url", "tempPic/.."}},
                                  {{"url", "tempPic/a\\b.pdf"}}});
  // Only the first path names a file directly in the Contract folder. The empty one, the one
  // climbing out with ".." and the one in a subfolder must leave no row.
  body["existingAttachments"] = json::array(
      {"/upFiles/Contract/" + shared, "", "/upFiles/../" + shared, "/upFiles/Contract/x/y.pdf"});
  int64_t id = Created(body);
  ASSERT_GT(id, 0);
  // The order is fixed too: moved uploads are recorded before the copied attachments.
  EXPECT_EQ(AttachmentPaths(id),
            (std::vector<std::string>{"/upFiles/Contract/" + name, "/upFiles/Contract/" + shared}));
  // The upload must be moved, not copied, so nothing may remain under its temporary name.
  EXPECT_FALSE(fs::exists(fs::path(url)));
  std::ifstream moved(UpFiles() / "Contract" / name);
  std::string content((std::istreambuf_iterator<char>(moved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "scan content");
}

TEST_F(ContractWrites, UpdateMovesListedUploadsAndIgnoresExistingAttachments) {
  std::string htbh = UniqueName("CUF");
  int64_t id = Created(Body(htbh));
  std::string url = UploadedUrl("later.docx", "later");
  json update = Body(htbh);
  // The copied path is well formed, so its absence below comes from the update route ignoring the
  // key and not from a rejected path.
  update.update({{"id", id},
                 {"fileList", json::array({{{"url", url}}})},
                 {"existingAttachments", json::array({"/upFiles/Contract/elsewhere.pdf"})}});
  ApiAnswer answer = Update(update);
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(AttachmentPaths(id),
            (std::vector<std::string>{"/upFiles/Contract/" + url.substr(url.rfind('/') + 1)}));
}

// A folder that cannot be made fails the write before anything is stored.
TEST_F(ContractWrites, UnmakeableAttachmentFolderStoresNothing) {
  // Contract and upload are made while the folder is still usable, so that the two writes below
  // can fail for one reason only.
  std::string htbh = UniqueName("CB");
  int64_t existing = Created(Body(htbh, "before"));
  std::string url = UploadedUrl("blocked.pdf", "x");

  fs::path folder = UpFiles() / "Contract";
  fs::path parked = UpFiles() / "Contract.parked";
  // This form of rename throws if its source is missing, so the Contract folder has to exist by
  // this point.
  fs::rename(folder, parked);
  // A plain file holding the name makes creating the directory fail. The temporary stream closes
  // at the end of the statement, before the requests are sent.
  std::ofstream(folder) << "a file where the folder belongs";
  json create = Body(UniqueName("CB"));
  create["fileList"] = json::array({{{"url", url}}});
  ApiAnswer created = Create(create);
  json update = Body(htbh, "after");
  update["id"] = existing;
  update["fileList"] = json::array({{{"url", url}}});
  ApiAnswer updated = Update(update);
  // The folder is put back before anything is checked, so later tests find it with its files
  // whatever the outcome here.
  fs::remove(folder);
  fs::rename(parked, folder);

  for (const ApiAnswer& answer : {created, updated}) {
    EXPECT_EQ(answer.code(), 500) << answer.body;
    // Searching backwards from position 0 means "starts with". What follows the prefix is left
    // open, as it may vary with the system.
    EXPECT_EQ(answer.msg().rfind("创建Contract目录失败: ", 0), 0u) << answer.msg();
  }
  EXPECT_EQ(IdOf(create["htbh"]), 0);
  EXPECT_EQ(Stored(existing).htmc, "before");
}

TEST_F(ContractWrites, UpdateWritesEveryColumnAsSent) {
  std::string htbh = UniqueName("CU");
  json body = Body(htbh, "first");
  body.update({{"htsfgd", true}, {"htqdrq", "2025-01-02"}, {"remarks", "note"}, {"lrr", "a"}});
  int64_t id = Created(body);

  // Leaves out htsfgd, htqdrq, remarks and lrr, which were filled by the create. An update
  // replaces the whole record, so the missing keys must come back as false, zero date and empty
  // text.
  json update = {{"id", id}, {"htbh", htbh}, {"htmc", "second"}, {"htje", "12.345"}};
  ApiAnswer answer = Update(update);
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "修改成功");
  model::Contract stored = Stored(id);
  EXPECT_EQ(stored.htmc, "second");
  EXPECT_EQ(stored.htje.ToString(), "12.35");  // the column keeps two decimals
  EXPECT_FALSE(stored.htsfgd);
  EXPECT_TRUE(stored.htqdrq.IsZero());
  EXPECT_EQ(stored.remarks, "");
  EXPECT_EQ(stored.lrr, "");
  // The title carries the name from the update, "second", and not the one stored before.
  EXPECT_EQ(OperLogRows("修改合同资料[" + htbh + "_second]", 2), 1);
}

TEST_F(ContractWrites, UpdateRefusals) {
  std::string mine = UniqueName("CUR"), theirs = UniqueName("CUR");
  int64_t id = Created(Body(mine));
  Created(Body(theirs));

  // Number and name both change in this request, so the name check at the end also shows whether
  // part of a refused update got through.
  json taken = Body(theirs, "taken");
  taken["id"] = id;
  ApiAnswer refused = Update(taken);
  EXPECT_EQ(refused.code(), 500);
  EXPECT_EQ(refused.msg(), "合同编号 " + theirs + " 已被其他记录使用");

  json missing = Body(UniqueName("CUR"), "ghost");
  // An id that no contract has, and larger than 32 bits can hold, so it also has to pass through
  // as a 64-bit value.
  missing["id"] = 999999999999;
  ApiAnswer ghost = Update(missing);
  EXPECT_EQ(ghost.code(), 500);
  EXPECT_EQ(ghost.msg(), "合同不存在");
  // An update of an unknown id must neither create the contract nor write a log entry.
  EXPECT_EQ(IdOf(missing["htbh"]), 0);
  EXPECT_EQ(OperLogRows("修改合同资料[" + missing["htbh"].get<std::string>() + "_ghost]", 2), 0);

  ApiAnswer unbound =
      admin().Send("POST", "/files/contract/updateContract", R"({"id": "x"})", "application/json");
  EXPECT_EQ(unbound.code(), 500) << unbound.body;
  // Still the default name from Body, so the refused rename to "taken" changed nothing.
  EXPECT_EQ(Stored(id).htmc, "writes");
}

TEST_F(ContractWrites, LinkedRowsFollowTheStoredNumberWhateverOldHtbhSays) {
  struct Case {
    std::string label;
    bool send_old;
    bool old_is_other;  // "oldHtbh" names another contract
  };
  const Case cases[] = {
      {"right oldHtbh", true, false},
      {"no oldHtbh", false, false},
      {"another contract's number as oldHtbh", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh numbers for every case, so rows moved in one round cannot satisfy the checks of the
    // next.
    std::string from = UniqueName("CL-A"), to = UniqueName("CL-B"), other = UniqueName("CL-C");
    int64_t id = Created(Body(from));
    Created(Body(other));
    InsertLinkedRows(from);
    InsertLinkedRows(other);

    json update = Body(to);
    update["id"] = id;
    // In the third case the contract goes from A to B while the body claims C. Expected are 11111
    // for B, 00000 for A and 11111 for C, so the claim has no effect.
    if (c.send_old) update["oldHtbh"] = c.old_is_other ? other : from;
    ApiAnswer answer = Update(update);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(LinkedRows(to), "11111");
    EXPECT_EQ(LinkedRows(from), "00000");
    EXPECT_EQ(LinkedRows(other), "11111");
  }

  // Keeping the number moves nothing, whatever "oldHtbh" names.
  std::string kept = UniqueName("CL-K"), bystander = UniqueName("CL-D");
  int64_t id = Created(Body(kept));
  // Linked rows are given to the bystander alone. Had the update trusted "oldHtbh", they would
  // have moved to the kept number, and both checks below would fail.
  InsertLinkedRows(bystander);
  json same = Body(kept, "renamed only");
  same.update({{"id", id}, {"oldHtbh", bystander}});
  ASSERT_EQ(Update(same).code(), 200);
  EXPECT_EQ(LinkedRows(bystander), "11111");
  EXPECT_EQ(LinkedRows(kept), "00000");
}

TEST_F(ContractWrites, RacingUpdatesToOneNumberGetTheDuplicateAnswer) {
  std::string target = UniqueName("CUX");
  std::vector<json> bodies;
  for (int i = 0; i < 6; ++i) {
    json body = Body(target);
    // The contracts are created one after another with numbers of their own. Just the six updates
    // race, all for a number that nobody holds yet.
    body["id"] = Created(Body(UniqueName("CUX")));
    bodies.push_back(body);
  }
  ExpectOneWinner("/files/contract/updateContract", bodies,
                  "合同编号 " + target + " 已被其他记录使用");
}

TEST_F(ContractWrites, WritesNeedTheirPermissions) {
  std::string name = UniqueName("cw_user");
  testing_support::CreateUser(name, "contract-writes-pass");
  testing_support::ApiClient user;
  // The login has to work, so that the 601 below is about permissions and not about a missing
  // session.
  ASSERT_FALSE(user.Login(name, "contract-writes-pass").empty());
  for (const char* path : {"/files/contract/addContract", "/files/contract/updateContract"}) {
    SCOPED_TRACE(path);
    // The body has no id, which an update needs, yet the answer must be 601 on both routes: the
    // permission is decided first.
    EXPECT_EQ(user.PostJson(path, Body(UniqueName("CP"))).code(), 601);
  }
}

}  // namespace
