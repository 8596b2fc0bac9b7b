/*
 * Builds and runs three grouped reports over payment_history left-joined to contract. The
 * per-contract report filters and groups in a single query. The pair and salesperson reports first
 * total per contract number through BuildContractAggQuery, add their own selection to that inner
 * query, and then let OverAggregate wrap it and join the contracts again. The list methods build
 * the query, add the order and pass it to RunReportList, which counts before it reads.
 * Placeholders are positional, so a condition and its values have to be added together and in the
 * same order.
 */
#include "app/service/chart/payment_sum_service.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/text/split.h"

namespace service {
namespace {

// The aggregate uses MIN() where one value per group is wanted: every row of a group carries
// the same contract (contract numbers are unique), so MIN() is that contract's value.
constexpr FilterColumn kSumText[] = {
    {"htbh", "p.htbh"},   {"htmc", "c.htmc"}, {"htfl", "c.htfl"}, {"htjf", "c.htjf"},
    {"htyf", "c.htyf"},   {"ssxm", "c.ssxm"}, {"htzt", "c.htzt"}, {"moneyType", "c.money_type"},
    {"sfklx", "c.sfklx"}, {"sfbh", "p.sfbh"}, {"jsfs", "p.jsfs"}, {"remarks", "p.remarks"}};
// The aggregate's texts: the salesperson filter sits between party B and the project.
constexpr FilterColumn kAggTextBeforeSalesperson[] = {{"htbh", "p.htbh"},
                                                      {"htmc", "c.htmc"},
                                                      {"htfl", "c.htfl"},
                                                      {"htjf", "c.htjf"},
                                                      {"htyf", "c.htyf"}};
constexpr FilterColumn kAggTextAfterSalesperson[] = {
    {"ssxm", "c.ssxm"}, {"htzt", "c.htzt"}, {"moneyType", "c.money_type"}, {"sfklx", "c.sfklx"},
    {"sfbh", "p.sfbh"}, {"jsfs", "p.jsfs"}, {"remarks", "p.remarks"}};
constexpr FilterColumn kContractAmount[] = {{"htje", "c.htje"}};

// These repeat the expressions of kPaymentSumSelect, so a bound tests the value the row shows;
// change both together. With htje 100 and sjje of 30 and 20, sqje is 50, and an sqjeBegin of 60
// drops the group.
constexpr FilterColumn kPaymentSumHaving[] = {
    {"fpje", "COALESCE(SUM(p.fpje), 0)"},
    {"sjje", "COALESCE(SUM(p.sjje), 0)"},
    {"sqje", "(MIN(c.htje) - COALESCE(SUM(p.sjje), 0))"},
    {"wkpje", "(MIN(c.htje) - COALESCE(SUM(p.fpje), 0))"}};

// Where no contract matches the number, the plain sums still show a value, but sqje and wkpje are
// NULL because MIN(c.htje) is, and a bound on either then drops the group.
constexpr std::string_view kPaymentSumSelect =
    "MIN(p.id) AS id, p.htbh AS htbh, MIN(c.htmc) AS htmc, MIN(c.htfl) AS htfl, MIN(c.htje) AS "
    "htje, MIN(c.money_type) AS money_type, MIN(c.sfklx) AS sfklx, COALESCE(SUM(p.sjje), 0) AS "
    "sjje, (MIN(c.htje) - COALESCE(SUM(p.sjje), 0)) AS sqje, COALESCE(SUM(p.fpje), 0) AS fpje, "
    "(MIN(c.htje) - COALESCE(SUM(p.fpje), 0)) AS wkpje";
// The inner rows carry only the number and its sums, so that the derived table stays narrow
// (it holds one row per contract); the outer query joins each number to its contract once, so
// a contract's amount counts once however many records it has.
constexpr std::string_view kAggSelect =
    "p.htbh AS htbh, COALESCE(SUM(p.sjje), 0) AS sjje, COALESCE(SUM(p.fpje), 0) AS fpje";
// The left join keeps a number that has no contract: its payments still count, and its NULL amount
// adds nothing to SUM(c.htje).
constexpr std::string_view kOuterJoin = "LEFT JOIN contract AS c ON t.htbh = c.htbh";
// The group columns of the outer queries, then the sums.
constexpr std::string_view kOuterSums =
    "MIN(c.htfl) AS htfl, COALESCE(SUM(c.htje), 0) AS htje, MIN(c.money_type) AS money_type, "
    "MIN(c.sfklx) AS sfklx, COALESCE(SUM(t.sjje), 0) AS sjje, (COALESCE(SUM(c.htje), 0) - "
    "COALESCE(SUM(t.sjje), 0)) AS sqje, COALESCE(SUM(t.fpje), 0) AS fpje, (COALESCE(SUM(c.htje), "
    "0) - COALESCE(SUM(t.fpje), 0)) AS wkpje";

// The outer query reading the per-contract aggregate as the derived table t, joined to c.
template <class Row>
dal::Query<Row> OverAggregate(dal::Executor& db, const dal::Query<dto::ContractAggRow>& inner,
                              std::string_view keys, std::string_view group) {
  dal::Query<Row> query(db);
  // The inner query is rendered to text at this point, so every condition must be on it before the
  // call. Its arguments travel with the FROM text, ahead of those of a later HAVING. For a
  // contract of 100 with three payments of 20, the derived table has one row, so the amount sums
  // to 100 and not 300.
  query.Table("(" + inner.SelectSql() + ") AS t", inner.Arguments())
      .Join(kOuterJoin)
      .Select(std::string(keys) + ", " + std::string(kOuterSums))
      .Group(group);
  return query;
}

}  // namespace

dal::Query<dto::ContractAggRow> BuildContractAggQuery(dal::Executor& db,
                                                      std::string_view salesperson,
                                                      const dto::PaymentSumListRequest& request) {
  dal::Query<dto::ContractAggRow> query(db);
  query.Table("payment_history AS p")
      .Join("LEFT JOIN contract AS c ON p.htbh = c.htbh")
      .Select(kAggSelect);
  ApplyTextFilters(query, request, kAggTextBeforeSalesperson);
  // An empty text adds no condition; the partner report relies on this by passing "".
  if (!salesperson.empty()) {
    const bool exact = IsExactMode(request.seach_modle);
    query.Where(TextCondition("c.ywy", exact), dal::MakeArgs(TextBinding(salesperson, exact)));
  }
  // Conditions on c keep or drop all records of a contract together, while sfbh, jsfs and remarks
  // test single payments and so reduce what is summed.
  ApplyTextFilters(query, request, kAggTextAfterSalesperson);
  ApplyRangeFilters(query, request, kContractAmount);
  query.Group("p.htbh");
  return query;
}

PairCondition PartnerPairCondition(std::string_view selections) {
  PairCondition out;
  if (SelectsEverything(selections)) return out;
  // With exceptions off, malformed text yields a discarded value, which is not an array and so
  // ends as no restriction.
  nlohmann::json parsed = nlohmann::json::parse(selections, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return out;
  std::vector<dto::PartnerPair> pairs;
  for (const auto& item : parsed) {
    dto::PartnerPair pair;
    // One unreadable element returns the still empty result and drops the whole selection, which
    // is why conditions are built only after all elements are read. A null element skips the read
    // and keeps a default pair.
    if (!item.is_null() && !record::FromJson(item, pair).ok()) return out;
    pairs.push_back(std::move(pair));
  }
  for (const dto::PartnerPair& pair : pairs) {
    if (!out.condition.empty()) out.condition += " OR ";
    // In SQL "= NULL" is never true, so the pair with both sides empty needs IS NULL and binds
    // nothing. A pair A/B followed by an empty one gives two alternatives but only the arguments A
    // and B.
    if (pair.htjf.empty() && pair.htyf.empty()) {
      out.condition += "(c.htjf IS NULL AND c.htyf IS NULL)";
    } else {
      out.condition += "(c.htjf = ? AND c.htyf = ?)";
      out.args.emplace_back(pair.htjf);
      out.args.emplace_back(pair.htyf);
    }
  }
  return out;
}

dal::Query<dto::PaymentSumRow> PaymentSumService::BuildPaymentSumQuery(
    const dto::PaymentSumListRequest& request) const {
  dal::Query<dto::PaymentSumRow> query(db_);
  query.Table("payment_history AS p")
      .Join("LEFT JOIN contract AS c ON p.htbh = c.htbh")
      .Select(kPaymentSumSelect);
  ApplyTextFilters(query, request, kSumText);
  ApplyRangeFilters(query, request, kContractAmount);
  query.Group("p.htbh");
  // Sums exist only after grouping, so their bounds go into HAVING, unlike the contract amount
  // above, which is tested row by row.
  ApplyRangeFilters(query, request, kPaymentSumHaving, /*having=*/true);
  if (!SelectsEverything(request.selections)) {
    dal::Args numbers;
    // Blank pieces are dropped: "A1, ,B2" selects A1 and B2, and a text of blanks and commas alone
    // restricts nothing.
    for (std::string_view piece : text::Split(request.selections, ",")) {
      std::string_view number = TrimBlanks(piece);
      if (!number.empty()) numbers.emplace_back(std::string(number));
    }
    if (!numbers.empty()) query.WhereIn("p.htbh", std::move(numbers));
  }
  return query;
}

common::Result<ListPage<dto::PaymentSumRow>> PaymentSumService::GetPaymentSumList(
    bool paging, const dto::PaymentSumListRequest& request) const {
  auto query = BuildPaymentSumQuery(request);
  // The order is on the group key, which is unique per row, so consecutive pages neither repeat
  // nor skip a group while the data stays unchanged.
  query.Order("p.htbh");
  return RunReportList(query, paging, request);
}

dal::Query<dto::PartnerSumRow> PartnerSumService::BuildPartnerSumQuery(
    const dto::PartnerSumListRequest& request) const {
  auto inner = BuildContractAggQuery(db_, "", request);
  PairCondition pairs = PartnerPairCondition(request.selections);
  // The pairs restrict the inner query, so this has to come before OverAggregate renders it.
  if (!pairs.condition.empty()) inner.Where(pairs.condition, std::move(pairs.args));
  // unit_key gives a row one text for its pair: A and B become "A|B", and A with a NULL second
  // side becomes "A|".
  auto query = OverAggregate<dto::PartnerSumRow>(
      db_, inner,
      "CONCAT(COALESCE(c.htjf, ''), '|', COALESCE(c.htyf, '')) AS unit_key, c.htjf AS htjf, "
      "c.htyf AS htyf",
      "c.htjf, c.htyf");
  ApplyAggHaving(query, request);
  return query;
}

common::Result<ListPage<dto::PartnerSumRow>> PartnerSumService::GetPartnerSumList(
    bool paging, const dto::PartnerSumListRequest& request) const {
  auto query = BuildPartnerSumQuery(request);
  query.Order("c.htjf, c.htyf");
  return RunReportList(query, paging, request);
}

dal::Query<dto::SalespersonSumRow> SalespersonSumService::BuildSalespersonSumQuery(
    const dto::SalespersonSumListRequest& request) const {
  auto inner = BuildContractAggQuery(db_, request.ywy, request);
  if (!SelectsEverything(request.selections)) {
    dal::Args names;
    // Unlike contract numbers, names are neither trimmed nor dropped when empty, since an empty
    // name can be a selection of its own.
    for (std::string_view piece : text::Split(request.selections, ","))
      names.emplace_back(std::string(piece));
    // COALESCE lets an empty name match contracts whose salesperson is NULL, which a plain IN
    // would never do.
    inner.WhereIn("COALESCE(c.ywy, '')", std::move(names));
  }
  // The same COALESCE expression serves as key, group and, in GetSalespersonSumList, order; change
  // them together.
  auto query = OverAggregate<dto::SalespersonSumRow>(db_, inner, "COALESCE(c.ywy, '') AS ywy",
                                                     "COALESCE(c.ywy, '')");
  ApplyAggHaving(query, request);
  return query;
}

common::Result<ListPage<dto::SalespersonSumRow>> SalespersonSumService::GetSalespersonSumList(
    bool paging, const dto::SalespersonSumListRequest& request) const {
  auto query = BuildSalespersonSumQuery(request);
  query.Order("COALESCE(c.ywy, '')");
  return RunReportList(query, paging, request);
}

}  // namespace service
