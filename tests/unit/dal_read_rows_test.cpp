// Rows read into records: columns found by name whatever their order, columns without a field
// and fields without a column left alone, NULL read as the zero value, and a bad value named by
// its column; a column read by two fields gives both its text; a result started again is read anew.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/dal/executor.h"

namespace {

struct Base {
  int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(Base, (), (id))

struct Person : Base {
  std::string user_name;
  int64_t age = -1;
  std::string note = "kept";  // not a column
  static constexpr record::FieldTag kFieldTags[] = {{.member = "note", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(Person, (Base), (user_name, age, note))

// Two fields reading one column.
struct Login : Person {
  std::string login;
  static constexpr record::FieldTag kFieldTags[] = {{.member = "note", .column = "-"},
                                                    {.member = "login", .column = "user_name"}};
};
BOOST_DESCRIBE_STRUCT(Login, (Person), (login))

// The executor of one fixed result, handed over twice as a statement sent again would be.
class FixedRows : public dal::Executor {
 public:
  explicit FixedRows(dal::RowSet rows) : rows_(std::move(rows)) {}
  common::Result<dal::ExecResult> Exec(std::string_view, const dal::Args&) override {
    return dal::ExecResult{};
  }
  common::Status QueryRows(std::string_view, const dal::Args&, dal::RowReader& reader) override {
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::vector<std::string_view> names(rows_.columns.begin(), rows_.columns.end());
      reader.Start(names, rows_.rows.size());
      for (const auto& row : rows_.rows) {
        std::vector<dal::Cell> cells(row.begin(), row.end());
        RETURN_IF_ERROR(reader.Row(cells));
      }
    }
    return common::Ok();
  }

 private:
  dal::RowSet rows_;
};

using Cell = std::optional<std::string>;

TEST(ReadRows, ColumnsAreFoundByNameInAnyOrder) {
  FixedRows ex({{"age", "extra", "user_name", "id", "note", "user_name"},
                {{Cell("41"), Cell("x"), Cell("ann"), Cell("7"), Cell("no"), Cell("second")},
                 {std::nullopt, std::nullopt, Cell("bob"), Cell("8"), Cell("no"), Cell("")}}});
  auto rows = dal::Select<Person>(ex, "SELECT", {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  const Person& ann = (*rows)[0];
  EXPECT_EQ(ann.id, 7);
  EXPECT_EQ(ann.user_name, "ann");  // the first column of a repeated name
  EXPECT_EQ(ann.age, 41);
  EXPECT_EQ(ann.note, "kept");
  const Person& bob = (*rows)[1];
  EXPECT_EQ(bob.id, 8);
  EXPECT_EQ(bob.user_name, "bob");
  EXPECT_EQ(bob.age, 0);  // NULL
}

TEST(ReadRows, FieldsWithoutColumnsKeepTheirValues) {
  FixedRows ex({{"user_name"}, {{Cell("ann")}}});
  auto rows = dal::Select<Person>(ex, "SELECT", {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].id, 0);
  EXPECT_EQ((*rows)[0].age, -1);
  EXPECT_EQ((*rows)[0].user_name, "ann");
}

TEST(ReadRows, FieldsSharingAColumnBothGetItsText) {
  FixedRows ex({{"id", "user_name"}, {{Cell("7"), Cell("ann")}, {Cell("8"), std::nullopt}}});
  auto rows = dal::Select<Login>(ex, "SELECT", {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].user_name, "ann");
  EXPECT_EQ((*rows)[0].login, "ann");
  EXPECT_EQ((*rows)[1].user_name, "");
  EXPECT_EQ((*rows)[1].login, "");
}

TEST(ReadRows, ABadValueNamesItsColumn) {
  FixedRows ex({{"id", "age"}, {{Cell("1"), Cell("old")}}});
  auto rows = dal::Select<Person>(ex, "SELECT", {});
  ASSERT_FALSE(rows.ok());
  EXPECT_NE(rows.error().find("sql: Scan error on column age"), std::string::npos) << rows.error();
  // The one-row reader gives the same.
  const std::string_view names[] = {"id", "age"};
  const dal::Cell cells[] = {"1", "old"};
  Person one;
  EXPECT_FALSE(dal::ReadRow(cells, dal::ColumnsOfFields<Person>(names), one).ok());
}

}  // namespace
