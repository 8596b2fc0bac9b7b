#pragma once
// The operation log's writer convention: after a change has succeeded, one row naming what was
// done, by whom, from where. A failed insert never changes the answer.

#include <string>

#include "framework/http/context.h"

namespace utils {

// Business types of the operation log.
enum BusinessType : int {
  kBusinessOther = 0,
  kBusinessInsert = 1,
  kBusinessUpdate = 2,
  kBusinessDelete = 3,
  kBusinessGrant = 4,
  kBusinessImport = 5,
  kBusinessForce = 6,
  kBusinessClean = 7,
};

struct OperLogInfo {
  std::string oper_name;
  std::string oper_ip;
  std::string oper_location;
};

// Operator name as given, client address and its location; never fails.
OperLogInfo GetOperLogInfo(const http::Context& ctx, std::string oper_name);

// Reads the signed-in user's name, fills the row and inserts it outside any transaction,
// ignoring the result.
void WriteOperLog(const http::Context& ctx, std::string title, int business_type);
// The same with operator data taken before the change.
void WriteOperLog(const OperLogInfo& info, std::string title, int business_type);

}  // namespace utils
