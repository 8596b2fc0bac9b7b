#include "app/service/files/payment_history_service.h"

#include "app/service/files/linked_record_service_impl.h"

namespace service {

namespace {

constexpr LinkedExportColumn kPaymentColumns[] = {
    {"htbh", "合同编号", 20}, {"sfbh", "收付编号", 19}, {"jsfs", "结算方式", 13},
    {"sfrq", "收付日期", 14}, {"fpje", "发票金额", 15}, {"sjje", "实际金额", 15},
    {"remarks", "备注", 18},  {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14},
    {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14},
};

}  // namespace

const LinkedKindInfo PaymentHistoryKind::kInfo = {
    .route_key = "paymentHistory",
    .perm_word = "payment",
    .number_route = "getSfbhAutoSet",
    .number_prefix = "SF-",
    .numbering_flag = &model::BaseSet::sfkid_add,
    .create_duplicate = "新增收付款记录失败！该收付编号：%s 已经存在！",
    .update_duplicate = "修改收付款记录失败！该收付编号：%s 已经存在！",
    .invalid_id = "无效的收付款记录ID",
    .nothing_to_export = "没有可导出的收付款记录数据！",
    .create_title = "新增收付款记录[%s]",
    .update_title = "修改收付款记录[%s]",
    .delete_title = "删除收付款记录，共 %d 条",
    .export_columns = kPaymentColumns,
};

template class LinkedRecordService<PaymentHistoryKind>;

}  // namespace service
