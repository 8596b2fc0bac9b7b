#pragma once
// Requests of the five linked-record families. Create and update bodies carry exactly the keys of
// the table record, so the record itself is the body; the list and export requests are the same
// for every kind.

#include <string>

#include "app/dto/page_request.h"
#include "app/model/files/contract_amendment.h"
#include "app/model/files/contract_breach.h"
#include "app/model/files/contract_claim.h"
#include "app/model/files/contract_execution.h"
#include "app/model/files/payment_history.h"
#include "framework/record/record.h"

namespace dto {

// Query of a list: one contract's records ("htbh"; empty: every record), paged.
struct LinkedRecordListRequest : PageRequest {
  std::string htbh;
};
BOOST_DESCRIBE_STRUCT(LinkedRecordListRequest, (PageRequest), (htbh))

// Form or query of an export: the listed ids, or else the records of one contract.
struct LinkedRecordExportRequest {
  std::string htbh;
  std::string selections;
};
BOOST_DESCRIBE_STRUCT(LinkedRecordExportRequest, (), (htbh, selections))

using SaveContractAmendment = model::ContractAmendment;
using SaveContractBreach = model::ContractBreach;
using SaveContractClaim = model::ContractClaim;
using SaveContractExecution = model::ContractExecution;
using SavePaymentHistory = model::PaymentHistory;

using ContractAmendmentListRequest = LinkedRecordListRequest;
using ContractBreachListRequest = LinkedRecordListRequest;
using ContractClaimListRequest = LinkedRecordListRequest;
using ContractExecutionListRequest = LinkedRecordListRequest;
using PaymentHistoryListRequest = LinkedRecordListRequest;

using ContractAmendmentExportRequest = LinkedRecordExportRequest;
using ContractBreachExportRequest = LinkedRecordExportRequest;
using ContractClaimExportRequest = LinkedRecordExportRequest;
using ContractExecutionExportRequest = LinkedRecordExportRequest;
using PaymentHistoryExportRequest = LinkedRecordExportRequest;

}  // namespace dto
