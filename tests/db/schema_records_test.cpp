// Every described record of the models reads back from its table: each column it names exists
// with a type that fits the member, and the seeded rows read into the records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

#include "app/model/files/partner_management.h"
#include "app/model/system/base_set.h"
#include "app/model/system/sys_annountcement.h"
#include "app/model/system/sys_annountcement_send.h"
#include "app/model/system/sys_logininfor.h"
#include "app/model/system/sys_menu.h"
#include "app/model/system/sys_oper_log.h"
#include "app/model/system/sys_role.h"
#include "app/model/system/sys_role_menu.h"
#include "app/model/system/sys_user.h"
#include "app/model/system/sys_user_role.h"
#include "common/decimal/decimal.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "support/test_env.h"

namespace {

// Checks the model records against the live schema in two ways: by the declared type of each
// column, and by reading rows into the records. A member type is first stripped of std::optional,
// then mapped to the SQL types that may hold it, and that list is searched for the type
// information_schema reports. An optional int64_t, for example, is judged as an integer and so
// fits a bigint column. A last test looks for the expected tables by name, whether or not a record
// describes them.
template <class V>
struct Unwrap {
  using type = V;
};
// Whether a column allows NULL is not compared: an optional member and a plain one of the same
// type accept the same SQL types.
template <class V>
struct Unwrap<std::optional<V>> {
  using type = V;
};

// The SQL data types (information_schema DATA_TYPE) a member type may be stored in.
template <class V>
std::vector<std::string> FittingSqlTypes() {
  using T = typename Unwrap<V>::type;
  // The bool test has to come before the integral one, because is_integral_v is true for bool as
  // well and would let a flag sit in an int or bigint column. A type that no branch lists gets an
  // empty list, so its field fails the check until a branch is added for it.
  if constexpr (std::is_same_v<T, bool>)
    return {"tinyint", "bit"};
  else if constexpr (std::is_integral_v<T>)
    return {"tinyint", "smallint", "mediumint", "int", "bigint"};
  else if constexpr (std::is_same_v<T, double>)
    return {"double", "float", "decimal"};
  else if constexpr (std::is_same_v<T, decimal::Decimal>)
    return {"decimal"};
  else if constexpr (std::is_same_v<T, datetime::Date>)
    return {"date"};
  else if constexpr (std::is_same_v<T, datetime::Datetime>)
    return {"datetime", "timestamp"};
  else if constexpr (std::is_same_v<T, std::string>)
    return {"char", "varchar", "text", "tinytext", "mediumtext", "longtext"};
  else
    return {};
}

class SchemaRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::InitForTests(); }

  // Maps column name to bare data type, such as varchar without its length. A table that does not
  // exist and a query that fails both give an empty map, which the caller reports as a missing
  // table.
  static std::map<std::string, std::string> ColumnTypes(std::string_view table) {
    auto rows = dal::GormDb()->Query(
        "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?",
        dal::MakeArgs(std::string(table)));
    std::map<std::string, std::string> out;
    if (rows.ok())
      for (const auto& row : rows->rows) out[*row[0]] = *row[1];
    return out;
  }

  // Works for a described record type that has a static TableName(). The trace names the table,
  // since the same assertions run for many types.
  template <class T>
  static void ExpectRecordFitsTable() {
    SCOPED_TRACE(std::string(T::TableName()));
    auto types = ColumnTypes(T::TableName());
    // A fatal failure returns from this function alone, so the calls for the other models still
    // run.
    ASSERT_FALSE(types.empty()) << "table missing";
    // Just a carrier for the field walk: the member types and their metadata are used, the values
    // are not.
    T probe{};
    record::ForEachField(probe, [&](const record::FieldMeta& meta, const auto& member) {
      // A member without a column name is not stored in the table and has nothing to compare.
      if (meta.column.empty()) return;
      using V = std::remove_cvref_t<decltype(member)>;
      // A member that is itself a described record is no single column value, and FittingSqlTypes
      // has no branch for it.
      if constexpr (!record::Described<V>) {
        auto it = types.find(meta.column);
        // Inside the lambda a failed ASSERT leaves just this field's visit, so it->second is not
        // reached with an end iterator and the walk goes on to the next field.
        ASSERT_NE(it, types.end()) << "no column " << meta.column;
        auto fitting = FittingSqlTypes<V>();
        EXPECT_NE(std::find(fitting.begin(), fitting.end(), it->second), fitting.end())
            << meta.column << " is " << it->second;
      }
    });
    // Builds a quoted list such as `id`,`name`. The backticks keep a column named like an SQL
    // keyword valid.
    std::string columns;
    for (const auto& column : record::Columns<T>())
      columns += (columns.empty() ? "`" : ",`") + column + "`";
    // The type check cannot show that stored values convert, so up to 50 real rows are read into
    // the record. An empty table passes, since success of the read is what counts.
    auto rows = dal::Select<T>(
        *dal::GormDb(), "SELECT " + columns + " FROM " + std::string(T::TableName()) + " LIMIT 50",
        {});
    EXPECT_TRUE(rows.ok()) << rows.error();
  }
};

// A new model has to be added here by hand; nothing lists the record types by itself.
TEST_F(SchemaRecords, EveryModelReadsBackFromItsTable) {
  ExpectRecordFitsTable<model::SysUser>();
  ExpectRecordFitsTable<model::SysRole>();
  ExpectRecordFitsTable<model::SysMenu>();
  ExpectRecordFitsTable<model::SysUserRole>();
  ExpectRecordFitsTable<model::SysRoleMenu>();
  ExpectRecordFitsTable<model::SysOperLog>();
  ExpectRecordFitsTable<model::SysLogininfor>();
  ExpectRecordFitsTable<model::SysAnnountcement>();
  ExpectRecordFitsTable<model::SysAnnountcementSend>();
  ExpectRecordFitsTable<model::BaseSet>();
  ExpectRecordFitsTable<model::PartnerManagement>();
}

TEST_F(SchemaRecords, SchemaHoldsThe31Tables) {
  // Other tests add scratch tables of their own while this runs: look for the 31 by name.
  const std::vector<std::string> tables = {"sys_user",
                                           "sys_role",
                                           "sys_menu",
                                           "sys_user_role",
                                           "sys_role_menu",
                                           "sys_oper_log",
                                           "sys_logininfor",
                                           "sys_annountcement",
                                           "sys_annountcement_send",
                                           "baseset",
                                           "contract",
                                           "contract_attachments",
                                           "contract_amendment",
                                           "contract_breach",
                                           "contract_claim",
                                           "contract_execution",
                                           "payment_history",
                                           "partner_management",
                                           "fieldshow",
                                           "status_set",
                                           "form_set",
                                           "performance_set",
                                           "currencytype_set",
                                           "payment_set",
                                           "liable_party_set",
                                           "salesperson_set",
                                           "contract_category_set",
                                           "liable_department_set",
                                           "partner_category_set",
                                           "project_type_set",
                                           "custom_field_set"};
  // Keeps the list itself honest: an entry dropped by accident would otherwise just go unchecked.
  ASSERT_EQ(tables.size(), 31u);
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    auto count = dal::SelectInt(*dal::GormDb(),
                                "SELECT COUNT(*) FROM information_schema.TABLES "
                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?",
                                dal::MakeArgs(table));
    ASSERT_TRUE(count.ok()) << count.error();
    // DATABASE() limits the count to the current schema, so a table of the same name in another
    // database on the server does not count.
    EXPECT_EQ(*count, 1);
  }
}

}  // namespace
