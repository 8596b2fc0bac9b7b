#pragma once
// The four lookup trees, written once: a kind names its node record (whose LookupNames give
// table, name column and label), the answer record and the texts that tell the trees apart
// (tree_lists.h). The root row
// (id 0) is never written but for its haschild.
//
//   service::TreeService<service::kContractCategoryTree> categories(*dal::GormDb());
//   auto node = categories.GetNodeById(12);          // id 0 when there is none

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/model/baseset/lookup_record.h"
#include "app/service/baseset/lookup_support.h"
#include "app/service/baseset/tree_paths.h"
#include "common/excel/workbook_reader.h"
#include "common/utils/pinyin.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"
#include "platform/result.h"

namespace service {

// The words of one tree that its routes and messages use.
struct TreeSpec {
  std::string_view route_key;      // below "/baseset/"
  std::string_view tree_perm;      // gates the tree and every write
  std::string_view no_permission;  // last path segment of the picker list
  std::string_view add_path;       // last path segment of the add; empty: POST on the route key
  std::string_view detail_param;
  std::string_view remove_param;
};

// Answer is Node itself, or Node with a fullName for the trees that have a keyword search.
template <class Node, class Answer>
struct TreeKind {
  using Record = Node;
  using Response = Answer;
  TreeSpec spec;
};

template <const auto& kKind>
class TreeService {
 public:
  using Node = typename std::remove_cvref_t<decltype(kKind)>::Record;
  using Answer = typename std::remove_cvref_t<decltype(kKind)>::Response;
  static constexpr bool kHasSearch = requires(Answer a) { a.full_name; };

  explicit TreeService(dal::Gorm& db) : db_(db) {}

  static constexpr const model::LookupNames& kNames = Node::names;

  static std::string NameColumn() { return std::string(kNames.column); }

  // Every row, root included, by id.
  common::Result<std::vector<Answer>> GetAllList() const {
    dal::Query<Node> query(db_);
    return query.Order("id").template FindAs<Answer>();
  }

  // The rows below the root, by id; a name filters with LIKE.
  common::Result<std::vector<Answer>> GetFlatList(const std::string& name) const {
    dal::Query<Node> query(db_);
    query.Where("id > 0").Order("id");
    if (!name.empty()) query.Where(NameColumn() + " LIKE ?", dal::MakeArgs("%" + name + "%"));
    return query.template FindAs<Answer>();
  }

  // id 0 when there is none.
  common::Result<Answer> GetNodeById(int64_t id) const {
    dal::Query<Node> query(db_);
    return OrEmpty(
        query.Where("id = ?", dal::MakeArgs(id)).Order("id DESC").template TakeAs<Answer>());
  }

  // The child of pid with this name, the highest id of several; id 0 when there is none.
  common::Result<Answer> GetNodeByNameAndPid(const std::string& name, int64_t pid) const {
    dal::Query<Node> query(db_);
    query.Where(NameColumn() + " = ? AND pid = ?", dal::MakeArgs(name, pid)).Order("id DESC");
    return OrEmpty(query.template TakeAs<Answer>());
  }

  // The nodes below the root whose name or initials contain the keyword (trimmed), by id, each
  // with its path of names. A blank keyword reads nothing.
  common::Result<std::vector<Answer>> SearchByKeyword(std::string_view keyword) const requires
      kHasSearch {
    const std::string pattern = "%" + std::string(excel::TrimCell(keyword)) + "%";
    if (pattern.size() == 2) return std::vector<Answer>{};
    dal::Query<Node> query(db_);
    query.Where("id > 0")
        .Where("pyjm LIKE ? OR " + NameColumn() + " LIKE ?", dal::MakeArgs(pattern, pattern))
        .Order("id");
    auto matches = query.template FindAs<Answer>();
    if (!matches.ok() || matches->empty()) return matches;
    auto all = GetAllList();
    if (!all.ok()) return std::move(all).TakeError();
    std::unordered_map<int64_t, TreeLink> links;
    for (const Answer& node : *all) links[node.id] = TreeLink{node.pid, node.name};
    for (Answer& match : *matches) match.full_name = TreePath(links, match.id);
    return matches;
  }

  // Inserts the node and marks its parent as having children, in one transaction.
  common::Status CreateNode(const std::string& name, int64_t pid) const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      Node node;
      node.name = name;
      node.pyjm = utils::GetPinyinInitials(name);
      node.pid = pid;
      RETURN_IF_ERROR(dal::Insert(tx, node));
      return SetHaschild(tx, pid, 1);
    });
  }

  // Renames the node; pid and haschild stay.
  common::Status UpdateNode(int64_t id, const std::string& name) const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      dal::Assignments columns = {{NameColumn(), dal::MakeArgs(name).front()},
                                  {"pyjm", dal::MakeArgs(utils::GetPinyinInitials(name)).front()}};
      RETURN_IF_ERROR(dal::UpdateColumns<Node>(tx, columns, "id = ?", dal::MakeArgs(id)));
      return common::Ok();
    });
  }

  // Removes the node with its whole subtree; the parent loses haschild when no child is left.
  // A node that is gone fails with "record not found".
  common::Status DeleteNode(int64_t id) const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      auto node = dal::FindByKey<Node>(tx, id);
      if (!node.ok()) return std::move(node).TakeError();
      std::vector<int64_t> ids;
      RETURN_IF_ERROR(CollectChildIds(tx, id, ids));
      ids.push_back(id);
      dal::Args args;
      for (int64_t each : ids) args.emplace_back(each);
      RETURN_IF_ERROR(
          dal::DeleteWhere<Node>(tx, "id IN (" + dal::Placeholders(ids.size()) + ")", args));
      dal::Query<Node> siblings(tx);
      auto left = siblings.Where("pid = ?", dal::MakeArgs(node->pid)).Count();
      if (!left.ok()) return std::move(left).TakeError();
      if (*left == 0) return SetHaschild(tx, node->pid, 0);
      return common::Ok();
    });
  }

  // Every node but the root; the root loses haschild.
  common::Status ClearAll() const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      RETURN_IF_ERROR(dal::DeleteWhere<Node>(tx, "id > 0", {}));
      return SetHaschild(tx, 0, 0);
    });
  }

  // Appends the ids of every descendant of parent, depth first, each node before its own
  // descendants, children by id. The root and nodes met before are passed over, so stored data
  // with a cycle neither hangs the walk nor takes the root with it.
  static common::Status CollectChildIds(dal::Executor& tx, int64_t parent,
                                        std::vector<int64_t>& ids) {
    std::unordered_set<int64_t> visited = {0, parent};
    std::vector<std::pair<std::vector<int64_t>, size_t>> pending;
    auto children = ChildIds(tx, parent);
    if (!children.ok()) return std::move(children).TakeError();
    pending.emplace_back(std::move(*children), 0);
    while (!pending.empty()) {
      auto& [siblings, next] = pending.back();
      if (next == siblings.size()) {
        pending.pop_back();
        continue;
      }
      const int64_t child = siblings[next++];
      if (!visited.insert(child).second) continue;
      ids.push_back(child);
      auto grandchildren = ChildIds(tx, child);
      if (!grandchildren.ok()) return std::move(grandchildren).TakeError();
      pending.emplace_back(std::move(*grandchildren), 0);
    }
    return common::Ok();
  }

 private:
  static common::Result<std::vector<int64_t>> ChildIds(dal::Executor& tx, int64_t parent) {
    dal::Query<Node> query(tx);
    auto rows = query.Where("pid = ?", dal::MakeArgs(parent)).Order("id").Find();
    if (!rows.ok()) return std::move(rows).TakeError();
    std::vector<int64_t> ids;
    ids.reserve(rows->size());
    for (const Node& row : *rows) ids.push_back(row.id);
    return ids;
  }

  static common::Status SetHaschild(dal::Executor& tx, int64_t id, int64_t haschild) {
    RETURN_IF_ERROR(dal::UpdateColumns<Node>(tx, {{"haschild", dal::MakeArgs(haschild).front()}},
                                             "id = ?", dal::MakeArgs(id)));
    return common::Ok();
  }

  dal::Gorm& db_;
};

}  // namespace service
