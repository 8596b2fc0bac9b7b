/*
 * Gives a partner table a unique key on its numbers if it lacks one. A catalogue read decides
 * first, so a table that already has the key is not altered; any database error goes back to the
 * caller.
 */
#include "app/service/files/partner_number_key.h"

#include <string>

namespace service {

namespace {

// The catalogue holds one row per indexed column, so one match is enough, whatever the key's name.
constexpr std::string_view kKeyPresent =
    "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
    "TABLE_NAME = ? AND COLUMN_NAME = 'dwbh_unique' AND NON_UNIQUE = 0";

// The same column and key as db/schema.sql; invisible, so that "SELECT *" and the records never
// see it.
constexpr std::string_view kAddKey =
    " ADD COLUMN IF NOT EXISTS dwbh_unique VARCHAR(50) COLLATE utf8mb4_nopad_bin "
    "AS (NULLIF(dwbh, '')) VIRTUAL INVISIBLE, "
    "ADD UNIQUE KEY IF NOT EXISTS uk_partner_management_dwbh (dwbh_unique)";

}  // namespace

common::Status EnsurePartnerNumberKey(dal::Executor& db, std::string_view table) {
  auto present = dal::SelectInt(db, kKeyPresent, dal::MakeArgs(std::string(table)));
  if (!present.ok()) return std::move(present).TakeError();
  if (*present > 0) return common::Ok();
  // A table name cannot be a bound value here as it is in the look-up, so it is joined into the
  // statement.
  auto added = db.Exec("ALTER TABLE " + std::string(table) + std::string(kAddKey), {});
  if (!added.ok()) return std::move(added).TakeError();
  return common::Ok();
}

}  // namespace service
