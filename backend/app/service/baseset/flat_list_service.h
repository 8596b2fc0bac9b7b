#pragma once
// The seven flat lookup lists, written once: a kind names its record (whose LookupNames give
// table, name column and label) and the texts that tell the lists apart (flat_lists.h); the
// service works on any kind.
//
//   service::FlatListService<service::kStatusList> statuses(*dal::GormDb());
//   auto found = statuses.GetByName("执行中");       // id 0 when no entry has the name
//   auto page = statuses.GetList(filter, true);

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/baseset/lookup_record.h"
#include "app/service/baseset/lookup_support.h"
#include "app/service/list_support.h"
#include "common/utils/pinyin.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace service {

// The words of one flat list that its routes and messages use. Its gate ("baseset:" + key +
// ":list") and path parameters (key + "Id", key + "Ids") follow the name's key.
struct FlatListSpec {
  std::string_view no_permission;  // last path segment of the picker list
  std::string_view add_path;       // last path segment of the add
  // The refusals of an add and a rename of a name in use: before + name + after; empty: the
  // common wording around the label.
  std::string_view add_refused_before = {};
  std::string_view add_refused_after = {};
  std::string_view rename_refused_before = {};
  std::string_view rename_refused_after = {};
};

template <class R>
struct FlatListKind {
  using Record = R;
  FlatListSpec spec;
};

// The filters of a list request; the name filter travels under the list's own key.
struct FlatListFilter {
  dto::PageRequest page;
  std::string name;
  std::string pyjm;  // the lists with pinyin initials only
  std::string selections;
};

template <const auto& kKind>
class FlatListService {
 public:
  using Record = typename std::remove_cvref_t<decltype(kKind)>::Record;
  static constexpr bool kHasPyjm = requires(Record r) { r.pyjm; };

  explicit FlatListService(dal::Gorm& db) : db_(db) {}

  static constexpr const model::LookupNames& kNames = Record::names;

  // By id. Selections and paging by the administration list rule; whenever "selections" is
  // set, the total is the number of rows read.
  common::Result<ListPage<Record>> GetList(const FlatListFilter& filter, bool paging) const {
    dal::Query<Record> query(db_);
    query.Order("id");
    if (!filter.name.empty())
      query.Where(std::string(kNames.column) + " LIKE ?", dal::MakeArgs("%" + filter.name + "%"));
    if constexpr (kHasPyjm) {
      if (!filter.pyjm.empty()) query.Where("pyjm LIKE ?", dal::MakeArgs("%" + filter.pyjm + "%"));
    }
    auto page = RunAdminListChecked<Record>(query, paging, filter.page, filter.selections, "id");
    if (page.ok() && !filter.selections.empty())
      page->total = static_cast<int64_t>(page->rows.size());
    return page;
  }

  // The entry with exactly this name, the highest id of several; id 0 when there is none.
  common::Result<Record> GetByName(const std::string& name) const {
    dal::Query<Record> query(db_);
    return OrEmpty(query.Where(std::string(kNames.column) + " = ?", dal::MakeArgs(name))
                       .Order("id DESC")
                       .Take());
  }

  // id 0 when there is none.
  common::Result<Record> GetById(int64_t id) const {
    dal::Query<Record> query(db_);
    return OrEmpty(query.Where("id = ?", dal::MakeArgs(id)).Order("id DESC").Take());
  }

  common::Status Create(const std::string& name) const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      Record entry = Entry(name);
      RETURN_IF_ERROR(dal::Insert(tx, entry));
      return common::Ok();
    });
  }

  // A missing entry fails with "record not found".
  common::Status Update(int64_t id, const std::string& name) const {
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      RETURN_IF_ERROR(dal::FindByKey<Record>(tx, id));
      dal::Assignments columns = {{std::string(kNames.column), dal::MakeArgs(name).front()}};
      if constexpr (kHasPyjm)
        columns.emplace_back("pyjm", dal::MakeArgs(utils::GetPinyinInitials(name)).front());
      RETURN_IF_ERROR(dal::UpdateColumns<Record>(tx, columns, "id = ?", dal::MakeArgs(id)));
      return common::Ok();
    });
  }

  common::Status Delete(const std::vector<int64_t>& ids) const {
    if (ids.empty()) return common::Ok();
    return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      dal::Args args;
      for (int64_t id : ids) args.emplace_back(id);
      RETURN_IF_ERROR(
          dal::DeleteWhere<Record>(tx, "id IN (" + dal::Placeholders(ids.size()) + ")", args));
      return common::Ok();
    });
  }

  // All in one transaction, one insert per name in order; gives the number stored.
  common::Result<int64_t> BatchCreate(const std::vector<std::string>& names) const {
    int64_t stored = 0;
    auto done = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
      for (const std::string& name : names) {
        Record entry = Entry(name);
        RETURN_IF_ERROR(dal::Insert(tx, entry));
        ++stored;
      }
      return common::Ok();
    });
    if (!done.ok()) return std::move(done).TakeError();
    return stored;
  }

 private:
  // A new entry; the pinyin initials always come from the name.
  static Record Entry(const std::string& name) {
    Record entry;
    entry.name = name;
    if constexpr (kHasPyjm) entry.pyjm = utils::GetPinyinInitials(name);
    return entry;
  }

  dal::Gorm& db_;
};

}  // namespace service
