#pragma once
// The answers of the contract statistics, the home-page dashboard and the chart counts.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/decimal/decimal.h"
#include "framework/record/record.h"

namespace dto {

struct ContractStatistics {
  int64_t total = 0;
  decimal::Decimal total_amount;
  // Status text -> number of contracts; a contract without a status counts under "".
  nlohmann::ordered_json status_counts = nlohmann::ordered_json::object();
};
BOOST_DESCRIBE_STRUCT(ContractStatistics, (), (total, total_amount, status_counts))

struct ContractDashboardUrgent {
  std::string type;   // "expire_soon", "expired", "breach" or "claim"
  std::string level;  // "danger" or "warning"
  std::string htbh;
  std::string htmc;
  std::string desc;
  std::string amount;
  int64_t days = 0;  // end date minus today; 0 for breach and claim items
};
BOOST_DESCRIBE_STRUCT(ContractDashboardUrgent, (), (type, level, htbh, htmc, desc, amount, days))

struct RiskScorePart {
  std::string label;
  std::string detail;
  int64_t points = 0;
};
BOOST_DESCRIBE_STRUCT(RiskScorePart, (), (label, detail, points))

struct ContractDashboardRisk {
  int64_t expire_soon = 0;
  int64_t expired = 0;
  int64_t start_soon = 0;
  int64_t breach_count = 0;
  int64_t claim_count = 0;
  decimal::JsonNumber breach_amount;
  decimal::JsonNumber claim_amount;
  decimal::JsonNumber unpaid_amount;
  int64_t risk_score = 0;
  std::string risk_level;
  std::vector<RiskScorePart> score_parts;
  std::string score_reason;
};
BOOST_DESCRIBE_STRUCT(ContractDashboardRisk, (),
                      (expire_soon, expired, start_soon, breach_count, claim_count, breach_amount,
                       claim_amount, unpaid_amount, risk_score, risk_level, score_parts,
                       score_reason))

struct ContractDashboardResult : ContractStatistics {
  std::vector<ContractDashboardUrgent> urgent;
  ContractDashboardRisk risk;
};
BOOST_DESCRIBE_STRUCT(ContractDashboardResult, (ContractStatistics), (urgent, risk))

struct ChartStatResponse {
  std::string name;
  int64_t count = 0;
  double percentage = 0;
};
BOOST_DESCRIBE_STRUCT(ChartStatResponse, (), (name, count, percentage))

}  // namespace dto
