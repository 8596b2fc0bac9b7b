#pragma once
// The one service of the linked contract records, instantiated once per kind
// (linked_record_kind.h). Reads run on any executor; Create, Update and Delete are meant to run
// inside one transaction that the handler opens, so that the number test, the kind's rules, the
// write and what follows it commit together:
//
//   auto status = dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
//     return service::ContractBreachService(tx).Update(save);
//   });

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/page_request.h"
#include "app/service/files/linked_record_kind.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

template <class Kind>
class LinkedRecordService {
 public:
  using Record = typename Kind::Record;
  static constexpr bool kHasNumber = Kind::kNumber != nullptr;

  explicit LinkedRecordService(dal::Executor& db) : db_(db) {}

  // One contract's records (every record when htbh is empty) in id order: the total and, with
  // paging, the page. Each read below gives the database's error when it fails.
  common::Result<ListPage<Record>> GetList(const dto::PageRequest& page, const std::string& htbh,
                                           bool paging);
  // The suggested number, when the settings switch numbering on for the kind or `isadd` reads
  // as true; otherwise, and when the day's latest number does not end in four digits, "".
  std::string GetNumberAutoSet(std::string_view isadd);
  // The record, or the empty record (id 0) when there is none.
  common::Result<Record> GetById(int64_t id);
  // The records with these ids, in id order, whatever their contract.
  common::Result<std::vector<Record>> GetListByIds(const std::vector<int64_t>& ids);
  // The contract's records in id order; none for an empty number.
  common::Result<std::vector<Record>> GetListByHtbh(const std::string& htbh);
  // The first record holding this number under another id (exclude_id 0: any id), or the empty
  // record.
  common::Result<Record> GetByNumber(const std::string& number, int64_t exclude_id);

  // Create and Update first lock the contract that the record's htbh names, when there is one,
  // as the contract's own writes do before they change its records (its number change moves
  // them, its delete removes them); a number changed while the lock was awaited is followed, so
  // that the record is stored as if it had come a moment before the change.

  // Refuses a number in use, applies the kind's rule, stores every field but id, xgr and xgrq
  // (stored empty) and runs the kind's follow-up. Gives the new id.
  common::Result<int64_t> Create(Record save);
  // Refuses a number in use by another record and an id without a record, applies the kind's
  // rule, rewrites every column but id, lrr and lrrq (the caller stamps xgr and xgrq) and runs
  // the kind's follow-up.
  common::Status Update(const Record& request);
  // Removes the records with these ids; ids without a record are ignored.
  common::Status Delete(const std::vector<int64_t>& ids);

 private:
  // Locks the contract save.htbh names and takes its current number into save.
  common::Result<LockedContract> LockContract(Record& save);
  common::Status CheckNumberFree(const Record& save, int64_t exclude_id,
                                 std::string_view duplicate_message);
  // The write's own error, or the kind's duplicate answer when the number's unique key refused
  // it (a concurrent request stored the number after our test).
  common::Error WriteError(const Record& save, common::Error error,
                           std::string_view duplicate_message) const;

  dal::Executor& db_;
};

}  // namespace service
