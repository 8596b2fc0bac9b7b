// Contract attachments over real HTTP: the upload into the temporary folder, the list of a
// contract's rows, and the deletion of one row with its file, which never reaches a file outside
// the attachment folder nor one that another row still names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "framework/dal/gorm.h"
#include "support/admin_suite.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

fs::path UpFiles() { return testing_support::TestEnv::Get().config().zdsoft.up_files_path; }
fs::path TempPic() { return testing_support::TestEnv::Get().config().zdsoft.temp_pic_path; }

// The stream is a temporary that closes at the end of its statement, so the content is written out
// before a request looks for the file.
void WriteFile(const fs::path& place, const std::string& content) {
  fs::create_directories(place.parent_path());
  std::ofstream(place, std::ios::binary) << content;
}

// A missing file reads as an empty string, so a comparison with expected content fails instead of
// throwing.
std::string ReadFile(const fs::path& place) {
  std::ifstream in(place, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Writes the row directly, so a test can store path forms of its own choosing. A failed insert is
// reported and gives 0, and the test carries on.
int64_t InsertAttachment(int64_t contract_id, const std::string& file_path) {
  auto inserted =
      dal::GormDb()->Exec("INSERT INTO contract_attachments (contract_id, file_path) VALUES (?, ?)",
                          dal::MakeArgs(contract_id, file_path));
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return inserted.ok() ? static_cast<int64_t>(inserted->last_insert_id) : 0;
}

int64_t AttachmentRows(int64_t id) {
  auto n = dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM contract_attachments WHERE id = ?",
                          dal::MakeArgs(id));
  EXPECT_TRUE(n.ok()) << n.error();
  // An error gives -1, so it cannot pass for 0, which the tests read as "row deleted".
  return n.ok() ? *n : -1;
}

// A contract id no contract has: the attachment routes never look at the contract itself.
int64_t UnusedContractId() {
  // Gives each process its own block of 1000 ids. With pid 12345 the start is 900000000 + 2345 *
  // 1000 = 902345000, and the first id handed out is 902345001. Processes whose pids agree in the
  // last four digits share a block.
  static int64_t next = 900000000 + (getpid() % 10000) * 1000;
  return ++next;
}

class ContractAttachments : public testing_support::AdminSuite {
 protected:
  // The default content serves tests that care about the name alone.
  static ApiAnswer Upload(const std::string& name, const std::string& content = "data") {
    return admin().PostFile("/files/contract/uploadAttachment", "file", name, content,
                            "application/octet-stream");
  }
};

TEST_F(ContractAttachments, UploadStoresUnderANewNameInTheTemporaryFolder) {
  struct Case {
    std::string client_name;
    std::string base;  // of the stored name
    std::string extension;
  };
  // The extension starts at the last dot of the last path element, so ".gitignore" is all
  // extension with an empty base, and "a.b.tar.gz" keeps "a.b.tar" as its base. Backslashes
  // separate path elements as well.
  const Case cases[] = {
      {"合同.pdf", "合同", ".pdf"},
      {".gitignore", "", ".gitignore"},
      {"a.b.tar.gz", "a.b.tar", ".gz"},
      {"../../evil/x.txt", "x", ".txt"},  // only the last path element counts
      {"C:\\docs\\y.doc", "y", ".doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_name);
    ApiAnswer answer = Upload(c.client_name, "content of " + c.client_name);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(answer.msg(), "成功");
    std::string url = answer.json["url"];
    std::string name = url.substr(url.rfind('/') + 1);
    EXPECT_EQ(url, TempPic().string() + "/" + name);
    // The stored name is base, underscore, 14 digits, underscore, 8 hex digits, extension, for
    // example x_20240305101112_0a1b2c3d.txt. Special characters in base and extension are escaped
    // first, because a bare dot in "a.b.tar" would match any character.
    std::regex form(std::regex_replace(c.base, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                    R"(_\d{14}_[0-9a-f]{8})" +
                    std::regex_replace(c.extension, std::regex(R"(\.)"), R"(\.)"));
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    EXPECT_EQ(ReadFile(TempPic() / name), "content of " + c.client_name);
  }

  // Two uploads of one file in the same second still get two names.
  ApiAnswer first = Upload("twice.txt"), second = Upload("twice.txt");
  ASSERT_EQ(first.code(), 200) << first.body;
  ASSERT_EQ(second.code(), 200) << second.body;
  // When the 14 digits are equal, the hex part has to make the difference.
  EXPECT_NE(first.json["url"], second.json["url"]);
}

TEST_F(ContractAttachments, UploadRefusals) {
  // A suffix needs a dot with something after it in the last path element: "report." has nothing
  // after its dot, and in "dir.d/report" the dot belongs to the folder.
  for (const char* name : {"report", "report.", "dir.d/report"}) {
    SCOPED_TRACE(name);
    ApiAnswer answer = Upload(name);
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_EQ(answer.msg(), "文件缺少后缀");
  }
  // The file is sent under the field name "other", so the route finds none under "file".
  ApiAnswer no_file = admin().PostFile("/files/contract/uploadAttachment", "other", "x.pdf", "x",
                                       "application/pdf");
  EXPECT_EQ(no_file.code(), 500) << no_file.body;
  EXPECT_EQ(no_file.msg(), "http: no such file");

  // A file where the temporary folder should be.
  fs::path parked = TempPic().string() + ".parked";
  std::error_code ec;
  // The folder may not exist yet when this test runs alone. The error_code form then lets the test
  // go on, and the check for the parked folder below skips the way back.
  fs::rename(TempPic(), parked, ec);
  WriteFile(TempPic(), "not a folder");
  ApiAnswer blocked = Upload("blocked.txt");
  // The folder is put back before the results are checked, so later uploads find it again.
  fs::remove(TempPic());
  if (fs::exists(parked)) fs::rename(parked, TempPic());
  EXPECT_EQ(blocked.code(), 500) << blocked.body;
  // Just the start is compared, because what follows the colon depends on the system's error text.
  EXPECT_EQ(blocked.msg().rfind("创建附件保存临时目录失败: ", 0), 0u) << blocked.msg();
}

TEST_F(ContractAttachments, ListAnswersTheContractsRows) {
  int64_t contract = UnusedContractId();
  int64_t first = InsertAttachment(contract, "/upFiles/Contract/a.pdf");
  int64_t second = InsertAttachment(contract, "/upFiles/Contract/b.pdf");
  // Belongs to another contract and must stay out of the list, which the size of 2 below confirms.
  InsertAttachment(UnusedContractId(), "/upFiles/Contract/other.pdf");

  ApiAnswer answer = admin().Get("/files/contract/attachments/" + std::to_string(contract));
  ASSERT_EQ(answer.code(), 200) << answer.body;
  ASSERT_EQ(answer.json["data"].size(), 2u) << answer.body;
  // Comparing the whole object also fails on an extra or renamed field.
  EXPECT_EQ(answer.json["data"][0],
            (nlohmann::json{
                {"ID", first}, {"ContractId", contract}, {"FilePath", "/upFiles/Contract/a.pdf"}}));
  EXPECT_EQ(answer.json["data"][1]["ID"], second);

  // An unknown contract and an id that is no number both give an empty array, neither null nor an
  // error.
  for (std::string id : {std::to_string(UnusedContractId()), std::string("abc")}) {
    SCOPED_TRACE(id);
    ApiAnswer none = admin().Get("/files/contract/attachments/" + id);
    ASSERT_EQ(none.code(), 200) << none.body;
    EXPECT_EQ(none.json["data"], nlohmann::json::array());
  }
}

TEST_F(ContractAttachments, DeleteRemovesTheRowAndItsUnsharedFile) {
  std::string name = UniqueName("del_") + ".pdf";
  fs::path place = UpFiles() / "Contract" / name;
  WriteFile(place, "pdf");
  std::string stored = "/upFiles/Contract/" + name;
  // Two rows of different contracts name one file, so the check for sharing has to look beyond the
  // row's own contract.
  int64_t shared_a = InsertAttachment(UnusedContractId(), stored);
  int64_t shared_b = InsertAttachment(UnusedContractId(), stored);

  // Another row still names the file: it stays.
  ApiAnswer first = admin().Delete("/files/contract/attachments/" + std::to_string(shared_a));
  ASSERT_EQ(first.code(), 200) << first.body;
  EXPECT_EQ(AttachmentRows(shared_a), 0);
  EXPECT_TRUE(fs::exists(place));

  ApiAnswer last = admin().Delete("/files/contract/attachments/" + std::to_string(shared_b));
  ASSERT_EQ(last.code(), 200) << last.body;
  EXPECT_EQ(last.msg(), "成功");
  // With the last row that names it gone, the file goes too.
  EXPECT_FALSE(fs::exists(place));

  // The file is already gone: the row still goes.
  int64_t orphan = InsertAttachment(UnusedContractId(), "/upFiles/Contract/" + UniqueName("gone"));
  ApiAnswer gone = admin().Delete("/files/contract/attachments/" + std::to_string(orphan));
  EXPECT_EQ(gone.code(), 200) << gone.body;
  EXPECT_EQ(AttachmentRows(orphan), 0);

  // Unlike the list, deletion answers an unknown or non-numeric id with an error.
  for (const char* id : {"999999999999", "abc"}) {
    SCOPED_TRACE(id);
    ApiAnswer missing = admin().Delete(std::string("/files/contract/attachments/") + id);
    EXPECT_EQ(missing.code(), 500) << missing.body;
    EXPECT_EQ(missing.msg(), "附件不存在");
  }
}

// Stored paths not of the form "/upFiles/Contract/<bare name>" remove nothing, wherever the
// upload folder's prefix rule would have led.
TEST_F(ContractAttachments, DeleteOfOtherStoredFormsRemovesNoFile) {
  std::string tag = UniqueName("victim_");
  struct Case {
    std::string stored;
    fs::path reached;  // where joining the text after "/upFiles/" would lead
  };
  // Each path has one flaw: "..", no Contract folder, a subfolder, a colon, a backslash or no
  // leading slash. On Linux the colon and backslash are ordinary name characters, so those files
  // can really be created.
  const Case cases[] = {
      {"/upFiles/../" + tag, UpFiles() / ".." / tag},
      {"/upFiles/" + tag, UpFiles() / tag},
      {"/upFiles/Contract/../" + tag, UpFiles() / tag},
      {"/upFiles/Contract/sub/" + tag, UpFiles() / "Contract" / "sub" / tag},
      {"/upFiles/Contract/a:" + tag, UpFiles() / "Contract" / ("a:" + tag)},
      {"/upFiles/Contract/a\\" + tag, UpFiles() / "Contract" / ("a\\" + tag)},
      {"upFiles/Contract/" + tag, UpFiles() / "Contract" / tag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteFile(c.reached, "keep");
    int64_t id = InsertAttachment(UnusedContractId(), c.stored);
    ApiAnswer answer = admin().Delete("/files/contract/attachments/" + std::to_string(id));
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // The row goes even though its path is rejected for file removal; just the file has to stay.
    EXPECT_EQ(AttachmentRows(id), 0);
    EXPECT_TRUE(fs::exists(c.reached));
    // The second and third case reach the same place, so the file is cleared for each case to
    // start with its own.
    fs::remove(c.reached);
  }
}

TEST_F(ContractAttachments, RoutesNeedTheirPermissions) {
  std::string name = UniqueName("ca_user");
  testing_support::CreateUser(name, "contract-attach-pass");
  ApiClient user;
  ASSERT_FALSE(user.Login(name, "contract-attach-pass").empty());
  // The user has no role. Code 601 instead of an empty list or "附件不存在" shows that the permission
  // is checked before the id is looked up.
  for (const ApiAnswer& answer :
       {user.PostFile("/files/contract/uploadAttachment", "file", "x.pdf", "x", "application/pdf"),
        user.Get("/files/contract/attachments/1"), user.Delete("/files/contract/attachments/1")}) {
    EXPECT_EQ(answer.code(), 601) << answer.body;
  }
}

}  // namespace
