#include "app/service/files/contract_lock.h"

namespace service {

namespace {

constexpr std::string_view kContractIdByNumber =
    "SELECT id FROM contract WHERE htbh = ? ORDER BY id LIMIT 1";

constexpr std::string_view kLockContract =
    "SELECT id, htbh, htje FROM contract WHERE id = ? FOR UPDATE";

}  // namespace

common::Result<std::optional<model::Contract>> LockNamedContract(dal::Executor& tx,
                                                                 const std::string& htbh) {
  auto found = dal::Select<model::Contract>(tx, kContractIdByNumber, dal::MakeArgs(htbh));
  if (!found.ok()) return std::move(found).TakeError();
  if (found->empty()) return std::optional<model::Contract>();
  auto locked = dal::Select<model::Contract>(tx, kLockContract, dal::MakeArgs(found->front().id));
  if (!locked.ok()) return std::move(locked).TakeError();
  // Deleted while the lock was awaited.
  if (locked->empty()) return std::optional<model::Contract>();
  return std::optional<model::Contract>(std::move(locked->front()));
}

}  // namespace service
