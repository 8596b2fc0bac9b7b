#pragma once
// The titles of the six custom contract fields, and their copies in the column display settings
// (fieldshow), which the contract list, export and import take their titles from.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/baseset/custom_field_set.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

class CustomFieldService {
 public:
  explicit CustomFieldService(dal::Gorm& db) : db_(db) {}

  // Every row by id.
  common::Result<std::vector<model::CustomFieldSet>> GetAllList() const;
  // id 0 when there is none.
  common::Result<model::CustomFieldSet> GetFieldById(int64_t id) const;
  // Whether a contract column other than field_name already shows this title.
  common::Result<bool> TitleShownByOtherColumn(const std::string& field_name,
                                               const std::string& title) const;
  // The field's current title, and the title of every fieldshow row of that field, of every
  // list, in one transaction.
  common::Status UpdateNewName(int64_t id, const std::string& new_name) const;
  // Every field and its fieldshow rows back to the default title, in one transaction.
  common::Status ResetAll() const;

 private:
  dal::Gorm& db_;
};

}  // namespace service
