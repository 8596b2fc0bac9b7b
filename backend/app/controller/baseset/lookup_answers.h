#pragma once
// The answer of a change of a lookup table: its failure, or the operation-log row and success.

#include <string>
#include <string_view>
#include <utility>

#include "app/controller/answers.h"
#include "app/utils/oper_log_utils.h"
#include "framework/http/context.h"
#include "platform/result.h"

namespace controller {

// The log row is written only after the change has committed.
inline void AnswerChange(http::Context& ctx, const common::Status& changed, std::string log_title,
                         int business_type) {
  if (!changed.ok()) return Fail(ctx, changed);
  utils::WriteOperLog(ctx, std::move(log_title), business_type);
  Succeed(ctx);
}

// "修改<label>[<old>]为[<new>]"
inline std::string RenameLogTitle(std::string_view label, const std::string& old_name,
                                  const std::string& new_name) {
  return "修改" + std::string(label) + "[" + old_name + "]为[" + new_name + "]";
}

}  // namespace controller
