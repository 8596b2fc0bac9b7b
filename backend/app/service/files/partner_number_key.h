#pragma once
// The unique key of partner numbers. db/schema.sql creates it; a database prepared or restored
// from a dump before the key existed gets it here. The empty number may repeat: the key is on a
// generated column that holds NULL for it.

#include <string_view>

#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

inline constexpr std::string_view kPartnerTable = "partner_management";

// Adds the generated column and its unique key to `table` (a fixed name, never input) unless the
// key is there already. Stored numbers that repeat make it fail with the duplicate-key error and
// leave the table as it was.
common::Status EnsurePartnerNumberKey(dal::Executor& db, std::string_view table = kPartnerTable);

}  // namespace service
