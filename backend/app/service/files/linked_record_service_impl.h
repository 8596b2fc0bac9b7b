/*
 * Turns a kind's constants and hooks into the database reads and writes of its records. A create
 * or update passes through fixed steps on one executor: contract lock, number test, the kind's
 * rule, the write, the kind's follow-up. The contract row found by the lock is handed to both
 * hooks, so they work on the state that the lock protects. The locks last only as long as the
 * caller's transaction, and a failing step relies on that transaction to undo what came before it.
 */
#pragma once
// The definitions of LinkedRecordService. Only the source unit of each kind's service includes
// this, and instantiates the template there once for its kind.

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "app/model/system/base_set.h"
#include "app/service/baseset/lookup_support.h"
#include "app/service/common/id_list_sql.h"
#include "app/service/files/contract_lock.h"
#include "app/service/files/linked_record_service.h"
#include "app/service/files/record_number.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace service {

namespace linked_detail {

// The column of the kind's number field, found through the record's descriptor.
template <class Kind>
std::string NumberColumn() {
  using Record = typename Kind::Record;
  std::string column;
  // The members differ in type, and only string members can be compared with kNumber, hence the
  // compile-time test. With a null kNumber no member matches and the column stays empty.
  boost::mp11::mp_for_each<record::MembersOf<Record>>([&](auto d) {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(d.pointer)>, std::string Record::*>) {
      if (d.pointer == Kind::kNumber) column = d.name;
    }
  });
  return column;
}

// Every column that an update rewrites: all but the key and the entry stamps.
template <class Record>
std::vector<std::string> UpdatedColumns() {
  std::vector<std::string> columns = record::Columns<Record>();
  // The entry stamps are left out because an update would otherwise overwrite them with whatever
  // the request carries.
  std::erase_if(columns, [](const std::string& c) {
    return c == Record::PrimaryKey() || c == "lrr" || c == "lrrq";
  });
  return columns;
}

}  // namespace linked_detail

template <class Kind>
common::Result<ListPage<typename Kind::Record>> LinkedRecordService<Kind>::GetList(
    const dto::PageRequest& page, const std::string& htbh, bool paging) {
  dal::Query<Record> query(db_);
  if (!htbh.empty()) query.Where("htbh = ?", dal::MakeArgs(htbh));
  query.Order("id");
  return RunAdminListChecked<Record>(query, paging, page, "", "id");
}

template <class Kind>
std::string LinkedRecordService<Kind>::GetNumberAutoSet(std::string_view isadd) {
  // Kinds without a number leave here, before numbering_flag, which is null by default, is
  // dereferenced. The lines below are still compiled for them, so they must stay valid for every
  // kind.
  if constexpr (!kHasNumber) return "";
  bool asked = false;
  // Text that does not read as a bool counts as "not asked" instead of failing the call.
  if (!record::ValueTraits<bool>::FromText(isadd, asked).ok()) asked = false;
  bool switched_on = model::GetBaseSetOrEmpty(db_).*(Kind::kInfo.numbering_flag);
  if (!switched_on && !asked) return "";

  // The day's sequence goes on from its most recently stored number (highest id).
  return SuggestDailyNumber(db_, Record::TableName(), linked_detail::NumberColumn<Kind>(),
                            Kind::kInfo.number_prefix);
}

template <class Kind>
common::Result<typename Kind::Record> LinkedRecordService<Kind>::GetById(int64_t id) {
  return OrEmpty(dal::FindByKey<Record>(db_, id));
}

template <class Kind>
common::Result<std::vector<typename Kind::Record>> LinkedRecordService<Kind>::GetListByIds(
    const std::vector<int64_t>& ids) {
  // Sorting before the split makes the appended chunks one ascending list: ids 5, 1, 3 in chunks
  // of two are read as {1, 3} and then {5}. Sorting within each query alone would not order across
  // chunks.
  std::vector<int64_t> sorted = DistinctIds(ids);
  std::sort(sorted.begin(), sorted.end());
  std::vector<Record> out;
  for (auto chunk : IdChunks(sorted)) {
    dal::Args args;
    AppendIds(chunk, args);
    ASSIGN_OR_RETURN(std::vector<Record> rows,
                     dal::Query<Record>(db_).WhereIn("id", std::move(args)).Order("id").Find());
    out.insert(out.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  }
  return out;
}

template <class Kind>
common::Result<std::vector<typename Kind::Record>> LinkedRecordService<Kind>::GetListByHtbh(
    const std::string& htbh) {
  // Without this return an empty number would match the records stored without a contract.
  if (htbh.empty()) return std::vector<Record>{};
  return dal::Query<Record>(db_).Where("htbh = ?", dal::MakeArgs(htbh)).Order("id").Find();
}

template <class Kind>
common::Result<typename Kind::Record> LinkedRecordService<Kind>::GetByNumber(
    const std::string& number, int64_t exclude_id) {
  dal::Query<Record> query(db_);
  query.Where(linked_detail::NumberColumn<Kind>() + " = ?", dal::MakeArgs(number));
  // An update passes its own id, so that a record may keep its number; a create passes 0 and is
  // tested against every row.
  if (exclude_id > 0) query.Where("id <> ?", dal::MakeArgs(exclude_id));
  return OrEmpty(query.First());
}

template <class Kind>
common::Status LinkedRecordService<Kind>::CheckNumberFree(const Record& save, int64_t exclude_id,
                                                          std::string_view duplicate_message) {
  if constexpr (kHasNumber) {
    const std::string& number = save.*(Kind::kNumber);
    // A failed read is returned as an error and not taken for a free number. Id 0 marks the empty
    // record, meaning that nobody holds the number.
    ASSIGN_OR_RETURN(Record holder, GetByNumber(number, exclude_id));
    if (holder.id != 0) return common::MakeError(FillPattern(duplicate_message, number));
  }
  return common::Ok();
}

template <class Kind>
common::Error LinkedRecordService<Kind>::WriteError(const Record& save, common::Error error,
                                                    std::string_view duplicate_message) const {
  if constexpr (kHasNumber) {
    // Only a duplicate key is reworded; other errors, and those of kinds without a number, pass
    // through unchanged.
    if (error.kind == common::ErrorKind::kDuplicateKey)
      return common::MakeError(FillPattern(duplicate_message, save.*(Kind::kNumber)));
  }
  return error;
}

template <class Kind>
common::Result<LockedContract> LinkedRecordService<Kind>::LockContract(Record& save) {
  // A record may stand without a contract; the hooks then receive an empty LockedContract.
  if (save.htbh.empty()) return LockedContract();
  auto contract = LockNamedContract(db_, save.htbh);
  if (!contract.ok()) return std::move(contract).TakeError();
  // The locked row has the number that is valid now. If "A-1" was sent and the contract became
  // "A-2" during the wait, the record is stored under "A-2". When no contract is found, htbh stays
  // as sent.
  if (*contract) save.htbh = (*contract)->htbh;
  return contract;
}

template <class Kind>
common::Result<int64_t> LinkedRecordService<Kind>::Create(Record save) {
  // The contract is locked before anything else, in the same order as the contract's own writes;
  // taking the locks the other way round could deadlock with them. It also has to precede the
  // tests, since it may change save.htbh.
  auto contract = LockContract(save);
  if (!contract.ok()) return std::move(contract).TakeError();
  RETURN_IF_ERROR(CheckNumberFree(save, 0, Kind::kInfo.create_duplicate));
  RETURN_IF_ERROR(Kind::CheckBeforeWrite(db_, save, LinkedWrite::kCreate, *contract));
  // A key sent by the caller is dropped so that the table assigns one. The insert leaves the new
  // key in save, where AfterWrite and the return value take it from.
  save.id = 0;
  save.xgr.clear();
  save.xgrq = datetime::Date();
  auto inserted = dal::Insert(db_, save);
  if (!inserted.ok()) {
    return WriteError(save, std::move(inserted).TakeError(), Kind::kInfo.create_duplicate);
  }
  RETURN_IF_ERROR(Kind::AfterWrite(db_, save, *contract));
  return save.id;
}

template <class Kind>
common::Status LinkedRecordService<Kind>::Update(const Record& request) {
  // A copy, because LockContract may change htbh; the rule, the write and the follow-up all have
  // to see the same value.
  Record save = request;
  auto contract = LockContract(save);
  if (!contract.ok()) return std::move(contract).TakeError();
  // This test precedes the one for the row, so a request with an unknown id and a number in use
  // gets the duplicate answer.
  RETURN_IF_ERROR(CheckNumberFree(save, save.id, Kind::kInfo.update_duplicate));
  // The rule goes before the record's own lock as well.
  RETURN_IF_ERROR(Kind::CheckBeforeWrite(db_, save, LinkedWrite::kUpdate, *contract));
  // The row stays locked until commit. Without a row nothing is written, so that no follow-up
  // (an amendment's contract sync) runs for a record that does not exist.
  auto present = dal::SelectInt(
      db_, "SELECT COUNT(*) FROM " + std::string(Record::TableName()) + " WHERE id = ? FOR UPDATE",
      dal::MakeArgs(save.id));
  if (!present.ok()) return std::move(present).TakeError();
  if (*present == 0) return common::MakeError(std::string(Kind::kInfo.invalid_id));

  // Built on the first update and kept for later ones, once per kind, since each instantiation has
  // its own static.
  static const std::vector<std::string> kColumns = linked_detail::UpdatedColumns<Record>();
  auto columns = dal::PickColumns(save, kColumns);
  if (!columns.ok()) return std::move(columns).TakeError();
  auto updated = dal::UpdateColumns<Record>(db_, *columns, "id = ?", dal::MakeArgs(save.id));
  if (!updated.ok()) {
    return WriteError(save, std::move(updated).TakeError(), Kind::kInfo.update_duplicate);
  }
  return Kind::AfterWrite(db_, save, *contract);
}

template <class Kind>
common::Status LinkedRecordService<Kind>::Delete(const std::vector<int64_t>& ids) {
  // No contract is locked and no hook of the kind runs for a delete. An error ends the loop, and
  // the chunks already removed come back only through the caller's rollback.
  std::vector<int64_t> distinct = DistinctIds(ids);
  for (auto chunk : IdChunks(distinct)) {
    dal::Args args;
    AppendIds(chunk, args);
    auto removed =
        dal::DeleteWhere<Record>(db_, "id IN (" + InPlaceholders(chunk.size()) + ")", args);
    if (!removed.ok()) return std::move(removed).TakeError();
  }
  return common::Ok();
}

}  // namespace service
