/*
 * Describes contract breaches to the shared linked-record service. The code here is data only: the
 * export columns, the route and permission words, the number prefix and the messages, gathered in
 * kInfo. The kind itself declares no checks or follow-up writes of its own.
 */
#include "app/service/files/contract_breach_service.h"

#include "app/service/files/linked_record_service_impl.h"

namespace service {

namespace {
constexpr LinkedExportColumn kBreachColumns[] = {
    {"htbh", "合同编号", 20},       {"wybh", "违约编号", 20}, {"dfdsr", "对方当事人", 16},
    {"htjd", "合同阶段", 12},       {"wyje", "违约金额", 14}, {"wyyy", "违约原因", 20},
    {"clcx", "处理程序", 20},       {"cljg", "处理结果", 30}, {"wyksrq", "违约开始时间", 14},
    {"wyjsrq", "违约结束时间", 14}, {"remarks", "备注", 20},  {"lrr", "录入人", 12},
    {"lrrq", "录入日期", 14},       {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14},
};
}  // namespace

// The %s and %d placeholders must survive any rewording of the messages.
const LinkedKindInfo ContractBreachKind::kInfo = {
    .route_key = "contractBreach",
    .perm_word = "breach",
    .number_route = "getWybhAutoSet",
    .number_prefix = "WY-",
    .numbering_flag = &model::BaseSet::htwyid_add,
    .create_duplicate = "新增合同违约失败！该违约编号：%s 已经存在！",
    .update_duplicate = "修改的违约编号：%s 重复，该编号已经存在！",
    .invalid_id = "无效合同违约记录ID",
    .nothing_to_export = "没有可导出的合同违约数据！",
    .create_title = "新增合同违约[%s]",
    .update_title = "修改合同违约[%s]",
    .delete_title = "删除合同违约记录，共 %d 条",
    .export_columns = kBreachColumns,
};

// Matches the extern declaration in the header; the template's code for breaches is generated
// here.
template class LinkedRecordService<ContractBreachKind>;

}  // namespace service
