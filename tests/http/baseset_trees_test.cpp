// The four lookup trees over real HTTP, driven by one table of what tells them apart: adding
// under parents, search paths, picker list, detail, rename, subtree removal, clear-all with
// the root kept, stored cycles, and the gates of the writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/table_away.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

// One row per tree. The name column and its JSON key are kept apart because SQL needs the first
// (category_name) and requests and answers use the second (categoryName).
struct Tree {
  std::string key;  // route key
  std::string table;
  std::string column;  // the name column
  std::string name;    // its JSON and query key
  std::string label;
  std::string no_permission;
  // A full path rather than a last part, because three trees take the add on their base route and
  // liableDepartment has a route of its own.
  std::string add;  // path of the add below "/baseset"
  // Tells whether the tree has a search route, and with it whether its nodes carry fullName.
  bool search;
};

// The failed-read test takes the first row and calls its search route, so that row needs search
// set to true.
const std::vector<Tree>& AllTrees() {
  static const std::vector<Tree> trees = {
      {"contractCategory", "contract_category_set", "category_name", "categoryName", "合同分类",
       "listContractCategoryNoPermission", "/contractCategory", true},
      {"liableDepartment", "liable_department_set", "depart_name", "departName", "责任部门",
       "listLiableDepartmentNoPermission", "/liableDepartment/addLiableDepartment", true},
      {"partnerCategory", "partner_category_set", "partner_name", "partnerName", "往来单位分类",
       "listPartnerCategoryNoPermission", "/partnerCategory", false},
      {"projectType", "project_type_set", "type_name", "typeName", "项目分类",
       "listProjectTypeNoPermission", "/projectType", true},
  };
  return trees;
}

// As a failed query gives -1, sums and comparisons with expected counts do not pass by accident.
int64_t Count(const std::string& sql, const dal::Args& args = {}) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

// Reads the stored flag directly from the table, so the tests see what adding and removing wrote
// and not what an answer worked out.
int64_t Haschild(const Tree& tree, int64_t id) {
  return Count("SELECT haschild FROM " + tree.table + " WHERE id = ?", dal::MakeArgs(id));
}

int64_t Rows(const Tree& tree, int64_t id) {
  return Count("SELECT COUNT(*) FROM " + tree.table + " WHERE id = ?", dal::MakeArgs(id));
}

// The tests rely on a root row with id 0 and pid -1 in each table and add their own nodes below
// it. Clearing a tree also takes nodes left by other tests, so no test may count on nodes it did
// not add itself.
class Trees : public ::testing::Test {
 protected:
  // A database of this binary's own: the failure tests take whole tables away, which must not
  // break the other test binaries running at the same time.
  static void SetUpTestSuite() {
    // The process id keeps parallel runs of this binary in separate databases.
    testing_support::UsePrivateDatabase("zdht_baseset_trees_" + std::to_string(::getpid()));
  }

  static std::string Base(const Tree& tree) { return "/baseset/" + tree.key; }

  // Gives the bare answer, so refusals can be checked; Add wraps it for the cases that must
  // succeed.
  static ApiAnswer AddNode(const Tree& tree, const std::string& name, int64_t pid) {
    return Admin().PostJson("/baseset" + tree.add, {{tree.name, name}, {"pid", pid}});
  }

  // Adds a node and gives its id.
  static int64_t Add(const Tree& tree, const std::string& name, int64_t pid) {
    ApiAnswer answer = AddNode(tree, name, pid);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // A name may occur under several parents, so the highest id is taken as the node just added.
    return Count("SELECT MAX(id) FROM " + tree.table + " WHERE " + tree.column + " = ?",
                 dal::MakeArgs(name));
  }

  static ApiClient& Admin() { return testing_support::SharedAdmin(); }
};

// Builds the chain a, b, c below the root and reads it back through the tree, picker, detail and
// search routes.
TEST_F(Trees, AddSearchAndRead) {
  for (const Tree& tree : AllTrees()) {
    SCOPED_TRACE(tree.key);
    // The stem starts with 树, whose initial S is checked in the picker answer further down.
    const std::string stem = UniqueName("树_" + tree.key);
    const int64_t a = Add(tree, stem + "_a", 0);
    EXPECT_EQ(Haschild(tree, 0), 1);
    const int64_t b = Add(tree, stem + "_b", a);
    const int64_t c = Add(tree, stem + "_c", b);
    // Adding b turned the flag of its parent on, while c, as a leaf, keeps 0.
    EXPECT_EQ(Haschild(tree, a), 1);
    EXPECT_EQ(Haschild(tree, c), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 1",
                    dal::MakeArgs("新增" + tree.label + "[" + stem + "_a]")),
              1);

    // The same name may stand under another parent, not twice under one.
    Add(tree, stem + "_b", 0);
    ApiAnswer twice = AddNode(tree, stem + "_b", a);
    EXPECT_EQ(twice.code(), 500);
    EXPECT_EQ(twice.msg(),
              "新增" + tree.label + " " + stem + "_b 失败，该名称在同一父节点下已存在");
    // -1 is the pid of the root and no node's id, so it is refused just like an id that does not
    // exist. The explicit int64_t gives both list items one type, which the range loop needs.
    for (int64_t pid : {int64_t{-1}, int64_t{999999999}}) {
      ApiAnswer orphan = AddNode(tree, stem + "_x", pid);
      EXPECT_EQ(orphan.code(), 500);
      EXPECT_EQ(orphan.msg(), "新增失败，父节点不存在");
    }

    ApiAnswer whole = Admin().Get(Base(tree) + "/tree");
    ASSERT_EQ(whole.code(), 200) << whole.body;
    ASSERT_TRUE(whole.json["data"].is_array());
    // The root has to come first in the answer.
    EXPECT_EQ(whole.json["data"][0]["id"], 0);
    EXPECT_EQ(whole.json["data"][0]["pid"], -1);
    EXPECT_EQ(whole.json["data"][0].contains("fullName"), tree.search);

    // The picker gives a flat list of matches. Node c comes without its ancestors, so its pid
    // names a node that is not in this answer.
    ApiAnswer picker =
        Admin().Get(Base(tree) + "/" + tree.no_permission + "?" + tree.name + "=" + stem + "_c");
    ASSERT_EQ(picker.json["data"].size(), 1u) << picker.body;
    EXPECT_EQ(picker.json["data"][0]["id"], c);
    EXPECT_EQ(picker.json["data"][0]["pid"], b);
    EXPECT_EQ(picker.json["data"][0]["pyjm"].get<std::string>().rfind("S", 0), 0u);
    // Even without a filter the picker leaves the root out, unlike the tree route, which starts
    // with it.
    ApiAnswer below_root = Admin().Get(Base(tree) + "/" + tree.no_permission);
    for (const auto& node : below_root.json["data"]) EXPECT_NE(node["id"], 0);

    ApiAnswer detail = Admin().Get(Base(tree) + "/" + std::to_string(b));
    EXPECT_EQ(detail.json["data"][tree.name], stem + "_b");
    // An id that is not a number is read as 0 and so finds the root. An unknown number gives an
    // empty entry that also has id 0, so the id alone does not tell the two apart.
    EXPECT_EQ(Admin().Get(Base(tree) + "/abc").json["data"]["id"], 0);
    EXPECT_EQ(Admin().Get(Base(tree) + "/abc").json["data"]["pid"], -1) << "the root";
    ApiAnswer missing = Admin().Get(Base(tree) + "/999999999");
    EXPECT_EQ(missing.code(), 200);
    EXPECT_EQ(missing.json["data"]["id"], 0);
    EXPECT_EQ(missing.json["data"][tree.name], "");

    // On a tree without search the word "search" lands in the id place of the detail route and is
    // read as 0. The loop moves on here, so checks meant for all four trees must stand above this
    // point.
    if (!tree.search) {
      EXPECT_EQ(Admin().Get(Base(tree) + "/search?keyword=x").json["data"]["id"], 0)
          << "no search route: the detail route answers";
      continue;
    }
    // The blanks around the keyword are trimmed, or nothing would match. fullName joins the names
    // from the first level down to the match and leaves out the root.
    ApiAnswer found = Admin().Get(Base(tree) + "/search?keyword=%20" + stem + "_c%20");
    ASSERT_EQ(found.json["data"].size(), 1u) << found.body;
    EXPECT_EQ(found.json["data"][0]["fullName"], stem + "_a/" + stem + "_b/" + stem + "_c");
    ApiAnswer first_level = Admin().Get(Base(tree) + "/search?keyword=" + stem + "_a");
    EXPECT_EQ(first_level.json["data"][0]["fullName"], stem + "_a");
    // A keyword of blanks gives an empty array, neither null nor the whole tree.
    ApiAnswer blank = Admin().Get(Base(tree) + "/search?keyword=%20%20");
    EXPECT_TRUE(blank.json["data"].is_array());
    EXPECT_EQ(blank.json["data"].size(), 0u);
  }
}

// The shape is a with the children b and b2, and c below b. That gives a sibling for the name
// clash and a subtree to remove while another child remains.
TEST_F(Trees, RenameAndRemove) {
  for (const Tree& tree : AllTrees()) {
    SCOPED_TRACE(tree.key);
    const std::string stem = UniqueName("rm_" + tree.key);
    const int64_t a = Add(tree, stem + "_a", 0);
    const int64_t b = Add(tree, stem + "_b", a);
    const int64_t b2 = Add(tree, stem + "_b2", a);
    const int64_t c = Add(tree, stem + "_c", b);

    struct Case {
      const char* name;
      nlohmann::json body;
      std::string msg;
    };
    // A body without an id counts as id 0, the root, which must not be renamed. The last case
    // takes the name of b for its sibling b2.
    const Case refused[] = {
        {"no id", {{tree.name, "x"}}, "根节点不允许修改"},
        {"missing", {{"id", 999999999}, {tree.name, "x"}}, "修改失败，节点不存在"},
        {"sibling's name",
         {{"id", b2}, {tree.name, stem + "_b"}},
         "修改" + tree.label + " " + stem + "_b 失败，该名称在同一父节点下已存在！"},
    };
    for (const Case& rc : refused) {
      SCOPED_TRACE(rc.name);
      ApiAnswer answer = Admin().PutJson(Base(tree), rc.body);
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), rc.msg);
    }
    // Keeping its own name is allowed, so the sibling check must not count the node itself.
    ApiAnswer same = Admin().PutJson(Base(tree), {{"id", b}, {tree.name, stem + "_b"}});
    EXPECT_EQ(same.code(), 200) << same.body;
    // The sent pid is ignored: the row must still stand under a afterwards. The new name starts
    // with 项目, so the initials must be computed anew and begin with XM.
    ApiAnswer renamed =
        Admin().PutJson(Base(tree), {{"id", b2}, {tree.name, "项目" + stem}, {"pid", 77}});
    EXPECT_EQ(renamed.code(), 200) << renamed.body;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + tree.table +
                        " WHERE id = ? AND pid = ? AND pyjm LIKE 'XM%'",
                    dal::MakeArgs(b2, a)),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 2",
                    dal::MakeArgs("修改" + tree.label + "[" + stem + "_b2]为[项目" + stem + "]")),
              1);

    // A removal takes a single id, unlike the flat lists. The text "b,c" is parsed as one number
    // and fails as a whole, so both nodes are still there for the removal below.
    const std::pair<std::string, std::string> bad_removals[] = {
        {"0", "根节点不允许删除"},
        {"999999999", "删除失败，节点不存在"},
        {std::to_string(b) + "," + std::to_string(c), "strconv.ParseInt: parsing \"" +
                                                          std::to_string(b) + "," +
                                                          std::to_string(c) + "\": invalid syntax"},
        {"abc", "strconv.ParseInt: parsing \"abc\": invalid syntax"},
    };
    for (const auto& [param, msg] : bad_removals) {
      SCOPED_TRACE(param);
      ApiAnswer answer = Admin().Delete(Base(tree) + "/" + param);
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), msg);
    }

    // A subtree goes whole; the parent keeps haschild while it has another child.
    ASSERT_EQ(Admin().Delete(Base(tree) + "/" + std::to_string(b)).code(), 200);
    EXPECT_EQ(Rows(tree, b) + Rows(tree, c), 0);
    EXPECT_EQ(Haschild(tree, a), 1);
    ASSERT_EQ(Admin().Delete(Base(tree) + "/" + std::to_string(b2)).code(), 200);
    EXPECT_EQ(Haschild(tree, a), 0);
    // The log names only the top node of the removed subtree.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 3",
                    dal::MakeArgs("删除" + tree.label + "[" + stem + "_b]")),
              1);
  }
}

// A cycle in stored data (a node made its own ancestor) neither hangs a search nor a removal,
// and never takes the root with it.
TEST_F(Trees, StoredCyclesEndTheWalks) {
  for (const Tree& tree : AllTrees()) {
    SCOPED_TRACE(tree.key);
    const std::string stem = UniqueName("cy_" + tree.key);
    const int64_t p = Add(tree, stem + "_p", 0);
    const int64_t q = Add(tree, stem + "_q", p);
    // Sets p below q while q is below p, so neither reaches the root any more. It is done in SQL
    // because a rename ignores the pid it is sent.
    ASSERT_TRUE(
        dal::GormDb()
            ->Exec("UPDATE " + tree.table + " SET pid = ? WHERE id = ?", dal::MakeArgs(q, p))
            .ok());
    if (tree.search) {
      ApiAnswer found = Admin().Get(Base(tree) + "/search?keyword=" + stem + "_q");
      ASSERT_EQ(found.code(), 200) << found.body;
      // The walk up from q meets p and then q again, where it has to stop. Each name appears once
      // in the path.
      EXPECT_EQ(found.json["data"][0]["fullName"], stem + "_p/" + stem + "_q");
    }
    // The walk down from p finds q, whose child is p once more. Both rows must go and the walk
    // must end.
    ApiAnswer removed = Admin().Delete(Base(tree) + "/" + std::to_string(p));
    EXPECT_EQ(removed.code(), 200) << removed.body;
    EXPECT_EQ(Rows(tree, p) + Rows(tree, q), 0);
    EXPECT_EQ(Rows(tree, 0), 1);
  }
}

TEST_F(Trees, ClearAllKeepsTheRootAndTheTreeGrowsAgain) {
  for (const Tree& tree : AllTrees()) {
    SCOPED_TRACE(tree.key);
    const std::string stem = UniqueName("cl_" + tree.key);
    // The inner Add runs first and its id becomes the parent of "_b".
    Add(tree, stem + "_b", Add(tree, stem + "_a", 0));
    ApiAnswer cleared = Admin().Delete(Base(tree) + "/clearAll/all");
    ASSERT_EQ(cleared.code(), 200) << cleared.body;
    ApiAnswer whole = Admin().Get(Base(tree) + "/tree");
    ASSERT_EQ(whole.json["data"].size(), 1u) << whole.body;
    EXPECT_EQ(whole.json["data"][0]["id"], 0);
    // The root stays, but its flag has to be reset, since it no longer has children.
    EXPECT_EQ(whole.json["data"][0]["haschild"], 0);
    // This title holds no unique name, so clearing the same tree again would add another match;
    // hence at least one.
    EXPECT_GE(Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = 3",
                    dal::MakeArgs("清除所有" + tree.label + "节点")),
              1);

    // The names used before the clearing are taken again, so a leftover row under the same parent
    // would refuse the add.
    const int64_t again = Add(tree, stem + "_a", 0);
    Add(tree, stem + "_b", again);
    EXPECT_EQ(Haschild(tree, 0), 1);
    // The root and two nodes make 3. The count can be exact because the tree was cleared just
    // before.
    EXPECT_EQ(Admin().Get(Base(tree) + "/tree").json["data"].size(), 3u);
  }
}

// A read that fails is answered as a failure, never as an empty tree or a free name.
TEST_F(Trees, AFailedReadIsAnsweredAsAFailure) {
  const Tree& tree = AllTrees().front();
  const std::string name = UniqueName("away");
  // Lives until the test ends, so the answers are gathered and checked while the table is away.
  testing_support::TableAway away(tree.table);
  const ApiAnswer failed[] = {
      Admin().Get(Base(tree) + "/tree"),
      Admin().Get(Base(tree) + "/" + tree.no_permission),
      Admin().Get(Base(tree) + "/search?keyword=a"),
      Admin().Get(Base(tree) + "/1"),
      AddNode(tree, name, 0),
  };
  for (const ApiAnswer& answer : failed) {
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_FALSE(answer.msg().empty());
    // Without a "data" key a client cannot take the failure for an empty tree.
    EXPECT_FALSE(answer.json.contains("data"));
  }
}

// Writes need the right that opens the tree's page; picker list, detail and search stay open
// to every signed-in user.
TEST_F(Trees, WritesNeedTheTreeRight) {
  const std::string user = UniqueName("tree_gate");
  testing_support::CreateUser(user, "gate-pass");
  ApiClient client;
  ASSERT_FALSE(client.Login(user, "gate-pass").empty());
  for (const Tree& tree : AllTrees()) {
    SCOPED_TRACE(tree.key);
    // The node is added by the admin, so the refusals below concern an id that exists.
    const int64_t id = Add(tree, UniqueName("gate_" + tree.key), 0);
    const ApiAnswer refused[] = {
        client.Get(Base(tree) + "/tree"),
        client.PostJson("/baseset" + tree.add, {{tree.name, UniqueName("x")}, {"pid", 0}}),
        client.PutJson(Base(tree), {{"id", id}, {tree.name, UniqueName("y")}}),
        client.Delete(Base(tree) + "/" + std::to_string(id)),
        client.Delete(Base(tree) + "/clearAll/all"),
    };
    for (const ApiAnswer& answer : refused) {
      EXPECT_EQ(answer.code(), 601) << answer.body;
      EXPECT_EQ(answer.msg(), "权限不足");
    }
    // The refused requests include both the removal of this node and the clearing of the whole
    // tree, so its row shows that neither took effect.
    EXPECT_EQ(Rows(tree, id), 1);
    EXPECT_EQ(client.Get(Base(tree) + "/" + tree.no_permission).code(), 200);
    // The id is compared as well as the code, because a detail that finds nothing also answers
    // 200, but with id 0.
    EXPECT_EQ(client.Get(Base(tree) + "/" + std::to_string(id)).json["data"]["id"], id);
    if (tree.search) {
      EXPECT_EQ(client.Get(Base(tree) + "/search?keyword=x").code(), 200);
    }
  }
}

}  // namespace
