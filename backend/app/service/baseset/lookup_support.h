#pragma once
// The empty record of a lookup read that found nothing.

#include "framework/dal/executor.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace service {

// The record read, or the empty record (id 0) when no row matched; other errors stay errors.
template <class R>
common::Result<R> OrEmpty(common::Result<R> read) {
  if (!read.ok() && read.kind() == common::ErrorKind::kNotFound) return R{};
  return read;
}

}  // namespace service
