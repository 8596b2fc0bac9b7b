#include "app/service/files/contract_lock.h"

namespace service {

namespace {

constexpr std::string_view kContractIdByNumber =
    "SELECT id FROM contract WHERE htbh = ? ORDER BY id LIMIT 1";

constexpr std::string_view kLockContract =
    "SELECT id, htbh, htje FROM contract WHERE id = ? FOR UPDATE";

}  // namespace

common::Result<model::Contract> LockContractByNumber(dal::Executor& tx, const std::string& htbh) {
  auto found = dal::SelectOne<model::Contract>(tx, kContractIdByNumber, dal::MakeArgs(htbh));
  if (!found.ok()) return std::move(found).TakeError();
  auto locked = dal::SelectOne<model::Contract>(tx, kLockContract, dal::MakeArgs(found->id));
  if (!locked.ok()) return std::move(locked).TakeError();
  // The number may have changed before the lock was granted; the locked row is the latest.
  if (locked->htbh != htbh) return dal::RecordNotFound();
  return locked;
}

}  // namespace service
