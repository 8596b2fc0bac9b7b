/*
 * Renames a table to its name plus "_away" and back in the destructor, so its rows are kept. A
 * failed rename is a nonfatal test failure.
 */
#include "support/table_away.h"

#include <gtest/gtest.h>

#include "framework/dal/gorm.h"

namespace testing_support {
namespace {

void Rename(const std::string& from, const std::string& to) {
  auto renamed = dal::GormDb()->Exec("RENAME TABLE `" + from + "` TO `" + to + "`", {});
  EXPECT_TRUE(renamed.ok()) << renamed.error();
}

}  // namespace

TableAway::TableAway(std::string table) : table_(std::move(table)) {
  Rename(table_, table_ + "_away");
}

TableAway::~TableAway() { Rename(table_ + "_away", table_); }

}  // namespace testing_support
