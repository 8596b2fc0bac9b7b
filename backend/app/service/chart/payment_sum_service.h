#pragma once
// The payment summaries: the payment records totalled per contract, and the per-contract totals
// (each contract's amount counted once) totalled per party pair and per salesperson. A contract
// without payment records has no row in any of them.

#include <string_view>

#include "app/dto/chart/payment_sum.h"
#include "app/service/chart/report_support.h"
#include "framework/dal/executor.h"
#include "framework/dal/query.h"

namespace service {

// The per-contract aggregate: payment records grouped by contract number with their sums,
// filtered by the request's texts, the salesperson text and the contract amount range.
dal::Query<dto::ContractAggRow> BuildContractAggQuery(dal::Executor& db,
                                                      std::string_view salesperson,
                                                      const dto::PaymentSumListRequest& request);

// HAVING bounds on the group sums over the aggregate t joined to its contracts c: fpje, sjje,
// sqje, wkpje, in this order.
template <class Query>
void ApplyAggHaving(Query& query, const dto::PaymentSumListRequest& request) {
  static constexpr FilterColumn kAggHaving[] = {
      {"fpje", "COALESCE(SUM(t.fpje), 0)"},
      {"sjje", "COALESCE(SUM(t.sjje), 0)"},
      {"sqje", "(COALESCE(SUM(c.htje), 0) - COALESCE(SUM(t.sjje), 0))"},
      {"wkpje", "(COALESCE(SUM(c.htje), 0) - COALESCE(SUM(t.fpje), 0))"}};
  ApplyRangeFilters(query, request, kAggHaving, /*having=*/true);
}

class PaymentSumService {
 public:
  explicit PaymentSumService(dal::Executor& db) : db_(db) {}
  dal::Query<dto::PaymentSumRow> BuildPaymentSumQuery(
      const dto::PaymentSumListRequest& request) const;
  // Ordered by contract number; paging applies to the groups.
  common::Result<ListPage<dto::PaymentSumRow>> GetPaymentSumList(
      bool paging, const dto::PaymentSumListRequest& request) const;

 private:
  dal::Executor& db_;
};

class PartnerSumService {
 public:
  explicit PartnerSumService(dal::Executor& db) : db_(db) {}
  dal::Query<dto::PartnerSumRow> BuildPartnerSumQuery(
      const dto::PartnerSumListRequest& request) const;
  // Ordered by party A, then party B.
  common::Result<ListPage<dto::PartnerSumRow>> GetPartnerSumList(
      bool paging, const dto::PartnerSumListRequest& request) const;

 private:
  dal::Executor& db_;
};

class SalespersonSumService {
 public:
  explicit SalespersonSumService(dal::Executor& db) : db_(db) {}
  dal::Query<dto::SalespersonSumRow> BuildSalespersonSumQuery(
      const dto::SalespersonSumListRequest& request) const;
  // Ordered by salesperson; no salesperson and an empty one are one group.
  common::Result<ListPage<dto::SalespersonSumRow>> GetSalespersonSumList(
      bool paging, const dto::SalespersonSumListRequest& request) const;

 private:
  dal::Executor& db_;
};

// The pair alternatives of a party-pair selection: "(c.htjf = ? AND c.htyf = ?)" for a pair with
// a side set, "(c.htjf IS NULL AND c.htyf IS NULL)" for a pair with both empty, joined with OR.
// Empty when the selection is "", "all", not a JSON array of pairs, or an empty array.
struct PairCondition {
  std::string condition;
  dal::Args args;
};
PairCondition PartnerPairCondition(std::string_view selections);

}  // namespace service
