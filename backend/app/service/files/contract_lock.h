#pragma once
// Locking a contract, found by its number, for a linked-record write that depends on it.

#include <optional>
#include <string>

#include "app/model/files/contract.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

// The contract that holds htbh (id, htbh and htje read), its row locked until the transaction
// ends; nullopt when none does. When the number changed while the lock was awaited, the contract
// comes with its new number. The row is locked by its key alone, as the contract's own writes
// lock it: a lock taken through the number's index first would wait on them in the opposite
// order.
common::Result<std::optional<model::Contract>> LockNamedContract(dal::Executor& tx,
                                                                 const std::string& htbh);

}  // namespace service
