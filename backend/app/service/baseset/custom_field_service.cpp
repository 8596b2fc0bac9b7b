/*
 * Keeps the titles of custom fields in step across two tables: custom_field_set, which holds the
 * default and the current title, and fieldshow, which holds the displayed copy. Both writing
 * methods change the two tables inside one transaction, so a failure in the second statement also
 * undoes the first.
 */
#include "app/service/baseset/custom_field_service.h"

#include "app/service/baseset/lookup_support.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"

namespace service {
namespace {

// The contract list's rows of the column display settings.
constexpr const char* kOtherContractColumnWithTitle =
    "SELECT COUNT(*) FROM fieldshow WHERE t_name = 'contract' AND field_name <> ? AND f_name = ?";
constexpr const char* kRetitleFieldshow = "UPDATE fieldshow SET f_name = ? WHERE field_name = ?";
constexpr const char* kResetCustomFields =
    "UPDATE custom_field_set SET new_name = old_name WHERE 1 = 1";
// The derived table lets MariaDB read custom_field_set inside an update of another table
// without locking it against itself.
constexpr const char* kResetFieldshow =
    "UPDATE fieldshow SET f_name = (SELECT c.old_name FROM (SELECT field_name, old_name FROM "
    "custom_field_set) AS c WHERE c.field_name = fieldshow.field_name) WHERE field_name IN "
    "(SELECT field_name FROM custom_field_set)";

}  // namespace

common::Result<std::vector<model::CustomFieldSet>> CustomFieldService::GetAllList() const {
  dal::Query<model::CustomFieldSet> query(db_);
  return query.Order("id").Find();
}

common::Result<model::CustomFieldSet> CustomFieldService::GetFieldById(int64_t id) const {
  dal::Query<model::CustomFieldSet> query(db_);
  return OrEmpty(query.Where("id = ?", dal::MakeArgs(id)).Order("id DESC").Take());
}

common::Result<bool> CustomFieldService::TitleShownByOtherColumn(const std::string& field_name,
                                                                 const std::string& title) const {
  // The field's own row is left out of the count, so saving a field under its present title gives
  // false, while one other contract column with that title gives a count of 1 and true.
  auto count = dal::SelectInt(db_, kOtherContractColumnWithTitle, dal::MakeArgs(field_name, title));
  if (!count.ok()) return std::move(count).TakeError();
  return *count > 0;
}

common::Status CustomFieldService::UpdateNewName(int64_t id, const std::string& new_name) const {
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    // The row is read first because it supplies the field_name that links to fieldshow; a failed
    // read returns before either table is changed.
    auto field = dal::FindByKey<model::CustomFieldSet>(tx, id);
    if (!field.ok()) return std::move(field).TakeError();
    RETURN_IF_ERROR(dal::UpdateColumns<model::CustomFieldSet>(
        tx, {{"new_name", dal::MakeArgs(new_name).front()}}, "id = ?", dal::MakeArgs(id)));
    // Without a field_name there is no fieldshow row to match, so only the new title is stored.
    if (field->field_name.empty()) return common::Ok();
    RETURN_IF_ERROR(tx.Exec(kRetitleFieldshow, dal::MakeArgs(new_name, field->field_name)));
    return common::Ok();
  });
}

common::Status CustomFieldService::ResetAll() const {
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(tx.Exec(kResetCustomFields, {}));
    // This statement copies old_name, not the new_name reset above. Its WHERE clause matters:
    // without it, fieldshow rows that belong to no custom field would get a NULL title from the
    // subquery.
    RETURN_IF_ERROR(tx.Exec(kResetFieldshow, {}));
    return common::Ok();
  });
}

}  // namespace service
