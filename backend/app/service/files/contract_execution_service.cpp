/*
 * Supplies the texts and export columns of the execution-note kind and instantiates
 * LinkedRecordService for it.
 */
#include "app/service/files/contract_execution_service.h"

#include "app/service/files/linked_record_service_impl.h"

namespace service {

namespace {
constexpr LinkedExportColumn kExecutionColumns[] = {
    {"htbh", "合同编号", 20}, {"zxrq", "执行日期", 14},  {"htzxqksm", "执行情况说明", 40},
    {"zxjd", "执行进度", 20}, {"zrr", "执行责任人", 14}, {"lrr", "录入人", 12},
    {"lrrq", "录入日期", 14}, {"xgr", "修改人", 12},     {"xgrq", "修改日期", 14},
};
}  // namespace

// The create and update titles take one string, the delete title takes a number, so a changed text
// must keep its placeholder.
const LinkedKindInfo ContractExecutionKind::kInfo = {
    .route_key = "contractExecution",
    .perm_word = "execution",
    .invalid_id = "无效的执行情况记录ID",
    .nothing_to_export = "没有可导出的执行情况数据！",
    .create_title = "新增合同执行情况[%s]",
    .update_title = "修改合同执行情况[%s]",
    .delete_title = "删除合同执行情况，共 %d 条",
    .export_columns = kExecutionColumns,
};

// Matches the extern declaration in the header.
template class LinkedRecordService<ContractExecutionKind>;

}  // namespace service
