// The batch update of one field and the delete of contracts over real HTTP: each field's rule,
// the editor stamp, the log titles, and the delete's cascade into the linked records, the
// attachment rows and their files (never a file that another row still names or one outside the
// attachment folder).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/model/files/contract.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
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

// Drives the endpoints as a logged-in admin and judges them by what they leave behind rather than
// by the answer alone. Tests put contracts, attachment rows and files in place directly, send one
// request, then read the database, the operation log and the disk again. The update suite works
// mainly from a table of cases, and the delete suite follows contracts and their files through
// removal. Unique numbers and file names keep each test's rows apart from others in the shared
// database and folder, so exact counts can be expected.
fs::path UpFiles() { return testing_support::TestEnv::Get().config().zdsoft.up_files_path; }

// One column of one contract as MariaDB prints it; nullopt for NULL or no row.
std::optional<std::string> Column(int64_t id, const std::string& column) {
  // A placeholder can bind only values, so the column name is joined into the SQL; the callers
  // pass names fixed in the tests.
  auto rows =
      dal::GormDb()->Query("SELECT " + column + " FROM contract WHERE id = ?", dal::MakeArgs(id));
  EXPECT_TRUE(rows.ok()) << rows.error();
  // A failed query also yields nullopt, but the expectation above has already failed the test, so
  // it cannot pass for a NULL.
  if (!rows.ok() || rows->rows.empty()) return std::nullopt;
  return rows->rows[0][0];
}

// The values set here are the ones the refused cases expect to find unchanged, such as 收款 in sfklx
// and 执行中 in htzt. The returned id is read from the record after the insert.
int64_t InsertContract(const std::string& htbh, const std::string& htmc) {
  model::Contract contract;
  contract.htbh = htbh;
  contract.htmc = htmc;
  contract.sfklx = "收款";
  contract.htjf = "甲";
  contract.htyf = "乙";
  contract.htzt = "执行中";
  auto inserted = dal::Insert(*dal::GormDb(), contract);
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return contract.id;
}

// Writes only the row and never looks at the disk, so a test can store a path that lies outside
// the folder.
void InsertAttachment(int64_t contract_id, const std::string& file_path) {
  auto inserted =
      dal::GormDb()->Exec("INSERT INTO contract_attachments (contract_id, file_path) VALUES (?, ?)",
                          dal::MakeArgs(contract_id, file_path));
  EXPECT_TRUE(inserted.ok()) << inserted.error();
}

int64_t AttachmentRows(int64_t contract_id) {
  return CountRows("SELECT COUNT(*) FROM contract_attachments WHERE contract_id = ?",
                   dal::MakeArgs(contract_id));
}

// A file in the attachment folder with its stored path.
std::string StoredFile(const std::string& tag) {
  std::string name = UniqueName(tag) + ".pdf";
  // An output stream does not create missing directories, so the folder has to exist before the
  // file is opened.
  fs::create_directories(UpFiles() / "Contract");
  // The temporary stream closes at the end of this statement, so the file is complete before any
  // request is sent.
  std::ofstream(UpFiles() / "Contract" / name) << tag;
  return "/upFiles/Contract/" + name;
}

bool FileOf(const std::string& stored_path) {
  // "/upFiles/Contract/a.pdf" becomes "upFiles/Contract/a.pdf" and then "Contract/a.pdf". The
  // leading slash must go, because joining an absolute path would replace the folder instead of
  // extending it.
  return fs::exists(UpFiles() /
                    fs::path(stored_path).relative_path().lexically_relative("upFiles"));
}

class ContractBatchUpdate : public testing_support::AdminSuite {
 protected:
  static ApiAnswer Batch(const json& data, const std::string& field, const std::string& value) {
    return admin().PostJson("/files/contract/batchUpdate",
                            {{"data", data}, {"field", field}, {"value", value}});
  }
};

TEST_F(ContractBatchUpdate, EachFieldByItsRule) {
  struct Case {
    std::string field;
    std::string value;
    std::string refusal;  // empty: accepted
    std::string column;
    // For a refused case this is the value the contract had before the request.
    std::optional<std::string> stored;  // the column afterwards
    std::string title_part;
  };
  // Both spellings, moneyType and money_type, reach the same column, while HTFL is refused. An
  // empty value is stored as "" in htfl, as NULL in htqdrq and as 0 in htsfgd. Values are not
  // trimmed, so "收款 " with its trailing blank is refused. Dates need two-digit months and days and
  // must exist, which rules out 2025-02-30.
  const std::vector<Case> cases = {
      {"moneyType", "欧元", "", "money_type", "欧元", " 的货币类型为：欧元"},
      {"money_type", "英镑", "", "money_type", "英镑", " 的货币类型为：英镑"},
      {"htfl", "", "", "htfl", "", " 的合同分类为："},
      {"htjfFzr", "负责", "", "htjf_fzr", "负责", " 的甲方负责人为：负责"},
      {"htyf_fzr", "乙负责", "", "htyf_fzr", "乙负责", " 的乙方负责人为：乙负责"},
      {"ywy", "业务", "", "ywy", "业务", " 的业务员为：业务"},
      {"sfklx", "付款", "", "sfklx", "付款", " 的收付类型为：付款"},
      {"sfklx", "收款 ", "收付类型只能为“收款”或“付款”", "sfklx", "收款", ""},
      {"sfklx", "", "收付类型不能为空值", "sfklx", "收款", ""},
      {"htqdrq", "2025-03-07", "", "htqdrq", "2025-03-07", " 的签订日期为：2025-03-07"},
      {"htqdrq", "", "", "htqdrq", std::nullopt, " 的签订日期为："},
      {"htqdrq", "2025-3-7", "签订日期格式错误，必须为 yyyy-mm-dd", "htqdrq", std::nullopt, ""},
      {"htqdrq", "2025-02-30", "签订日期格式错误，必须为 yyyy-mm-dd", "htqdrq", std::nullopt, ""},
      {"htjf", "", "合同甲方不能为空值", "htjf", "甲", ""},
      {"htyf", "", "合同乙方不能为空值", "htyf", "乙", ""},
      {"htzt", "", "合同状态不能为空值", "htzt", "执行中", ""},
      {"htsfgd", "是", "", "htsfgd", "1", " 的合同是否归档为：是"},
      {"htsfgd", "", "", "htsfgd", "0", " 的合同是否归档为：否"},
      {"htsfgd", "true", "", "htsfgd", "1", " 的合同是否归档为：是"},
      {"htsfgd", "false", "", "htsfgd", "0", " 的合同是否归档为：否"},
      {"htsfgd", "1", "合同是否归档只能为“是”或“否”", "htsfgd", "0", ""},
      {"HTFL", "x", "不支持的字段: HTFL", "htfl", "", ""},
  };
  const std::string today = datetime::Date::Now().FormatDate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + "=" + c.value);
    std::string htbh = UniqueName("BU");
    // Each case gets a new contract, so no case sees the value or the stamp left by an earlier
    // one.
    int64_t id = InsertContract(htbh, "批量");
    // An item without a positive id is not changed but still named in the title.
    json data = json::array({{{"id", id}, {"htbh", htbh}, {"htmc", "批量"}},
                             {{"id", 0}, {"htbh", "NOID"}, {"htmc", "无"}}});
    ApiAnswer answer = Batch(data, c.field, c.value);
    // The second item has no usable id, so its label [NOID_无] can come only from the request. The
    // ending shows the value as understood: "true" for htsfgd is logged as 是.
    std::string title = "批量修改：[" + htbh + "_批量], [NOID_无]" + c.title_part;
    if (c.refusal.empty()) {
      ASSERT_EQ(answer.code(), 200) << answer.body;
      EXPECT_EQ(answer.msg(), "批量修改成功");
      EXPECT_EQ(Column(id, "xgr"), "admin");
      EXPECT_EQ(Column(id, "htxgrq"), today);
      EXPECT_EQ(OperLogRows(title, 2), 1) << title;
    } else {
      EXPECT_EQ(answer.code(), 500) << answer.body;
      EXPECT_EQ(answer.msg(), c.refusal);
      // A new contract has an empty xgr and a NULL htxgrq, so finding both still so proves that a
      // refusal does not stamp the row.
      EXPECT_EQ(Column(id, "xgr"), "");
      EXPECT_EQ(Column(id, "htxgrq"), std::nullopt);
    }
    EXPECT_EQ(Column(id, c.column), c.stored);
  }
}

TEST_F(ContractBatchUpdate, StampsEveryListedContractEvenWithoutAChange) {
  std::string a = UniqueName("BS"), b = UniqueName("BS");
  int64_t id_a = InsertContract(a, "一"), id_b = InsertContract(b, "二");
  // 执行中 is the status both contracts already have, so only the stamp can change. The first id is
  // listed twice to show that a duplicate does no harm, and the items carry no number or name.
  ApiAnswer answer =
      Batch(json::array({{{"id", id_a}}, {{"id", id_b}}, {{"id", id_a}}}), "htzt", "执行中");
  ASSERT_EQ(answer.code(), 200) << answer.body;
  for (int64_t id : {id_a, id_b}) {
    EXPECT_EQ(Column(id, "xgr"), "admin");
    EXPECT_EQ(Column(id, "htxgrq"), datetime::Date::Now().FormatDate());
  }
}

TEST_F(ContractBatchUpdate, Refusals) {
  // Ids of zero and below are dropped, which leaves the same empty set as the empty list sent
  // next.
  ApiAnswer none = Batch(json::array({{{"id", 0}}, {{"id", -4}}}), "htfl", "x");
  EXPECT_EQ(none.code(), 500);
  EXPECT_EQ(none.msg(), "未找到要更新的合同记录");
  ApiAnswer empty = Batch(json::array(), "htfl", "x");
  EXPECT_EQ(empty.msg(), "未找到要更新的合同记录");
  // Here data is a string instead of a list, so the body cannot be bound. Only a non-empty message
  // is required, not its wording.
  ApiAnswer unbound =
      admin().Send("POST", "/files/contract/batchUpdate", R"({"data": "x"})", "application/json");
  EXPECT_EQ(unbound.code(), 500) << unbound.body;
  EXPECT_FALSE(unbound.msg().empty());
}

class ContractDelete : public testing_support::AdminSuite {
 protected:
  // The ids go into the path as given, so a caller that wants a blank must write it as %20.
  static ApiAnswer Delete(const std::string& ids) {
    return admin().Delete("/files/contract/" + ids);
  }
};

TEST_F(ContractDelete, RemovesContractsWithLinkedRowsAttachmentsAndFiles) {
  std::string a = UniqueName("DA"), b = UniqueName("DB"), kept = UniqueName("DK");
  int64_t id_a = InsertContract(a, "甲合同"), id_b = InsertContract(b, "乙合同");
  int64_t id_kept = InsertContract(kept, "留");
  // Linked rows hang on the contract number, not on the id. The third contract gets the same rows
  // and serves as the control that must stay whole.
  for (const std::string& htbh : {a, b, kept}) InsertLinkedRows(htbh);
  std::string file_a = StoredFile("fa"), file_b = StoredFile("fb"), file_kept = StoredFile("fk");
  InsertAttachment(id_a, file_a);
  InsertAttachment(id_b, file_b);
  InsertAttachment(id_kept, file_kept);

  // The unreadable piece stands in the middle to show that the ids on both sides of it are still
  // deleted.
  ApiAnswer answer = Delete(std::to_string(id_a) + ",x," + std::to_string(id_b));
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "删除成功");
  // The query selects the row by this same id, so nullopt here can only mean that the row is gone,
  // not that the column is NULL.
  EXPECT_EQ(Column(id_a, "id"), std::nullopt);
  EXPECT_EQ(Column(id_b, "id"), std::nullopt);
  EXPECT_EQ(LinkedRows(a), "00000");
  EXPECT_EQ(LinkedRows(b), "00000");
  EXPECT_EQ(AttachmentRows(id_a) + AttachmentRows(id_b), 0);
  EXPECT_FALSE(FileOf(file_a));
  EXPECT_FALSE(FileOf(file_b));
  // The request carries ids only, so the numbers and names in this title have to be read before
  // the contracts are deleted.
  EXPECT_EQ(OperLogRows("删除合同资料[" + a + "_甲合同], [" + b + "_乙合同]", 3), 1);

  EXPECT_EQ(Column(id_kept, "htbh"), kept);
  EXPECT_EQ(LinkedRows(kept), "11111");
  EXPECT_EQ(AttachmentRows(id_kept), 1);
  EXPECT_TRUE(FileOf(file_kept));
}

TEST_F(ContractDelete, IdsThatDoNotReadAreSkipped) {
  std::string htbh = UniqueName("DS");
  int64_t id = InsertContract(htbh, "跳过");
  // None of these lists yields an id. The %20 arrives as a blank before a real id, and since
  // pieces are not trimmed, that contract must survive, as the check after the loop confirms.
  for (const std::string& ids :
       {std::string("x"), std::string("%20") + std::to_string(id), std::string(",")}) {
    SCOPED_TRACE(ids);
    ApiAnswer answer = Delete(ids);
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_EQ(answer.msg(), "无效的合同ID");
  }
  EXPECT_EQ(Column(id, "htbh"), htbh);

  // Ids without contracts: nothing to remove, still a success.
  ApiAnswer none = Delete("999999999998,999999999999");
  EXPECT_EQ(none.code(), 200) << none.body;
  EXPECT_EQ(none.msg(), "删除成功");
}

TEST_F(ContractDelete, FileSharedWithACopySurvivesUntilTheLastRowGoes) {
  std::string source = UniqueName("DC");
  std::string url;
  {
    ApiAnswer uploaded = admin().PostFile("/files/contract/uploadAttachment", "file", "shared.pdf",
                                          "shared", "application/pdf");
    ASSERT_EQ(uploaded.code(), 200) << uploaded.body;
    url = uploaded.json["url"];
  }
  // The uploaded url is handed over in fileList, and the path actually stored is then read back
  // from the attachment list, so the test does not assume the two are equal.
  ASSERT_EQ(admin()
                .PostJson("/files/contract/addContract",
                          {{"htbh", source}, {"htmc", "源"}, {"fileList", {{{"url", url}}}}})
                .code(),
            200);
  // CountRows serves here as a reader of a single number, which is the id of the new contract.
  int64_t source_id =
      CountRows("SELECT MAX(id) FROM contract WHERE htbh = ?", dal::MakeArgs(source));
  ApiAnswer listed = admin().Get("/files/contract/attachments/" + std::to_string(source_id));
  ASSERT_EQ(listed.json["data"].size(), 1u) << listed.body;
  std::string stored = listed.json["data"][0]["FilePath"];
  ASSERT_TRUE(FileOf(stored));

  std::string copy = UniqueName("DC");
  // existingAttachments gives the copy its own attachment row for the same stored path, so two
  // rows now name one file.
  ASSERT_EQ(admin()
                .PostJson("/files/contract/addContract",
                          {{"htbh", copy}, {"htmc", "副本"}, {"existingAttachments", {stored}}})
                .code(),
            200);
  int64_t copy_id = CountRows("SELECT MAX(id) FROM contract WHERE htbh = ?", dal::MakeArgs(copy));
  EXPECT_EQ(AttachmentRows(copy_id), 1);

  // The copy goes first: the source's row still names the file, so it stays. Deleting the source
  // then removes the last row and the file with it.
  ASSERT_EQ(Delete(std::to_string(copy_id)).code(), 200);
  EXPECT_TRUE(FileOf(stored));
  EXPECT_EQ(AttachmentRows(source_id), 1);

  ASSERT_EQ(Delete(std::to_string(source_id)).code(), 200);
  EXPECT_FALSE(FileOf(stored));
}

TEST_F(ContractDelete, StoredPathOutsideTheAttachmentFolderRemovesNothing) {
  std::string tag = UniqueName("outside_");
  // Without its "/upFiles" prefix the stored path is "../" plus the tag, which joined to the
  // folder names exactly this file. A delete that simply joined the two would remove it.
  fs::path outside = UpFiles() / ".." / tag;
  std::ofstream(outside) << "keep";
  int64_t id = InsertContract(UniqueName("DO"), "外");
  InsertAttachment(id, "/upFiles/../" + tag);
  ApiAnswer answer = Delete(std::to_string(id));
  EXPECT_EQ(answer.code(), 200) << answer.body;
  // The attachment row is still deleted and the request succeeds; only the file is left alone.
  EXPECT_EQ(AttachmentRows(id), 0);
  EXPECT_TRUE(fs::exists(outside));
  // The delete must leave this file in place, so the test clears it away itself.
  fs::remove(outside);
}

TEST_F(ContractDelete, BatchAndDeleteNeedTheirPermissions) {
  std::string name = UniqueName("cd_user");
  testing_support::CreateUser(name, "contract-delete-pass");
  testing_support::ApiClient user;
  // The login has to succeed, so that the 601 answers below stem from the missing permissions and
  // not from a missing session.
  ASSERT_FALSE(user.Login(name, "contract-delete-pass").empty());
  // An admin who sends an empty list gets 500, so 601 shows that the permission is checked before
  // the data.
  EXPECT_EQ(user.PostJson("/files/contract/batchUpdate", {{"data", json::array()}}).code(), 601);
  EXPECT_EQ(user.Delete("/files/contract/1").code(), 601);
}

}  // namespace
