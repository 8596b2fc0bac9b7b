/*
 * Supplies what contract amendments add to the shared linked-record service: texts, export
 * columns, checks before a write and the copy of the amended value onto the contract. The item
 * text in bgxm is looked up in a fixed table; a match names the contract column to write, and any
 * other text leaves the contract alone. The header's hooks call the two checks before the record
 * is written and SyncUpdateContract after it.
 */
#include "app/service/files/contract_amendment_service.h"

#include "app/service/files/linked_record_service_impl.h"
#include "common/excel/workbook_reader.h"

namespace service {

namespace {

constexpr LinkedExportColumn kAmendmentColumns[] = {
    {"htbh", "合同编号", 20}, {"bgbh", "变更编号", 20}, {"bgxm", "变更项目", 14},
    {"bgq", "变更前", 22},    {"bgh", "变更后", 22},    {"bgsm", "变更说明", 30},
    {"bgrq", "变更日期", 14}, {"sqr", "申请人", 12},    {"sqrq", "申请日期", 14},
    {"pzr", "批准人", 12},    {"pzrq", "批准日期", 14}, {"remarks", "备注", 20},
    {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14}, {"xgr", "修改人", 12},
    {"xgrq", "修改日期", 14},
};

// Strict mode alone still takes '0000-00-00' and '2024-00-10' into a DATE column; the
// statement adds the two modes that refuse them.
constexpr std::string_view kStrictDates =
    "SET STATEMENT sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
    "NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION,NO_ZERO_DATE,NO_ZERO_IN_DATE' FOR ";

// The refusal that names the missing number.
common::Error NoContractToAmend(const dto::SaveContractAmendment& save) {
  return common::MakeError("找不到合同编号为 " + save.htbh + " 的合同记录：" +
                           std::string(dal::kRecordNotFound));
}

}  // namespace

// Built once on first use and shared by reference. Only the three date items set the flag, which
// decides whether a blank text becomes NULL; a new date item needs it too.
const std::map<std::string, AmendedContractColumn, std::less<>>& AmendmentContractFieldMap() {
  static const std::map<std::string, AmendedContractColumn, std::less<>> kMap = {
      {"合同名称", {"htmc"}},
      {"合同分类", {"htfl"}},
      {"所属项目", {"ssxm"}},
      {"合同形式", {"htxs"}},
      {"执行方式", {"htzxfs"}},
      {"收付类型", {"sfklx"}},
      {"结算方式", {"jsfs"}},
      {"货币类型", {"money_type"}},
      {"合同金额", {"htje"}},
      {"责任部门", {"zrbm"}},
      {"责任人", {"zrr"}},
      {"业务员", {"ywy"}},
      {"合同标的", {"htbd"}},
      {"签订日期", {"htqdrq", true}},
      {"开始日期", {"start_date", true}},
      {"结束日期", {"end_date", true}},
      {"合同甲方", {"htjf"}},
      {"合同乙方", {"htyf"}},
      {"合同主要内容", {"htzynr"}},
  };
  return kMap;
}

common::Status CheckBgqBgh(const dto::SaveContractAmendment& save) {
  // Without an item the two texts are not compared at all. With one, "A" against " A " is refused,
  // because only the trimmed texts count.
  if (save.bgxm.empty()) return common::Ok();
  if (excel::TrimCell(save.bgq) == excel::TrimCell(save.bgh))
    return common::MakeError("变更前和变更后的内容不能完全相同（也不能都为空）！");
  return common::Ok();
}

common::Status CheckAmendedContract(const dto::SaveContractAmendment& save,
                                    const LockedContract& contract) {
  // Refuses just one combination, a known item without a contract, and does so before the
  // amendment is written.
  if (!AmendmentContractFieldMap().contains(save.bgxm) || contract) return common::Ok();
  return NoContractToAmend(save);
}

common::Status SyncUpdateContract(dal::Executor& tx, const dto::SaveContractAmendment& save,
                                  const LockedContract& contract) {
  const auto& items = AmendmentContractFieldMap();
  auto item = items.find(save.bgxm);
  if (item == items.end()) return common::Ok();
  // Repeated here because contract->id is read below, so the function does not depend on
  // CheckAmendedContract having run.
  if (!contract) return NoContractToAmend(save);

  const AmendedContractColumn& target = item->second;
  dal::SqlValue value = save.bgh;
  // Strict mode would refuse an empty text for a date column. With bgxm "结束日期" and bgh of two
  // spaces, end_date becomes NULL; with "合同名称" the same two spaces are bound unchanged.
  if (target.is_date && excel::TrimCell(save.bgh).empty()) value = record::SqlNull{};
  // The column name comes from the fixed item table only; the value is bound.
  std::string sql = std::string(kStrictDates) + "UPDATE contract SET " +
                    std::string(target.column) + " = ? WHERE id = ?";
  // Addressed by the id of the contract handed in, not by searching htbh again, so the update hits
  // the very row that was locked.
  auto updated = tx.Exec(sql, dal::Args{value, contract->id});
  // A value the column refuses comes back as an error rather than a log line, so the caller can
  // abandon the transaction with the amendment in it.
  if (!updated.ok()) return common::MakeError("同步更新合同数据失败：" + updated.error());
  return common::Ok();
}

// Texts holding %s or %d are patterns, so a reworded message must keep its placeholder.
// numbering_flag is a pointer to a member, which lets shared code read this kind's own setting
// from a BaseSet record.
const LinkedKindInfo ContractAmendmentKind::kInfo = {
    .route_key = "contractAmendment",
    .perm_word = "amendment",
    .number_route = "getBgbhAutoSet",
    .number_prefix = "BG-",
    .numbering_flag = &model::BaseSet::htbgid_add,
    .create_duplicate = "新增合同变更失败！该变更编号：%s 已经存在！",
    .update_duplicate = "修改的变更编号：%s 重复，该编号已经存在！",
    .invalid_id = "无效的合同变更记录ID",
    .nothing_to_export = "没有可导出的合同变更数据！",
    .create_title = "新增合同变更[%s]",
    .update_title = "修改合同变更[%s]",
    .delete_title = "删除合同变更记录，共 %d 条",
    .export_columns = kAmendmentColumns,
};

// The header declares this instantiation extern, so its code is generated here, where the template
// bodies are included; without this line, users of the service would not link.
template class LinkedRecordService<ContractAmendmentKind>;

}  // namespace service
