// The operation log over real HTTP and on the database: rows written by a changing request and
// by the writer helper, the list with its filters, sort, selections and paging, the workbook
// export read back, deletion and the clean-up of history.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/model/system/sys_oper_log.h"
#include "app/service/system/oper_log_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/workbook_reader.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/http/static_files.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

using http::PercentEncode;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::MenuIdByPerms;
using testing_support::UniqueName;

// Most tests seed eight rows straight into the table under a unique title prefix, call a route
// through the suite's shared admin client, and compare the answer with the seeded ids. Because row
// i has business type i and is i minutes old, the id vector doubles as the expected newest-first
// order. Writer tests call the helper directly and read the stored row back with SQL, which
// bypasses the list route. Exports are saved to temporary files and reopened as workbooks.
// Clearing the full table runs only against a scratch database.
constexpr const char* kPassword = "operlog-test-pass";

// The argument is a LIKE pattern: a caller adds % to count a whole seeded group and leaves it out
// to match one full title.
int64_t CountTitles(const std::string& pattern) {
  return testing_support::CountRows("SELECT COUNT(*) FROM sys_oper_log WHERE title LIKE ?",
                                    dal::MakeArgs(pattern));
}

// Holds a row as the table stores it, so that writer tests don't depend on the list route's
// formatting. The member names are the column names and aliases of the SELECT in RowsTitled.
struct StoredRow {
  int64_t oper_id = 0;
  std::string title;
  int64_t business_type = 0;
  std::string oper_name;
  std::string oper_ip;
  std::string oper_location;
  // Stored as text "0", while the list route answers with the number 0.
  std::string status;
  std::string oper_time;
};
// Boost.Describe exposes just the members named here, so a new field has to be added to this list
// as well as to the struct and the SELECT.
BOOST_DESCRIBE_STRUCT(StoredRow, (),
                      (oper_id, title, business_type, oper_name, oper_ip, oper_location, status,
                       oper_time))

std::vector<StoredRow> RowsTitled(const std::string& pattern) {
  // The cast brings the time back as text for the string member. Ordering by id puts the latest
  // insert last, which the clean-up test relies on when it takes back().
  auto rows = dal::Select<StoredRow>(
      *dal::GormDb(),
      "SELECT oper_id, title, business_type, oper_name, oper_ip, oper_location, status,"
      " CAST(oper_time AS CHAR) AS oper_time FROM sys_oper_log WHERE title LIKE ?"
      " ORDER BY oper_id",
      dal::MakeArgs(pattern));
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? *rows : std::vector<StoredRow>{};
}

// Keeps the order of the answer, so comparing the result with a vector checks sorting as well as
// membership.
std::vector<int64_t> Ids(const json& rows) {
  std::vector<int64_t> ids;
  for (const auto& row : rows) ids.push_back(row["operId"].get<int64_t>());
  return ids;
}

// Downloaded workbooks live in files of their own until the suite ends.
std::vector<std::filesystem::path>& WorkbookFiles() {
  static std::vector<std::filesystem::path> files;
  return files;
}

common::Result<excel::Workbook> OpenWorkbook(const std::string& bytes) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / (UniqueName("operlog_export_") + ".xlsx");
  // Recorded before the write, so that a partly written file is removed at the end too.
  WorkbookFiles().push_back(path);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Closing flushes the buffer; testing the stream only afterwards also catches errors that appear
  // at that point.
  out.close();
  if (!out) return common::MakeError("cannot write " + path.string());
  return excel::Workbook::Open(path.string());
}

class OperLog : public testing_support::AdminSuite {
 protected:
  // This static function hides the one in the base class, so the base's teardown must be called
  // explicitly.
  static void TearDownTestSuite() {
    AdminSuite::TearDownTestSuite();
    // The error_code overload of remove doesn't throw, so one file that can't be deleted doesn't
    // stop the removal of the others.
    std::error_code ignored;
    for (const auto& path : WorkbookFiles()) std::filesystem::remove(path, ignored);
  }

  // Eight rows titled prefix + code, one per business type, the row of type i written i minutes
  // ago by `name`. Returns their ids by type.
  static std::vector<int64_t> SeedRows(const std::string& prefix, const std::string& name) {
    std::vector<int64_t> ids;
    // Read once, so the rows lie exactly one minute apart: type 0 is the newest and type 7 is
    // seven minutes old.
    auto now = datetime::Datetime::Now();
    for (int type = 0; type < 8; ++type) {
      model::SysOperLog row;
      row.title = prefix + std::to_string(type);
      row.business_type = type;
      row.oper_name = name;
      row.oper_ip = "10.0.0." + std::to_string(type);
      // Odd types get the local address label, which gives the location filter exactly four
      // matches: 1, 3, 5 and 7.
      row.oper_location = type % 2 ? "内网地址" : "未知地址";
      row.status = "0";
      row.oper_time = now.Add(std::chrono::minutes(-type));
      auto inserted = dal::Insert(*dal::GormDb(), row);
      EXPECT_TRUE(inserted.ok()) << inserted.error();
      // The id is read from the model after the insert, so this depends on Insert writing the
      // generated key back into the row.
      ids.push_back(row.oper_id);
    }
    return ids;
  }

  static ApiAnswer List(const std::string& query) {
    return admin_->Get("/system/operlog/list?" + query);
  }
};

TEST_F(OperLog, ChangingRequestWritesOneRowAndFailedChangeNone) {
  std::string title = UniqueName("通告");
  json body = {{"title", title},
               {"msgContent", "<p>x</p>"},
               {"priority", "L"},
               {"msgCategory", "1"},
               {"msgType", "ALL"}};
  ApiAnswer created = admin_->PostJson("/system/annountcement/addAnnountCement", body);
  ASSERT_EQ(created.code(), 200) << created.body;
  // The same body a second time is refused as a duplicate. The total of 1 below then proves both
  // halves of the test: one row for the success and none for the failure.
  ApiAnswer duplicate = admin_->PostJson("/system/annountcement/addAnnountCement", body);
  ASSERT_EQ(duplicate.code(), 500) << duplicate.body;

  // The title holds non-ASCII characters and has to be percent-encoded to travel in a query
  // string.
  ApiAnswer listed = List("pageNum=1&pageSize=10&title=" + PercentEncode(title));
  ASSERT_EQ(listed.code(), 200) << listed.body;
  EXPECT_EQ(listed.json["total"], 1);
  ASSERT_EQ(listed.json["rows"].size(), 1u);
  const json& row = listed.json["rows"][0];
  EXPECT_EQ(row["title"], "新增通告消息[" + title + "]");
  EXPECT_EQ(row["businessType"], 1);
  EXPECT_EQ(row["operName"], "admin");
  EXPECT_EQ(row["operIp"], "127.0.0.1");
  EXPECT_EQ(row["operLocation"], "内网地址");
  EXPECT_EQ(row["status"], 0);
  EXPECT_TRUE(std::regex_match(row["operTime"].get<std::string>(),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

TEST_F(OperLog, WriterNamesNobodyWithoutSignInAndReadsForwardedAddress) {
  http::Request request;
  request.remote_addr = "192.168.7.9";
  request.remote_port = 40000;
  request.headers.emplace("X-Forwarded-For", " ::1 , 10.0.0.1");
  http::Response response;
  http::Context ctx(request, response);
  std::string title = UniqueName("writer");
  utils::WriteOperLog(ctx, title, utils::kBusinessUpdate);

  std::vector<StoredRow> rows = RowsTitled(title);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].oper_name, "");
  EXPECT_EQ(rows[0].oper_ip, "127.0.0.1");
  EXPECT_EQ(rows[0].oper_location, "内网地址");
  EXPECT_EQ(rows[0].business_type, 2);
  EXPECT_EQ(rows[0].status, "0");
  EXPECT_FALSE(rows[0].oper_time.empty());
}

TEST_F(OperLog, WriterClampsOutsideTextsToTheirColumns) {
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "名";
  // Two bytes that can't occur in UTF-8, followed by more text than the column takes, so that
  // repair and truncation are tested together.
  std::string bad_utf8 = "ab\xff\xfe" + std::string(300, 'x');
  // A lone lead byte at the very end, as left behind when a text is cut in the middle of a
  // character.
  std::string title = UniqueName("clamp") + "\xc3";
  utils::WriteOperLog(
      utils::OperLogInfo{
          .oper_name = long_name, .oper_ip = std::string(200, '1'), .oper_location = bad_utf8},
      title, utils::kBusinessDelete);

  // The search drops the broken last byte and uses % in its place, since the stored title ends in
  // a replacement character.
  std::vector<StoredRow> rows = RowsTitled(title.substr(0, title.size() - 1) + "%");
  ASSERT_EQ(rows.size(), 1u) << "the row is kept, not refused by the column sizes";
  std::string expected_name;
  // The limit counts characters, not bytes: 64 of these three-byte characters are kept, 192 bytes
  // in all.
  for (int i = 0; i < 64; ++i) expected_name += "名";
  EXPECT_EQ(rows[0].oper_name, expected_name);
  EXPECT_EQ(rows[0].oper_ip, std::string(128, '1'));
  // Each bad byte becomes one U+FFFD, and the cut to 255 characters follows: 2 letters, 2
  // replacements and 251 of the 300 x's.
  EXPECT_EQ(rows[0].oper_location, "ab\xEF\xBF\xBD\xEF\xBF\xBD" + std::string(251, 'x'));
  EXPECT_EQ(rows[0].title, title.substr(0, title.size() - 1) + "\xEF\xBF\xBD");
}

TEST_F(OperLog, ListFiltersSortsSelectsAndPages) {
  std::string prefix = UniqueName("list") + "#";
  std::string name = UniqueName("op");
  std::vector<int64_t> ids = SeedRows(prefix, name);
  std::string base = "title=" + PercentEncode(prefix) + "&pageNum=1&pageSize=20";

  // Since ids runs from newest to oldest, the reversed range means oldest first. Only lower-case
  // "asc" and "ascending" sort upwards; "ASC" is treated as descending. Sorting by operId
  // descending also gives the reversed range, because the oldest row was inserted last and has the
  // highest id.
  struct Case {
    const char* what;
    std::string query;
    std::vector<int64_t> expected;  // in order
    // Counts the matches across all pages. It is 0 when selections holds ids, even unusable ones,
    // because that path doesn't page; "all" keeps normal paging and the real total.
    int64_t total;
  } cases[] = {
      {"default order is newest first", base, ids, 8},
      {"ascending", base + "&isAsc=ascending", {ids.rbegin(), ids.rend()}, 8},
      {"upper-case ASC sorts descending", base + "&isAsc=ASC", ids, 8},
      {"descending", base + "&isAsc=descending", ids, 8},
      {"by business type", base + "&orderByColumn=businessType&isAsc=asc", ids, 8},
      {"unknown column falls back to the time",
       base + "&orderByColumn=password&isAsc=asc",
       {ids.rbegin(), ids.rend()},
       8},
      {"by id descending", base + "&orderByColumn=operId", {ids.rbegin(), ids.rend()}, 8},
      {"business type filter", base + "&businessType=5", {ids[5]}, 1},
      {"operator filter",
       "operName=" + PercentEncode(name) + "&pageNum=1&pageSize=20&isAsc=asc",
       {ids.rbegin(), ids.rend()},
       8},
      {"location filter",
       base + "&operLocation=" + PercentEncode("内网"),
       {ids[1], ids[3], ids[5], ids[7]},
       4},
      {"selected ids, unpaged, no total",
       base + "&selections=" +
           PercentEncode(" " + std::to_string(ids[6]) + " ,x," + std::to_string(ids[2])),
       {ids[2], ids[6]},
       0},
      {"only bad ids select every match", base + "&selections=x,y", ids, 0},
      {"all pages as usual",
       "title=" + PercentEncode(prefix) + "&pageNum=2&pageSize=3&selections=all",
       {ids[3], ids[4], ids[5]},
       8},
      {"no page size reads no rows", "title=" + PercentEncode(prefix), {}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ApiAnswer answer = List(c.query);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(answer.json["total"], c.total);
    // For the selected ids the request names ids[6] before ids[2], yet the newer ids[2] comes
    // first: selection filters the rows but doesn't set their order. The bad item x is skipped.
    EXPECT_EQ(Ids(answer.json["rows"]), c.expected);
  }

  // "by business type" sorts types 0..7 ascending, the same rows as newest first.
  ApiAnswer by_type = List(base + "&orderByColumn=businessType&isAsc=asc");
  // The loop covers whatever rows arrive; the matching case above has already fixed their number
  // at eight.
  for (size_t i = 0; i < by_type.json["rows"].size(); ++i)
    EXPECT_EQ(by_type.json["rows"][i]["businessType"], static_cast<int64_t>(i));

  // Text that isn't a number is an error quoting the bad value, not a fall back to a default page.
  ApiAnswer bad_page = List("title=" + PercentEncode(prefix) + "&pageNum=abc&pageSize=20");
  EXPECT_EQ(bad_page.code(), 500);
  EXPECT_NE(bad_page.msg().find("abc"), std::string::npos) << bad_page.msg();
}

TEST_F(OperLog, TimeRangeNeedsBothEnds) {
  std::string prefix = UniqueName("range") + "#";
  std::vector<int64_t> ids = SeedRows(prefix, "x");
  auto now = datetime::Datetime::Now();
  // A cut at 150 seconds lies midway between the rows aged 120 and 180 seconds, leaving about 30
  // seconds of slack for slow seeding and for the time being formatted to whole seconds. Rows 0, 1
  // and 2 are inside.
  std::string begin = now.Add(std::chrono::seconds(-150)).FormatDatetime();
  std::string end = now.Add(std::chrono::minutes(1)).FormatDatetime();
  std::string base = "title=" + PercentEncode(prefix) + "&pageNum=1&pageSize=20";
  ApiAnswer both =
      List(base + "&operTimeBegin=" + PercentEncode(begin) + "&operTimeEnd=" + PercentEncode(end));
  EXPECT_EQ(Ids(both.json["rows"]), (std::vector<int64_t>{ids[0], ids[1], ids[2]}));
  // With one end missing the range is ignored altogether, so all eight rows match.
  ApiAnswer one = List(base + "&operTimeBegin=" + PercentEncode(begin));
  EXPECT_EQ(one.json["total"], 8);
}

TEST_F(OperLog, ExportWritesLabelledWorkbook) {
  std::string prefix = UniqueName("export") + "#";
  std::vector<int64_t> ids = SeedRows(prefix, "exporter");
  // The page size of 2 is sent to show that "all" overrides paging in the export, although it
  // doesn't in the list. Sorting by business type lines the sheet rows up with ids and labels.
  ApiAnswer answer = admin_->PostForm("/system/operlog/export", {{"title", prefix},
                                                                 {"selections", "all"},
                                                                 {"pageSize", "2"},
                                                                 {"pageNum", "1"},
                                                                 {"orderByColumn", "businessType"},
                                                                 {"isAsc", "asc"}});
  ASSERT_EQ(answer.status, 200);
  // A workbook isn't JSON, so a parsed body here would mean the route answered with an error
  // message instead of a file.
  ASSERT_TRUE(answer.json.is_null()) << answer.body.substr(0, 200);
  // A missing header reads as an empty string, so the comparison fails with a message and no end
  // iterator is dereferenced.
  auto header = [&](const char* name) {
    auto it = answer.headers.find(name);
    return it == answer.headers.end() ? std::string() : it->second;
  };
  EXPECT_EQ(header("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_TRUE(std::regex_match(header("Content-Disposition"),
                               std::regex(R"(attachment; filename="oper_\d{13}\.xlsx")")))
      << header("Content-Disposition");
  EXPECT_EQ(header("Access-Control-Expose-Headers"), "Content-Disposition");

  auto book = OpenWorkbook(answer.body);
  ASSERT_TRUE(book.ok()) << book.error();
  auto rows = book->ReadRows(0);
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 9u) << "\"all\" exports every match, unpaged";
  EXPECT_EQ((*rows)[0], (excel::Row{"日志序号", "日志内容", "操作类型", "操作人员", "操作IP",
                                    "操作地点", "操作状态", "操作时间"}));
  // Indexed by business type: the export writes these labels where the list answers with the
  // number.
  const char* labels[] = {"其它", "新增", "修改", "删除", "授权", "导入", "强退", "清空数据"};
  for (int type = 0; type < 8; ++type) {
    SCOPED_TRACE(type);
    // Row 0 is the heading, so type 0 is found in row 1.
    const excel::Row& row = (*rows)[type + 1];
    EXPECT_EQ(excel::CellAt(row, 0), std::to_string(ids[type]));
    EXPECT_EQ(excel::CellAt(row, 1), prefix + std::to_string(type));
    EXPECT_EQ(excel::CellAt(row, 2), labels[type]);
    EXPECT_EQ(excel::CellAt(row, 3), "exporter");
    EXPECT_EQ(excel::CellAt(row, 6), "正常");
    EXPECT_TRUE(std::regex_match(excel::CellAt(row, 7),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
  }

  // Without selections the export is the requested page; with ids, the listed rows.
  struct Case {
    const char* what;
    std::string selections;
    // Data rows only; the check below adds one for the heading.
    size_t rows;
  } cases[] = {{"page", "", 2}, {"ids", std::to_string(ids[1]) + "," + std::to_string(ids[4]), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ApiAnswer part = admin_->PostForm(
        "/system/operlog/export",
        {{"title", prefix}, {"selections", c.selections}, {"pageSize", "2"}, {"pageNum", "1"}});
    auto part_book = OpenWorkbook(part.body);
    ASSERT_TRUE(part_book.ok()) << part_book.error() << part.body.substr(0, 200);
    auto part_rows = part_book->ReadRows(0);
    ASSERT_TRUE(part_rows.ok());
    EXPECT_EQ(part_rows->size(), c.rows + 1);
  }
}

// More ids than one statement has placeholders for: exactly the listed rows, never none.
TEST_F(OperLog, ExportOfSeventyThousandSelectedIdsHoldsExactlyThoseRows) {
  std::string prefix = UniqueName("many") + "#";
  std::vector<int64_t> ids = SeedRows(prefix, "many");
  std::string selections = std::to_string(ids[6]) + "," + std::to_string(ids[1]);
  // The missing ids start a billion above the highest seeded one, so they match none of the seeded
  // rows. With the two real ids the request carries 70,002, above MySQL's limit of 65,535
  // placeholders in a prepared statement.
  for (int64_t missing = 1; missing <= 70000; ++missing)
    selections += "," + std::to_string(ids[7] + 1000000000 + missing);
  ApiAnswer answer = admin_->PostMultipart("/system/operlog/export",
                                           {{"title", prefix}, {"selections", selections}});
  ASSERT_EQ(answer.status, 200);
  auto book = OpenWorkbook(answer.body);
  ASSERT_TRUE(book.ok()) << book.error() << answer.body.substr(0, 200);
  auto rows = book->ReadRows(0);
  ASSERT_TRUE(rows.ok()) << rows.error();
  // The heading plus the two real ids. An id filter dropped for being too long would export all
  // eight seeded rows and give nine.
  ASSERT_EQ(rows->size(), 3u);
  // Compared as a set, since this test makes no demand on the order of the rows.
  std::set<std::string> exported = {excel::CellAt((*rows)[1], 0), excel::CellAt((*rows)[2], 0)};
  EXPECT_EQ(exported, (std::set<std::string>{std::to_string(ids[1]), std::to_string(ids[6])}));
}

TEST_F(OperLog, RemoveDeletesListedRowsOnly) {
  std::string prefix = UniqueName("remove") + "#";
  std::vector<int64_t> ids = SeedRows(prefix, "x");
  ApiAnswer removed =
      admin_->Delete("/system/operlog/" + std::to_string(ids[0]) + "," + std::to_string(ids[1]));
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_EQ(CountTitles(prefix + "%"), 6);

  // The valid id comes first on purpose: the whole list must be parsed before anything is deleted,
  // or ids[2] would be gone and the count would fall to 5.
  ApiAnswer bad = admin_->Delete("/system/operlog/" + std::to_string(ids[2]) + ",x");
  EXPECT_EQ(bad.code(), 500);
  // rfind with position 0 tests for a prefix, which leaves the rest of the message free.
  EXPECT_EQ(bad.msg().rfind("x转换失败：", 0), 0u) << bad.msg();
  EXPECT_EQ(CountTitles(prefix + "%"), 6) << "a bad item deletes nothing";

  // An id that matches no row isn't an error.
  EXPECT_EQ(admin_->Delete("/system/operlog/999999999").code(), 200);
  EXPECT_EQ(CountTitles("操作日志%删除%"), 0) << "deletions write no row";
}

TEST_F(OperLog, CleanHistoryKeepsRecentRowsAndLogsItself) {
  // Zero, a negative number and text that isn't a number all get the same refusal, so a bad value
  // can't reach the deletion as some default age.
  for (const char* days : {"?days=0", "?days=-3", "?days=abc", "?days=", ""}) {
    SCOPED_TRACE(days);
    ApiAnswer refused = admin_->Delete(std::string("/system/operlog/cleanHistory") + days);
    EXPECT_EQ(refused.code(), 500);
    EXPECT_EQ(refused.msg(), "参数错误：天数必须为正整数");
  }

  std::string prefix = UniqueName("history") + "#";
  auto now = datetime::Datetime::Now();
  // The two ages lie on either side of the 7-day limit used below: 30 days must go and 6 must
  // stay.
  for (auto [suffix, age_days] : {std::pair{"old", 30}, std::pair{"recent", 6}}) {
    model::SysOperLog row;
    row.title = prefix + suffix;
    row.status = "0";
    row.oper_time = now.AddDate(0, 0, -age_days);
    ASSERT_TRUE(dal::Insert(*dal::GormDb(), row).ok());
  }
  // The trace title is the same on each run, so rows from earlier clean-ups may exist. Counting
  // first lets the test look for exactly one more.
  int64_t trace_rows = CountTitles("清理操作日志[保留7天内]");
  // %2B is an encoded plus sign, so the server receives "+7" and must accept it as 7, as the title
  // of the trace row confirms. A bare plus in a query is commonly decoded as a space.
  ApiAnswer cleaned = admin_->Delete("/system/operlog/cleanHistory?days=%2B7");
  ASSERT_EQ(cleaned.code(), 200) << cleaned.body;
  EXPECT_EQ(CountTitles(prefix + "old"), 0);
  EXPECT_EQ(CountTitles(prefix + "recent"), 1);

  std::vector<StoredRow> trace = RowsTitled("清理操作日志[保留7天内]");
  ASSERT_EQ(static_cast<int64_t>(trace.size()), trace_rows + 1);
  // The last row has the highest id and is therefore the one this clean-up wrote.
  EXPECT_EQ(trace.back().business_type, 7);
  EXPECT_EQ(trace.back().oper_name, "admin");
  auto written = datetime::Datetime::Parse(trace.back().oper_time);
  ASSERT_TRUE(written.ok()) << trace.back().oper_time;
  // Ten minutes allows for a slow run, yet is tight enough to expose a time stored with a
  // whole-hour zone offset.
  EXPECT_LT(std::chrono::abs(now.Sub(*written)), std::chrono::minutes(10));
}

TEST_F(OperLog, EachRouteNeedsItsPermission) {
  // The role holds only the list permission, so the first call passes and the four below must be
  // refused one by one.
  int64_t role = CreateRole(UniqueName("og"), {MenuIdByPerms("system:operlog:list")});
  ApiClient user;
  ASSERT_FALSE(testing_support::SignInNewUser(user, "og", kPassword, {role}).empty());
  EXPECT_EQ(user.Get("/system/operlog/list?pageNum=1&pageSize=1").code(), 200);
  const std::vector<testing_support::RouteCall> refused = {
      {"DELETE", "/system/operlog/clean"},
      {"DELETE", "/system/operlog/cleanHistory?days=1"},
      {"DELETE", "/system/operlog/1"},
      {"POST", "/system/operlog/export"},
  };
  testing_support::ExpectRoutesRefused(user, refused);
}

// Clearing the whole log would disturb the tests running beside this one, so the service's
// clear-all runs on a copy of the table in a database of its own.
TEST_F(OperLog, DeleteWithoutIdsClearsEveryRow) {
  const auto& env = testing_support::TestEnv::Get();
  // The process id keeps test processes running at the same time from sharing a scratch database.
  std::string scratch = "operlog_scratch_" + std::to_string(::getpid());
  // CURRENT_USER() gives the account the server matched, as user@host. The grant must name that
  // same account, whose host part can be a pattern and not the client's real address.
  auto who = dal::GormDb()->Query("SELECT CURRENT_USER()", {});
  ASSERT_TRUE(who.ok()) << who.error();
  std::string current = who->rows[0][0].value_or("");
  std::string user = current.substr(0, current.find('@'));
  std::string host = current.substr(current.find('@') + 1);
  const std::string& main_db = env.config().mysql.database;
  // Root creates the database, so the test's own account needs the grant before it can connect.
  // CREATE TABLE ... LIKE copies columns and indexes but no rows, so the copy starts empty.
  ASSERT_TRUE(testing_support::RunRootSql("CREATE DATABASE `" + scratch + "`; CREATE TABLE `" +
                                          scratch + "`.sys_oper_log LIKE `" + main_db +
                                          "`.sys_oper_log; GRANT ALL ON `" + scratch + "`.* TO '" +
                                          user + "'@'" + host + "';")
                  .ok());
  dal::GormOptions options = testing_support::TestGormOptions(scratch);
  options.max_open_conns = 2;
  options.max_idle_conns = 2;
  auto db = dal::Gorm::Open(options);
  ASSERT_TRUE(db.ok()) << db.error();
  for (int i = 0; i < 3; ++i) {
    model::SysOperLog row;
    row.title = "row" + std::to_string(i);
    ASSERT_TRUE(dal::Insert(**db, row).ok());
  }
  // The service is built on the scratch connection, so the clearing below can't touch the log
  // shared by the other tests.
  service::OperLogService service(**db);
  // An empty id list means the whole table, not nothing to delete; callers must keep an
  // accidentally empty list away from this method.
  ASSERT_TRUE(service.DeleteOperLog({}).ok());
  auto left = dal::SelectInt(**db, "SELECT COUNT(*) FROM sys_oper_log", {});
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(*left, 0);
  (*db)->Close();
  // The pool is closed and released before the database under it is dropped. The result of the
  // drop is ignored, so a failed clean-up doesn't fail the test.
  db->reset();
  (void)testing_support::RunRootSql("DROP DATABASE `" + scratch + "`");
}

}  // namespace
