#pragma once
// The five detail reports: the rows of one linked table, each with columns of its contract
// (left-joined on the contract number, so records without a contract are listed too).
//
//   service::PaymentInfoService service(*dal::GormDb());
//   auto page = service.GetPaymentInfoList(/*paging=*/true, request);   // rows and total

#include <span>
#include <string_view>

#include "app/dto/chart/detail_info_request.h"
#include "app/dto/chart/detail_info_row.h"
#include "app/service/chart/report_support.h"
#include "framework/dal/executor.h"
#include "framework/dal/query.h"

namespace service {

// The fixed texts of one detail report.
struct DetailReport {
  std::string_view from;       // the linked table with its alias
  std::string_view join;       // the contract join
  std::string_view select;     // every column "AS" its row member
  std::string_view id_column;  // order and selection column
  std::span<const FilterColumn> text_filters;
  std::span<const FilterColumn> range_filters;
};

// Builds and reads one detail report; the named services below fix which.
template <class Request, class Row>
class DetailReportService {
 public:
  DetailReportService(dal::Executor& db, const DetailReport& report) : db_(db), report_(report) {}

  // Table, join, select list and every condition, in this order: text filters, ranges, the
  // archive filter (when the request has one and it was sent), the id selection.
  dal::Query<Row> BuildQuery(const Request& request) const {
    dal::Query<Row> query(db_);
    query.Table(report_.from).Join(report_.join).Select(report_.select);
    ApplyTextFilters(query, request, report_.text_filters);
    ApplyRangeFilters(query, request, report_.range_filters);
    if constexpr (requires { request.htsfgd; }) {
      if (request.htsfgd) query.Where("c.htsfgd = ?", dal::MakeArgs(*request.htsfgd));
    }
    ApplyIdSelection(query, report_.id_column, request.selections);
    return query;
  }

  // In id order; the selection narrows the rows but leaves counting and paging as they are.
  common::Result<ListPage<Row>> GetList(bool paging, const Request& request) const {
    dal::Query<Row> query = BuildQuery(request);
    query.Order(report_.id_column);
    return RunReportList(query, paging, request);
  }

 private:
  dal::Executor& db_;
  const DetailReport& report_;
};

class PaymentInfoService
    : public DetailReportService<dto::PaymentInfoListRequest, dto::PaymentInfoRow> {
 public:
  explicit PaymentInfoService(dal::Executor& db);
  common::Result<ListPage<dto::PaymentInfoRow>> GetPaymentInfoList(
      bool paging, const dto::PaymentInfoListRequest& request) const {
    return GetList(paging, request);
  }
};

class ExecutionInfoService
    : public DetailReportService<dto::ExecutionInfoListRequest, dto::ExecutionInfoRow> {
 public:
  explicit ExecutionInfoService(dal::Executor& db);
  common::Result<ListPage<dto::ExecutionInfoRow>> GetExecutionInfoList(
      bool paging, const dto::ExecutionInfoListRequest& request) const {
    return GetList(paging, request);
  }
};

class AmendmentInfoService
    : public DetailReportService<dto::AmendmentInfoListRequest, dto::AmendmentInfoRow> {
 public:
  explicit AmendmentInfoService(dal::Executor& db);
  common::Result<ListPage<dto::AmendmentInfoRow>> GetAmendmentInfoList(
      bool paging, const dto::AmendmentInfoListRequest& request) const {
    return GetList(paging, request);
  }
};

class BreachInfoService
    : public DetailReportService<dto::BreachInfoListRequest, dto::BreachInfoRow> {
 public:
  explicit BreachInfoService(dal::Executor& db);
  common::Result<ListPage<dto::BreachInfoRow>> GetBreachInfoList(
      bool paging, const dto::BreachInfoListRequest& request) const {
    return GetList(paging, request);
  }
};

class ClaimInfoService : public DetailReportService<dto::ClaimInfoListRequest, dto::ClaimInfoRow> {
 public:
  explicit ClaimInfoService(dal::Executor& db);
  common::Result<ListPage<dto::ClaimInfoRow>> GetClaimInfoList(
      bool paging, const dto::ClaimInfoListRequest& request) const {
    return GetList(paging, request);
  }
};

}  // namespace service
