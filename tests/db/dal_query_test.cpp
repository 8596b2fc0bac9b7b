/*
 * Runs the query builder and the generic writes against real tables and compares rows, counts, SQL
 * texts and bound values. The suite setup seeds 25 items with two tags each, and the query cases
 * leave them unchanged, because their expected ids and totals are literals worked out from that
 * seeding. A builder collects its clauses through chained calls and then serves both Count and
 * Find, so many cases check the two against each other. The write cases inherit the same seeding,
 * add rows above key 25 and clear those rows before each case.
 */
#include "framework/dal/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "support/test_env.h"

namespace {

// TableName gives the table a query reads when Table() is not called, and PrimaryKey the column
// behind the by-key calls and the default order of First. An item_id of 0 stands for a key not yet
// given, and an empty score for NULL.
struct QueryItem {
  int64_t item_id = 0;
  std::string item_name;
  std::string status;
  std::string category;
  std::optional<int64_t> score;
  static constexpr std::string_view TableName() { return "dal_query_item"; }
  static constexpr std::string_view PrimaryKey() { return "item_id"; }
};
BOOST_DESCRIBE_STRUCT(QueryItem, (), (item_id, item_name, status, category, score))

struct CategoryCount {
  // This row type has no TableName, so each query for it has to call Table() itself.
  std::string category;
  int64_t items = 0;
};
BOOST_DESCRIBE_STRUCT(CategoryCount, (), (category, items))

constexpr int kItems = 25;

// Keeps the order of the rows, so comparing its result checks the sorting as well as the
// selection.
std::vector<int64_t> Ids(const std::vector<QueryItem>& rows) {
  std::vector<int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.item_id);
  return ids;
}

class QueryTest : public ::testing::Test {
 protected:
  // Runs once for each suite, and CrudTest inherits it, so that suite starts from freshly built
  // tables too. InitForTests comes first because GormDb() is dereferenced right after it.
  static void SetUpTestSuite() {
    testing_support::InitForTests();
    dal::Gorm& db = *dal::GormDb();
    ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS dal_query_tag", {}).ok());
    ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS dal_query_item", {}).ok());
    auto made = db.Exec(
        "CREATE TABLE dal_query_item ("
        " item_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
        " item_name VARCHAR(64) NOT NULL,"
        " status CHAR(1) NOT NULL DEFAULT '0',"
        " category VARCHAR(16) NOT NULL DEFAULT '',"
        " score BIGINT NULL"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        {});
    ASSERT_TRUE(made.ok()) << made.error();
    made = db.Exec(
        "CREATE TABLE dal_query_tag (item_id BIGINT NOT NULL, tag VARCHAR(16) NOT NULL)"
        " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        {});
    ASSERT_TRUE(made.ok()) << made.error();
    // Items 1..25: odd ids status "0", even "1"; categories a, b, c in turn; two tags each.
    for (int i = 1; i <= kItems; ++i) {
      QueryItem item;
      item.item_name = "item " + std::to_string(i);
      item.status = i % 2 ? "0" : "1";
      // Item 1 gets a, 2 b, 3 c, 4 a again, so a holds nine of the 25 items, b and c eight each.
      item.category = std::string(1, static_cast<char>('a' + (i - 1) % 3));
      // Items 5, 10, 15, 20 and 25 keep a NULL score; the case that reads item 10 relies on this.
      if (i % 5 != 0) item.score = i * 10;
      auto inserted = dal::Insert(db, item);
      ASSERT_TRUE(inserted.ok()) << inserted.error();
      // Insert writes the generated key back into the item. The cases name rows by id, so any gap
      // in the numbering has to stop the suite here.
      ASSERT_EQ(item.item_id, i);
      for (const char* tag : {"x", "y"}) {
        ASSERT_TRUE(db.Exec("INSERT INTO dal_query_tag (item_id, tag) VALUES (?, ?)",
                            dal::MakeArgs(item.item_id, std::string(tag)))
                        .ok());
      }
    }
  }

  dal::Gorm& db() { return *dal::GormDb(); }
};

TEST_F(QueryTest, CountIgnoresOrderAndPage) {
  dal::Query<QueryItem> q(db());
  // There are 13 odd ids. In descending order page 2 of five skips 25, 23, 21, 19 and 17 and gives
  // 15 down to 7, while the total must stay 13.
  q.Where("status = ?", dal::MakeArgs(std::string("0"))).Order("item_id DESC").Page(2, 5);
  auto total = q.Count();
  ASSERT_TRUE(total.ok()) << total.error();
  EXPECT_EQ(*total, 13);
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(Ids(*rows), (std::vector<int64_t>{15, 13, 11, 9, 7}));
}

TEST_F(QueryTest, PagingAndOffsets) {
  struct Case {
    const char* name;
    int64_t page_num, page_size, offset, limit;  // offset/limit used when page_size is 0
    bool use_page;
    std::vector<int64_t> ids;
  } cases[] = {
      {"first page", 1, 4, 0, 0, true, {1, 2, 3, 4}},
      {"third page", 3, 4, 0, 0, true, {9, 10, 11, 12}},
      {"partial last page", 7, 4, 0, 0, true, {25}},
      {"beyond the end", 9, 4, 0, 0, true, {}},
      {"page zero is the first", 0, 3, 0, 0, true, {1, 2, 3}},
      {"negative offset becomes 0", 0, 0, -5, 3, false, {1, 2, 3}},
      {"offset without limit", 0, 0, 22, 0, false, {23, 24, 25}},
      {"limit 0 is no limit", 0, 0, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dal::Query<QueryItem> q(db());
    q.Order("item_id");
    if (c.use_page) {
      // Page(3, 4) skips (3 - 1) * 4 = 8 rows and gives 9 to 12; page 7 skips 24 and finds only
      // item 25.
      q.Page(c.page_num, c.page_size);
    } else {
      // Offset 22 with limit 0 still gives items 23 to 25, so a zero limit must not drop the
      // offset with it.
      q.Offset(c.offset).Limit(c.limit);
    }
    auto rows = q.Find();
    ASSERT_TRUE(rows.ok()) << rows.error() << " in " << q.SelectSql();
    // This case expects all 25 rows and leaves its ids empty, whereas an empty list in "beyond the
    // end" means no rows. It is picked out by its name, so the two strings have to change
    // together.
    if (std::string(c.name) == "limit 0 is no limit") {
      EXPECT_EQ(rows->size(), static_cast<size_t>(kItems));
    } else {
      EXPECT_EQ(Ids(*rows), c.ids);
    }
  }
}

TEST_F(QueryTest, ConditionsAreAndedAndKeepTheirOwnOr) {
  dal::Query<QueryItem> q(db());
  // Each Where text needs brackets of its own. AND binds tighter than OR, so without them the
  // status would restrict category b alone and the odd ids of a, such as 1 and 7, would come
  // through.
  q.Where("category = ? OR category = ?", dal::MakeArgs(std::string("a"), std::string("b")))
      .Where("status = ?", dal::MakeArgs(std::string("1")))
      .Order("item_id");
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  // Even ids in categories a (1, 4, 7, ...) and b (2, 5, 8, ...).
  EXPECT_EQ(Ids(*rows), (std::vector<int64_t>{2, 4, 8, 10, 14, 16, 20, 22}));
}

TEST_F(QueryTest, JoinWithGroupCountsGroups) {
  dal::Query<CategoryCount> q(db());
  // Each item has the tags x and y, so the condition inside the join leaves one row per item.
  // Without it COUNT(*) would double and c, with 12 rows, would pass the Having as well.
  q.Table("dal_query_item i")
      .Select("i.category, COUNT(DISTINCT i.item_id) AS items")
      .Join("JOIN dal_query_tag t ON t.item_id = i.item_id AND t.tag = ?",
            dal::MakeArgs(std::string("x")))
      .Where("i.item_id <= ?", dal::MakeArgs(int64_t{20}))
      .Group("i.category")
      .Having("COUNT(*) > ?", dal::MakeArgs(int64_t{6}))
      .Order("i.category");
  // The count is of the groups left after Having, not of the 14 rows behind them.
  auto total = q.Count();
  ASSERT_TRUE(total.ok()) << total.error() << " in " << q.CountSql();
  EXPECT_EQ(*total, 2) << "a and b hold 7 of the first 20 items, c only 6";
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].category, "a");
  EXPECT_EQ((*rows)[0].items, 7);
  EXPECT_EQ((*rows)[1].category, "b");
}

// The derived table's values bind before the outer query's, whatever order they were given in.
TEST_F(QueryTest, DerivedTableValuesComeFirst) {
  dal::Query<CategoryCount> inner(db());
  inner.Table("dal_query_item i")
      .Select("i.category, i.item_id")
      .Where("i.status = ?", dal::MakeArgs(std::string("0")));
  dal::Query<CategoryCount> q(db());
  // Where is called before Table on purpose: 20 is given first, yet the values must bind as "0",
  // 20, 4 to match the placeholders in the finished text.
  q.Where("t.item_id <= ?", dal::MakeArgs(int64_t{20}))
      .Table("(" + inner.SelectSql() + ") AS t", inner.Arguments())
      .Select("t.category, COUNT(*) AS items")
      .Group("t.category")
      .Having("COUNT(*) >= ?", dal::MakeArgs(int64_t{4}))
      .Order("t.category");
  auto total = q.Count();
  ASSERT_TRUE(total.ok()) << total.error() << " in " << q.CountSql();
  EXPECT_EQ(*total, 1) << "odd ids up to 19: a holds 1, 7, 13, 19; b and c three each";
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].category, "a");
  EXPECT_EQ((*rows)[0].items, 4);
  q.Table("dal_query_item AS t");  // a plain table drops the derived table's values
  // The values left are 20 from Where and 4 from Having; keeping the old "0" would leave more
  // values than placeholders.
  EXPECT_EQ(q.Arguments().size(), 2u);
}

TEST_F(QueryTest, DistinctSelectCountsDistinctRows) {
  dal::Query<QueryItem> q(db());
  // The join repeats each item once per tag, so the eight items of c come back as 16 rows unless
  // DISTINCT applies to the count as well.
  q.Table("dal_query_item i")
      .Select("DISTINCT i.*")
      .Join("JOIN dal_query_tag t ON t.item_id = i.item_id")
      .Where("i.category = ?", dal::MakeArgs(std::string("c")));
  auto total = q.Count();
  ASSERT_TRUE(total.ok()) << total.error();
  EXPECT_EQ(*total, 8);
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(rows->size(), 8u);
}

TEST_F(QueryTest, WhereInMatchesTheListAndAnEmptyListMatchesNothing) {
  dal::Query<QueryItem> some(db());
  some.WhereIn("item_id", dal::MakeArgs(int64_t{3}, int64_t{5}, int64_t{99})).Order("item_id");
  auto rows = some.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(Ids(*rows), (std::vector<int64_t>{3, 5}));

  dal::Query<QueryItem> none(db());
  // MySQL has no empty IN (), so the builder must produce some other condition that is never true;
  // dropping the condition would match all 25 rows.
  none.WhereIn("item_id", {});
  auto count = none.Count();
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 0);
}

// Far more values than one statement has placeholders for, of each kind a list may hold, with
// the other conditions, paging and the count still applying.
TEST_F(QueryTest, WhereInTakesListsOfAnyLength) {
  // A prepared statement counts its placeholders in 16 bits, 65535 at most. A smaller number here
  // would no longer go past that limit.
  constexpr int kListed = 70000;
  struct Case {
    const char* name;
    const char* column;
    std::function<record::SqlValue(int)> value;  // i-th listed value; 1..25 name rows
  } cases[] = {
      {"ids", "item_id", [](int i) { return record::SqlValue(int64_t{i}); }},
      {"unsigned ids", "item_id", [](int i) { return record::SqlValue(uint64_t(i)); }},
      {"names", "item_name", [](int i) { return record::SqlValue("item " + std::to_string(i)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dal::Args listed;
    // The list runs from high to low and the rows are expected in ascending order, so the order
    // has to come from Order and not from the list.
    for (int i = kListed; i >= 1; --i) listed.push_back(c.value(i));
    listed.push_back(c.value(3));  // a repeat counts once
    dal::Query<QueryItem> q(db());
    q.Where("status = ?", dal::MakeArgs(std::string("0")))
        .WhereIn(c.column, std::move(listed))
        .Order("item_id")
        .Page(2, 5);
    auto total = q.Count();
    ASSERT_TRUE(total.ok()) << total.error();
    // The 13 odd ids among the 25 rows; a join that honoured the repeated 3 would give 14. Page 2
    // then skips 1, 3, 5, 7 and 9.
    EXPECT_EQ(*total, 13);
    auto rows = q.Find();
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(Ids(*rows), (std::vector<int64_t>{11, 13, 15, 17, 19}));
  }
}

struct CodeRow {
  std::string code;
};
BOOST_DESCRIBE_STRUCT(CodeRow, (), (code))

// A long list of texts keeps the column's own comparison: exact, case and trailing blanks count.
TEST_F(QueryTest, WhereInOfManyTextsComparesAsTheColumnDoes) {
  // The case leaves its table behind, so a later run on the same database has to drop it first.
  ASSERT_TRUE(db().Exec("DROP TABLE IF EXISTS dal_query_code", {}).ok());
  auto made = db().Exec(
      "CREATE TABLE dal_query_code (code VARCHAR(16) COLLATE utf8mb4_nopad_bin PRIMARY KEY)"
      " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
      {});
  ASSERT_TRUE(made.ok()) << made.error();
  // Only the first and last codes are listed below. Ignoring case would add ht-1, and ignoring
  // trailing blanks would add the third code.
  ASSERT_TRUE(
      db().Exec("INSERT INTO dal_query_code VALUES ('HT-1'), ('ht-1'), ('HT-1 '), ('合同')", {})
          .ok());
  dal::Args listed;
  // None of these 2000 texts names a row; they only make the list long.
  for (int i = 0; i < 2000; ++i) listed.push_back(record::SqlValue("X-" + std::to_string(i)));
  listed.push_back(record::SqlValue(std::string("HT-1")));
  listed.push_back(record::SqlValue(std::string("合同")));
  dal::Query<CodeRow> q(db());
  q.Table("dal_query_code").WhereIn("code", std::move(listed)).Order("code");
  auto rows = q.Find();
  ASSERT_TRUE(rows.ok()) << rows.error();
  std::vector<std::string> codes;
  for (const auto& row : *rows) codes.push_back(row.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"HT-1", "合同"}));
}

TEST_F(QueryTest, FirstGivesTheFirstRowOrRecordNotFound) {
  dal::Query<QueryItem> q(db());
  // The highest even id is 24, and as it is not a multiple of five it carries the score 240.
  auto first = q.Where("status = ?", dal::MakeArgs(std::string("1"))).Order("item_id DESC").First();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->item_id, 24);
  EXPECT_EQ(first->item_name, "item 24");
  EXPECT_EQ(first->score, 240);

  dal::Query<QueryItem> by_key(db());
  auto lowest = by_key.Where("status = ?", dal::MakeArgs(std::string("1"))).First();
  ASSERT_TRUE(lowest.ok()) << lowest.error();
  EXPECT_EQ(lowest->item_id, 2) << "without Order the key orders the rows";

  dal::Query<QueryItem> missing(db());
  auto none = missing.Where("item_name = ?", dal::MakeArgs(std::string("no such"))).First();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "record not found");
}

TEST_F(QueryTest, NullColumnsReadAsEmptyOptionals) {
  auto row = dal::FindByKey<QueryItem>(db(), int64_t{10});
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_FALSE(row->score.has_value());
}

TEST_F(QueryTest, SqlTextsHaveTheExpectedShape) {
  dal::Query<QueryItem> q(db());
  // The statement is only built, not run, which is why it can name columns the table lacks.
  // Page(3, 10) becomes offset 20, and both paging numbers stand in the text, so a single value is
  // left to bind.
  q.Where("a = ?", dal::MakeArgs(int64_t{1})).Order("b").Order("c DESC").Page(3, 10);
  EXPECT_EQ(q.SelectSql(),
            "SELECT * FROM dal_query_item WHERE (a = ?) ORDER BY b, c DESC LIMIT 10 OFFSET 20");
  EXPECT_EQ(q.CountSql(), "SELECT COUNT(*) FROM dal_query_item WHERE (a = ?)");
  EXPECT_EQ(q.Arguments().size(), 1u);
}

// The generic writes, on their own table.
class CrudTest : public QueryTest {
 protected:
  // Clears what earlier cases added and keeps the 25 seeded rows. This works because generated
  // keys lie above kItems, and a key given by hand has to as well.
  void SetUp() override {
    ASSERT_TRUE(
        db().Exec("DELETE FROM dal_query_item WHERE item_id > ?", dal::MakeArgs(int64_t{kItems}))
            .ok());
  }

  static QueryItem Make(const std::string& name) {
    QueryItem item;
    item.item_name = name;
    item.status = "0";
    item.category = "z";
    return item;
  }
};

TEST_F(CrudTest, InsertSetsTheNewKeyAndKeepsAGivenOne) {
  QueryItem numbered = Make("numbered");
  auto inserted = dal::Insert(db(), numbered);
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_GT(numbered.item_id, kItems);

  QueryItem given = Make("given");
  // A key other than 0 is stored as it stands, where the item above let the server number it.
  given.item_id = 1000;
  ASSERT_TRUE(dal::Insert(db(), given).ok());
  EXPECT_EQ(given.item_id, 1000);
  auto read = dal::FindByKey<QueryItem>(db(), int64_t{1000});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->item_name, "given");
}

TEST_F(CrudTest, InsertAllNumbersEveryRow) {
  std::vector<QueryItem> items{Make("all 1"), Make("all 2"), Make("all 3")};
  auto inserted = dal::InsertAll(db(), items);
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(inserted->rows_affected, 3u);
  // Each item is read back under the key it was handed, so keys assigned in the wrong order would
  // show up as a different name.
  for (const auto& item : items) {
    SCOPED_TRACE(item.item_name);
    auto read = dal::FindByKey<QueryItem>(db(), item.item_id);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->item_name, item.item_name);
  }
}

TEST_F(CrudTest, UpdatesChangeOnlyWhatTheyName) {
  QueryItem item = Make("before");
  item.score = 1;
  ASSERT_TRUE(dal::Insert(db(), item).ok());

  // SqlNull clears the score that was stored as 1, while category, which is not named, has to keep
  // its z.
  auto changed = dal::UpdateColumns<QueryItem>(
      db(), {{"item_name", std::string("renamed")}, {"score", record::SqlNull{}}}, "item_id = ?",
      dal::MakeArgs(item.item_id));
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_EQ(changed->rows_affected, 1u);
  auto read = dal::FindByKey<QueryItem>(db(), item.item_id);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->item_name, "renamed");
  EXPECT_FALSE(read->score.has_value());
  EXPECT_EQ(read->category, "z");

  read->category = "y";
  read->status = "1";
  ASSERT_TRUE(dal::UpdateRecord(db(), *read).ok());
  auto again = dal::FindByKey<QueryItem>(db(), item.item_id);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->category, "y");
  EXPECT_EQ(again->status, "1");

  auto picked = dal::PickColumns(*again, {"status"});
  ASSERT_TRUE(picked.ok()) << picked.error();
  EXPECT_EQ(picked->size(), 1u);
}

TEST_F(CrudTest, UnsafeWritesAreRefused) {
  // The writes run while this array is being built, so all of them have been attempted before the
  // loop checks the first result.
  struct Case {
    const char* name;
    common::Result<dal::ExecResult> result;
    const char* error;
  } cases[] = {
      {"unknown column",
       dal::UpdateColumns<QueryItem>(db(), {{"status = '1', item_name", std::string("x")}},
                                     "item_id = ?", dal::MakeArgs(int64_t{1})),
       "unknown column status = '1', item_name of dal_query_item"},
      {"update without condition",
       dal::UpdateColumns<QueryItem>(db(), {{"status", std::string("1")}}, "", {}),
       "WHERE conditions required"},
      {"delete without condition", dal::DeleteWhere<QueryItem>(db(), "", {}),
       "WHERE conditions required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result.ok());
    EXPECT_EQ(c.result.error(), c.error);
  }
  auto picked = dal::PickColumns(Make("x"), {"password"});
  EXPECT_FALSE(picked.ok());
  auto unchanged =
      dal::Query<QueryItem>(db()).Where("status = ?", dal::MakeArgs(std::string("1"))).Count();
  ASSERT_TRUE(unchanged.ok());
  // Items 2 to 24 by twos. Had the first write run, item 1 would have made it 13; the update
  // without a condition would give 25, the delete 0.
  EXPECT_EQ(*unchanged, 12);
}

TEST_F(CrudTest, DeletesRemoveTheMatchingRows) {
  QueryItem a = Make("del a"), b = Make("del b");
  ASSERT_TRUE(dal::Insert(db(), a).ok());
  ASSERT_TRUE(dal::Insert(db(), b).ok());
  auto removed = dal::DeleteByKey<QueryItem>(db(), a.item_id);
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(removed->rows_affected, 1u);
  EXPECT_EQ(dal::FindByKey<QueryItem>(db(), a.item_id).error(), "record not found");
  // One affected row also shows that the delete by key left the second item in place.
  removed = dal::DeleteWhere<QueryItem>(db(), "item_name = ?", dal::MakeArgs(std::string("del b")));
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(removed->rows_affected, 1u);
}

}  // namespace
