#include "app/service/files/contract_amendment_service.h"

#include "app/service/files/linked_record_service_impl.h"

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

}  // namespace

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

template class LinkedRecordService<ContractAmendmentKind>;

}  // namespace service
