// The five linked-record families over real HTTP, driven by one table of kinds: create, detail,
// the paged list, number uniqueness (also under concurrent creates), update, delete, export, the
// gates and the operation log. The amendment sync and the payment amount rule have tests of their
// own (amendment_sync_test.cpp, payment_rule_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::OperLogRows;
using testing_support::UniqueName;

// A message made of a fixed head, the number as sent and a fixed tail.
struct NumberMessage {
  std::string head;
  std::string tail;
  // The number is inserted exactly as given, so For("") yields the head joined directly to the
  // tail. The empty-number check relies on this.
  std::string For(const std::string& number) const { return head + number + tail; }
};

// One row of the table that the tests loop over. It is filled by position, so a field added,
// removed or moved here must change in the same place in every entry of Kinds().
struct Kind {
  std::string key;  // route key
  std::string table;
  std::string number;  // number column; empty: the kind has no number
  std::string perm;
  NumberMessage create_duplicate;
  NumberMessage update_duplicate;
  std::string invalid_id;
  std::string nothing_to_export;
  std::string log_name;     // "新增" + log_name + "[...]" and "修改" + log_name + "[...]"
  std::string delete_head;  // delete_head + "，共 N 条"
  // The export test compares the whole first row of the workbook with this list, so order and
  // count matter as much as the texts.
  std::vector<std::string> headers;
  // The update test also walks these keys and picks the expected cleared value from the form of
  // the sample value: a readable date means null, a number means zero, other text means the empty
  // string.
  json sample;  // a valid body, without htbh and number

  // Carries no "/api" prefix; the one raw Send call in this suite puts it in front itself.
  std::string Base() const { return "/files/" + key; }
  // Raises the first letter by ASCII arithmetic to form the route suffix: contractClaim gives
  // ContractClaim, hence /addContractClaim. The key must therefore start with a lower-case ASCII
  // letter.
  std::string Name() const {
    return std::string(1, static_cast<char>(key[0] - 'a' + 'A')) + key.substr(1);
  }
  bool numbered() const { return !number.empty(); }
  // Works on a copy, so the shared table stays unchanged between tests. For a kind without a
  // number the second argument is ignored, which lets the loops pass one for every kind.
  json Body(const std::string& htbh, const std::string& no) const {
    json body = sample;
    body["htbh"] = htbh;
    if (numbered()) body[number] = no;
    return body;
  }
  // What the log titles name: the number, or the contract for execution notes.
  std::string Titled(const json& body) const { return body[numbered() ? number : "htbh"]; }
};

// Built once on first use and kept for the whole run, so the references held by the loops stay
// valid.
const std::vector<Kind>& Kinds() {
  // contractExecution has an empty number column and empty duplicate messages, and tests about
  // numbers skip it through numbered(). Amounts keep the JSON type the route answers with: numbers
  // for breach and claim, strings for payments.
  static const std::vector<Kind> kinds = {
      {"contractAmendment",
       "contract_amendment",
       "bgbh",
       "amendment",
       {"新增合同变更失败！该变更编号：", " 已经存在！"},
       {"修改的变更编号：", " 重复，该编号已经存在！"},
       "无效的合同变更记录ID",
       "没有可导出的合同变更数据！",
       "合同变更",
       "删除合同变更记录",
       {"合同编号", "变更编号", "变更项目", "变更前", "变更后", "变更说明", "变更日期", "申请人",
        "申请日期", "批准人", "批准日期", "备注", "录入人", "录入日期", "修改人", "修改日期"},
       {{"sqrq", "2024-03-01"},
        {"sqr", "申请人甲"},
        {"bgxm", ""},
        {"bgq", "前"},
        {"bgh", "后"},
        {"bgsm", "说明"},
        {"bgrq", "2024-03-02"},
        {"pzr", "批准人乙"},
        {"pzrq", "2024-03-03"},
        {"remarks", "备注一"},
        {"lrr", "录入者"},
        {"lrrq", "2024-03-04"}}},
      {"contractBreach",
       "contract_breach",
       "wybh",
       "breach",
       {"新增合同违约失败！该违约编号：", " 已经存在！"},
       {"修改的违约编号：", " 重复，该编号已经存在！"},
       "无效合同违约记录ID",
       "没有可导出的合同违约数据！",
       "合同违约",
       "删除合同违约记录",
       {"合同编号", "违约编号", "对方当事人", "合同阶段", "违约金额", "违约原因", "处理程序",
        "处理结果", "违约开始时间", "违约结束时间", "备注", "录入人", "录入日期", "修改人",
        "修改日期"},
       {{"dfdsr", "对方"},
        {"htjd", "阶段一"},
        {"wyje", 1500.5},
        {"wyyy", "原因"},
        {"clcx", "程序"},
        {"cljg", "结果"},
        {"wyksrq", "2024-04-01"},
        {"wyjsrq", "2024-04-30"},
        {"remarks", "备注二"},
        {"lrr", "录入者"},
        {"lrrq", "2024-04-02"}}},
      {"contractClaim",
       "contract_claim",
       "spbh",
       "claim",
       {"新增合同索赔失败！该索赔编号：", " 已经存在！"},
       {"修改的索赔编号：", " 重复，该编号已经存在！"},
       "无效合同索赔记录ID",
       "没有可导出的合同索赔数据！",
       "合同索赔",
       "删除合同索赔记录",
       {"合同编号", "索赔编号", "索赔日期", "索赔依据", "索赔方式", "索赔金额", "索赔原因", "备注",
        "录入人", "录入日期", "修改人", "修改日期"},
       {{"sprq", "2024-05-01"},
        {"spyj", "依据"},
        {"spfs", "方式"},
        {"spje", 88.25},
        {"spyy", "原因"},
        {"remarks", "备注三"},
        {"lrr", "录入者"},
        {"lrrq", "2024-05-02"}}},
      {"contractExecution",
       "contract_execution",
       "",
       "execution",
       {},
       {},
       "无效的执行情况记录ID",
       "没有可导出的执行情况数据！",
       "合同执行情况",
       "删除合同执行情况",
       {"合同编号", "执行日期", "执行情况说明", "执行进度", "执行责任人", "录入人", "录入日期",
        "修改人", "修改日期"},
       {{"zxrq", "2024-06-01"},
        {"htzxqksm", "情况说明"},
        {"zxjd", "50%"},
        {"zrr", "负责人"},
        {"lrr", "录入者"},
        {"lrrq", "2024-06-02"}}},
      {"paymentHistory",
       "payment_history",
       "sfbh",
       "payment",
       {"新增收付款记录失败！该收付编号：", " 已经存在！"},
       {"修改收付款记录失败！该收付编号：", " 已经存在！"},
       "无效的收付款记录ID",
       "没有可导出的收付款记录数据！",
       "收付款记录",
       "删除收付款记录",
       {"合同编号", "收付编号", "结算方式", "收付日期", "发票金额", "实际金额", "备注", "录入人",
        "录入日期", "修改人", "修改日期"},
       {{"jsfs", "转账"},
        {"fpje", "1500.5"},
        {"sjje", "20.25"},
        {"sfrq", "2024-07-01"},
        {"remarks", "备注四"},
        {"lrr", "录入者"},
        {"lrrq", "2024-07-02"}}},
  };
  return kinds;
}

// A placeholder can bind only a value, not a table name, so the table comes from Kinds() by
// concatenation and the contract number is bound.
int64_t RowsOf(const Kind& kind, const std::string& htbh) {
  return CountRows("SELECT COUNT(*) FROM " + kind.table + " WHERE htbh = ?", dal::MakeArgs(htbh));
}

std::string Today() { return datetime::Date::Now().FormatDate(); }

// The string check must come first, because get<std::string>() throws on a number such as 1500.5.
// A text column whose sample happened to parse as a date would be taken for a date column.
bool IsDateText(const json& value) {
  return value.is_string() && datetime::Date::Parse(value.get<std::string>()).ok();
}

// Shares the signed-in admin client through static helpers. Rows created by one test stay in the
// tables for the next, so tests use UniqueName for contracts and numbers and count by those.
class LinkedRecords : public testing_support::AdminSuite {
 protected:
  // Creates a record through the route and gives its id.
  static int64_t Create(const Kind& kind, const json& body) {
    ApiAnswer answer = admin().PostJson(kind.Base() + "/add" + kind.Name(), body);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failed create the function goes on and returns the newest older id of the
    // contract, or 0.
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // The id is read from the table as the highest one under this contract. That is the new record
    // only while creates for the contract run one after another, as they do in every test that
    // calls this helper.
    return CountRows("SELECT COALESCE(MAX(id), 0) FROM " + kind.table + " WHERE htbh = ?",
                     dal::MakeArgs(body["htbh"].get<std::string>()));
  }
  // A missing row also answers 200 with an empty record, so a caller that wants to know whether
  // the record exists has to look at the id in the result.
  static json Detail(const Kind& kind, int64_t id) {
    ApiAnswer answer = admin().Get(kind.Base() + "/" + std::to_string(id));
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return answer.json["data"];
  }
  // Returns the answer unchecked, because several tests expect the update to be refused.
  static ApiAnswer Update(const Kind& kind, const json& body) {
    return admin().PostJson(kind.Base() + "/update" + kind.Name(), body);
  }
};

TEST_F(LinkedRecords, CreateStoresTheBodyAndDetailAnswersIt) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    json body = kind.Body(UniqueName("HT-c"), UniqueName("NO-c"));
    int64_t id = Create(kind, body);
    // Fatal, because the detail checks below mean nothing without a stored record.
    ASSERT_GT(id, 0);
    json data = Detail(kind, id);
    EXPECT_EQ(data["id"], id);
    // Each value must come back in the type and form it was sent: 1500.5 as a number for breach,
    // "1500.5" as a string for payments.
    for (const auto& [key, value] : body.items()) EXPECT_EQ(data[key], value) << key;
    // The change stamps stay empty until the first update; the update test checks that they are
    // then filled.
    EXPECT_EQ(data["xgr"], "");
    EXPECT_TRUE(data["xgrq"].is_null());
    // The title holds a fresh number or contract, so exactly one row can match. The second
    // argument follows the action: 1 for create here, 2 for update and 3 for delete in the tests
    // below.
    EXPECT_EQ(OperLogRows("新增" + kind.log_name + "[" + kind.Titled(body) + "]", 1), 1);

    // An id without a row answers the empty record; an id that does not read is refused.
    json none = Detail(kind, id + 1000000);
    EXPECT_EQ(none["id"], 0);
    EXPECT_EQ(none["htbh"], "");
    EXPECT_TRUE(none["lrrq"].is_null());
    // The whole piece must read as a number; "12x" must not pass as 12.
    ApiAnswer bad = admin().Get(kind.Base() + "/12x");
    EXPECT_EQ(bad.code(), 500);
    EXPECT_EQ(bad.msg(), kind.invalid_id);
  }
}

TEST_F(LinkedRecords, ListPagesOneContractInIdOrder) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-l");
    std::vector<int64_t> ids;
    // Creates run in sequence, so the ids are collected in ascending order, the order the pages
    // must follow.
    for (int i = 0; i < 3; ++i) ids.push_back(Create(kind, kind.Body(htbh, UniqueName("NO-l"))));
    // A fourth record under another contract. If the contract filter were lost, the total below
    // would exceed 3.
    Create(kind, kind.Body(UniqueName("HT-other"), UniqueName("NO-l")));

    struct Case {
      std::string query;
      std::vector<int64_t> ids;
    };
    // With three records and a page size of 2, page 2 holds only the third. A page number of 0 or
    // none acts as the first page, while a page size of 0 or none gives no rows.
    const Case cases[] = {
        {"pageNum=1&pageSize=2", {ids[0], ids[1]}},
        {"pageNum=2&pageSize=2", {ids[2]}},
        {"pageNum=0&pageSize=10", ids},
        {"pageSize=10", ids},
        {"pageNum=1&pageSize=0", {}},
        {"pageNum=1", {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.query);
      ApiAnswer answer = admin().Get(kind.Base() + "/list?htbh=" + htbh + "&" + c.query);
      ASSERT_EQ(answer.code(), 200) << answer.body;
      // The total counts all matches and not the page, so it stays 3 even where the page is empty.
      EXPECT_EQ(answer.json["total"], 3);
      // An empty page must be an array and not null. Looping over a null value would simply run
      // zero times, and the empty cases would pass unnoticed.
      ASSERT_TRUE(answer.json["rows"].is_array());
      std::vector<int64_t> got;
      for (const auto& row : answer.json["rows"]) got.push_back(row["id"]);
      EXPECT_EQ(got, c.ids);
    }
    // Without a contract number every record of the kind counts.
    ApiAnswer all = admin().Get(kind.Base() + "/list?pageNum=1&pageSize=1");
    // A lower bound only, since records from other tests share the table: the three above plus the
    // one under the other contract.
    EXPECT_GE(all.json["total"].get<int64_t>(), 4);
    // A page number that does not read is refused, unlike one left out, which the cases above
    // accept.
    ApiAnswer bad = admin().Get(kind.Base() + "/list?pageNum=x&pageSize=1");
    EXPECT_EQ(bad.code(), 500);
  }
}

TEST_F(LinkedRecords, NumbersInUseAreRefused) {
  for (const Kind& kind : Kinds()) {
    if (!kind.numbered()) continue;
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-n");
    const std::string taken = UniqueName("NO-n");
    int64_t first = Create(kind, kind.Body(htbh, taken));
    // Gets a number of its own so that the update below can try to move it onto the taken one.
    int64_t second = Create(kind, kind.Body(htbh, UniqueName("NO-n")));

    ApiAnswer again = admin().PostJson(kind.Base() + "/add" + kind.Name(), kind.Body(htbh, taken));
    EXPECT_EQ(again.code(), 500);
    EXPECT_EQ(again.msg(), kind.create_duplicate.For(taken));
    // Numbers compare exactly: another case or a trailing blank is another number.
    Create(kind, kind.Body(htbh, taken + " "));

    json moved = kind.Body(htbh, taken);
    moved["id"] = second;
    ApiAnswer clash = Update(kind, moved);
    EXPECT_EQ(clash.code(), 500);
    EXPECT_EQ(clash.msg(), kind.update_duplicate.For(taken));
    // The refused update must leave the stored number as it was, not merely answer with an error.
    EXPECT_NE(Detail(kind, second)[kind.number], taken);

    // A record keeps its own number.
    json same = kind.Body(htbh, taken);
    // The uniqueness check has to leave out the record being updated, otherwise saving it with an
    // unchanged number would be refused.
    same["id"] = first;
    EXPECT_EQ(Update(kind, same).code(), 200);

    // The empty number is a number like any other.
    const std::string empty_htbh = UniqueName("HT-e");
    // The answer is left unchecked because an earlier run may already have stored the empty
    // number. Either way one such record exists afterwards.
    admin().PostJson(kind.Base() + "/add" + kind.Name(), kind.Body(empty_htbh, ""));
    // Sent under a different contract than the one before, so the refusal also shows that a number
    // is unique across contracts and not just within one.
    ApiAnswer empty = admin().PostJson(kind.Base() + "/add" + kind.Name(), kind.Body(htbh, ""));
    EXPECT_EQ(empty.code(), 500);
    EXPECT_EQ(empty.msg(), kind.create_duplicate.For(""));
    // Counts over the whole table without a contract filter; exactly one record may hold the empty
    // number.
    EXPECT_EQ(
        CountRows("SELECT COUNT(*) FROM " + kind.table + " WHERE " + kind.number + " = ''", {}), 1);
  }
}

TEST_F(LinkedRecords, ConcurrentCreatesOfOneNumberStoreOne) {
  constexpr int kRequests = 6;
  for (const Kind& kind : Kinds()) {
    if (!kind.numbered()) continue;
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-r");
    const std::string number = UniqueName("NO-r");
    // All six requests carry the same contract and number, so whichever is stored first makes the
    // other five duplicates.
    std::vector<ApiAnswer> answers = testing_support::PostJsonConcurrently(
        admin().token(), kind.Base() + "/add" + kind.Name(),
        std::vector<json>(kRequests, kind.Body(htbh, number)));
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                            [](const ApiAnswer& a) { return a.code() == 200; }),
              1);
    // The losers must get the ordinary duplicate message, just as in a sequential create, and not
    // some other error from the collision.
    for (const ApiAnswer& answer : answers) {
      if (answer.code() != 200) {
        EXPECT_EQ(answer.msg(), kind.create_duplicate.For(number)) << answer.body;
      }
    }
    // Confirms the outcome in the table itself. The contract is fresh for each kind, so only rows
    // from this round are counted.
    EXPECT_EQ(RowsOf(kind, htbh), 1);
  }
}

TEST_F(LinkedRecords, UpdateRewritesEveryColumnButTheEntryStamps) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    const std::string number = UniqueName("NO-u");
    json body = kind.Body(UniqueName("HT-u"), number);
    int64_t id = Create(kind, body);

    // Keys left out are cleared; lrr and lrrq stay as created; the record may change contract.
    json change = {
        {"id", id}, {"htbh", UniqueName("HT-moved")}, {"lrr", "别人"}, {"lrrq", "2020-01-01"}};
    // The number is sent again because a key left out is cleared, and an empty number is subject
    // to the uniqueness check like any other.
    if (kind.numbered()) change[kind.number] = number;
    ApiAnswer answer = Update(kind, change);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    json data = Detail(kind, id);
    EXPECT_EQ(data["htbh"], change["htbh"]);
    EXPECT_EQ(data["lrr"], body["lrr"]);
    EXPECT_EQ(data["lrrq"], body["lrrq"]);
    // The change stamps come from the signed-in user and the current day, not from the request,
    // which sends neither.
    EXPECT_EQ(data["xgr"], "admin");
    EXPECT_EQ(data["xgrq"], Today());
    // Of the sample keys, change holds only lrr and lrrq, which are skipped here; all others were
    // left out of the request and must be cleared.
    for (const auto& [key, value] : kind.sample.items()) {
      if (key == "lrr" || key == "lrrq") continue;
      SCOPED_TRACE(key);
      if (IsDateText(value)) {
        EXPECT_TRUE(data[key].is_null());  // a date
      } else if (value.is_number() || key == "fpje" || key == "sjje") {
        // The payment amounts are strings in the sample, so they are named by key above. Cleared
        // amounts may answer as the number 0 or the text "0": 1500.5 becomes 0, "20.25" becomes
        // "0".
        EXPECT_TRUE(data[key] == 0 || data[key] == "0") << data[key];
      } else {
        EXPECT_EQ(data[key], "");
      }
    }
    // For execution notes the title names the contract after the move, not the one the record was
    // created under.
    const std::string titled = kind.numbered() ? number : change["htbh"].get<std::string>();
    EXPECT_EQ(OperLogRows("修改" + kind.log_name + "[" + titled + "]", 2), 1);
  }
}

TEST_F(LinkedRecords, UpdateOfAMissingIdChangesNothing) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-m");
    const std::string number = UniqueName("NO-m");
    // Two ways for a record to be missing: the zero id, and a well-formed id far above those the
    // tests create.
    for (int64_t missing : {int64_t{0}, int64_t{987654321}}) {
      json body = kind.Body(htbh, number);
      body["id"] = missing;
      ApiAnswer answer = Update(kind, body);
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), kind.invalid_id);
    }
    // An update must not fall back to inserting a record when the id has no row.
    EXPECT_EQ(RowsOf(kind, htbh), 0);
    // Builds the title a successful update would have logged and expects no such row, so a refused
    // update leaves no trace under that title.
    EXPECT_EQ(
        OperLogRows("修改" + kind.log_name + "[" + (kind.numbered() ? number : htbh) + "]", 2), 0);
  }
}

TEST_F(LinkedRecords, UnreadableBodiesAreRefused) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    for (const std::string& path : {"/add" + kind.Name(), "/update" + kind.Name()}) {
      // In turn: text that is no JSON, JSON that is no object, a date with month 13, and an id
      // given as a string instead of a number.
      for (const char* text :
           {"not json", "[1]", "{\"lrrq\": \"2024-13-01\"}", "{\"id\": \"7\"}"}) {
        SCOPED_TRACE(path + " " + text);
        // Sent raw because PostJson takes a JSON value and could not carry malformed text.
        ApiAnswer answer =
            admin().Send("POST", "/api" + kind.Base() + path, text, "application/json");
        EXPECT_EQ(answer.code(), 500);
        // The wording differs with the cause, so only the presence of a message is required.
        EXPECT_FALSE(answer.msg().empty());
      }
    }
  }
}

TEST_F(LinkedRecords, DeleteRemovesTheIdsThatRead) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-d");
    std::vector<int64_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Create(kind, kind.Body(htbh, UniqueName("NO-d"))));

    // Pieces are not trimmed: " 2" is no id, so nothing reads and the request is refused.
    for (const std::string& unread :
         {std::string("x"), std::string("%20") + std::to_string(ids[1]), std::string(",")}) {
      SCOPED_TRACE(unread);
      ApiAnswer refused = admin().Delete(kind.Base() + "/" + unread);
      EXPECT_EQ(refused.code(), 500);
      EXPECT_EQ(refused.msg(), kind.invalid_id);
    }
    // One refused request named the real id of the second record behind a blank, so all three rows
    // must still be there.
    EXPECT_EQ(RowsOf(kind, htbh), 3);

    // The count logged is that of the ids read, also of ids without a row.
    ApiAnswer answer = admin().Delete(kind.Base() + "/" + std::to_string(ids[0]) + ",x," +
                                      std::to_string(ids[2]) + ",999999999");
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(RowsOf(kind, htbh), 1);
    // The survivor has to be the record that was not listed, which the row count alone does not
    // show.
    EXPECT_EQ(Detail(kind, ids[1])["id"], ids[1]);
    // Two ids with rows and 999999999 read, "x" does not, hence 3 although only two rows went. The
    // title has nothing unique in it, so earlier runs may have logged the same one and only a
    // lower bound holds.
    EXPECT_GE(OperLogRows(kind.delete_head + "，共 3 条", 3), 1);
  }
}

TEST_F(LinkedRecords, ExportWritesTheListedIdsOrTheContract) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    const std::string htbh = UniqueName("HT-x");
    const std::string other = UniqueName("HT-y");
    int64_t a = Create(kind, kind.Body(htbh, UniqueName("NO-x")));
    int64_t b = Create(kind, kind.Body(htbh, UniqueName("NO-x")));
    int64_t c = Create(kind, kind.Body(other, UniqueName("NO-y")));

    struct Case {
      httplib::Params form;
      std::vector<int64_t> ids;  // empty: nothing to export
    };
    // Ids in descending order, with a blank after the comma and a piece that does not read. The
    // export still finds both records, so it accepts the blank that the delete route refuses.
    const std::string listed = std::to_string(c) + ", " + std::to_string(a) + ",x";
    // A non-empty selection decides alone, even over the contract sent with it. An empty one falls
    // back to the contract. "all" is not empty but holds no id, so nothing is exported, and the
    // same goes for no selection and no contract.
    const Case cases[] = {
        {{{"htbh", htbh}, {"selections", listed}}, {a, c}},  // any contract, id order
        {{{"htbh", htbh}, {"selections", ""}}, {a, b}},     {{{"htbh", other}}, {c}},
        {{{"htbh", htbh}, {"selections", "all"}}, {}},      {{{"selections", ""}}, {}},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.ids.size());
      ApiAnswer answer = admin().PostForm(kind.Base() + "/export", test.form);
      if (test.ids.empty()) {
        EXPECT_EQ(answer.code(), 500);
        EXPECT_EQ(answer.msg(), kind.nothing_to_export);
        continue;
      }
      // A successful export is a workbook and not a JSON answer, so the HTTP status is checked
      // here instead of the code in the body.
      ASSERT_EQ(answer.status, 200);
      // rfind with position 0 tests for a prefix. The file name must start with the route key and
      // an underscore; what follows is left open.
      EXPECT_EQ(answer.headers.find("Content-Disposition")
                    ->second.rfind("attachment; filename=\"" + kind.key + "_", 0),
                0u);
      auto rows = testing_support::WorkbookRows(answer.body);
      ASSERT_TRUE(rows.ok()) << rows.error();
      // One row more than the records, for the header; record i is therefore found in row i + 1.
      ASSERT_EQ(rows->size(), test.ids.size() + 1);
      EXPECT_EQ((*rows)[0], kind.headers);
      for (size_t i = 0; i < test.ids.size(); ++i) {
        json record = Detail(kind, test.ids[i]);
        EXPECT_EQ(excel::CellAt((*rows)[i + 1], 0), record["htbh"]);
        // The second column is the number, or the execution date for the kind that has none.
        EXPECT_EQ(excel::CellAt((*rows)[i + 1], 1),
                  kind.numbered() ? record[kind.number] : record["zxrq"]);
      }
    }
    // The query string serves as well as the form.
    ApiAnswer by_query = admin().PostForm(kind.Base() + "/export?htbh=" + other, {});
    EXPECT_EQ(by_query.status, 200);
    // A refusal would arrive as JSON with a code, so a null value here tells that the body is not
    // such an answer.
    EXPECT_TRUE(by_query.json.is_null());
  }
}

TEST_F(LinkedRecords, ChangesNeedTheirPermissionAndListsASignIn) {
  const std::string name = UniqueName("lr_plain_");
  testing_support::CreateUser(name, "plain-pass-1");
  ApiClient plain;
  // Fatal, because without a session the checks below would show the missing sign-in instead of
  // the missing permission.
  ASSERT_FALSE(plain.Login(name, "plain-pass-1").empty());
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.key);
    EXPECT_EQ(plain.Get(kind.Base() + "/list?pageNum=1&pageSize=1").code(), 200);
    // Needs no record with id 1, since an id without a row also answers 200.
    EXPECT_EQ(plain.Get(kind.Base() + "/1").code(), 200);
    // Fixed names will do here, as none of these requests may get as far as storing anything.
    const ApiAnswer refused[] = {
        plain.PostJson(kind.Base() + "/add" + kind.Name(), kind.Body("HT-gate", "NO-gate")),
        plain.PostJson(kind.Base() + "/update" + kind.Name(), kind.Body("HT-gate", "NO-gate")),
        plain.PostForm(kind.Base() + "/export", {{"htbh", "HT-gate"}}),
        plain.Delete(kind.Base() + "/1"),
    };
    for (const ApiAnswer& answer : refused) {
      EXPECT_EQ(answer.code(), 601) << answer.body;
      EXPECT_EQ(answer.msg(), "权限不足");
    }
    // A client that never signs in. It must get 401, distinct from the 601 for a signed-in user
    // without the permission.
    ApiClient anonymous;
    EXPECT_EQ(anonymous.Get(kind.Base() + "/list").code(), 401);
  }
}

TEST_F(LinkedRecords, SuggestionOnRequestIsTheDayPrefixAndFourDigits) {
  // The layout is written as a reference date and gives year, month and day without separators,
  // such as 20240301.
  const std::string day = datetime::Date::Now().Format("20060102");
  // Execution notes have no number and so no route in this table.
  const std::pair<std::string, std::string> routes[] = {
      {"/files/contractAmendment/getBgbhAutoSet", "BG-"},
      {"/files/contractBreach/getWybhAutoSet", "WY-"},
      {"/files/contractClaim/getSpbhAutoSet", "SP-"},
      {"/files/paymentHistory/getSfbhAutoSet", "SF-"},
  };
  for (const auto& [path, prefix] : routes) {
    SCOPED_TRACE(path);
    ApiAnswer answer = admin().Get(path + "?Isadd=true");
    ASSERT_EQ(answer.code(), 200) << answer.body;
    std::string suggestion = answer.json["data"];
    // The 13 characters after the prefix are eight for the day, one dash and four for the
    // sequence: BG-20240301-0001 has 3 + 13 = 16.
    ASSERT_EQ(suggestion.size(), prefix.size() + 13);
    EXPECT_EQ(suggestion.substr(0, prefix.size() + 9), prefix + day + "-");
  }
}

}  // namespace
