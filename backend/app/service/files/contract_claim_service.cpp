/*
 * Gives the shared linked-record service the data that makes a record a contract claim, with no
 * logic beyond it. kInfo joins the words for routes and permissions, the numbering setting, the
 * messages and the export columns.
 */
#include "app/service/files/contract_claim_service.h"

#include "app/service/files/linked_record_service_impl.h"

namespace service {

namespace {
constexpr LinkedExportColumn kClaimColumns[] = {
    {"htbh", "合同编号", 20}, {"spbh", "索赔编号", 20}, {"sprq", "索赔日期", 14},
    {"spyj", "索赔依据", 20}, {"spfs", "索赔方式", 14}, {"spje", "索赔金额", 14},
    {"spyy", "索赔原因", 30}, {"remarks", "备注", 20},  {"lrr", "录入人", 12},
    {"lrrq", "录入日期", 14}, {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14},
};
}  // namespace

// Member pointers and patterns are filled in for each record at run time, so keep every %s and %d
// in place.
const LinkedKindInfo ContractClaimKind::kInfo = {
    .route_key = "contractClaim",
    .perm_word = "claim",
    .number_route = "getSpbhAutoSet",
    .number_prefix = "SP-",
    .numbering_flag = &model::BaseSet::htspid_add,
    .create_duplicate = "新增合同索赔失败！该索赔编号：%s 已经存在！",
    .update_duplicate = "修改的索赔编号：%s 重复，该编号已经存在！",
    .invalid_id = "无效合同索赔记录ID",
    .nothing_to_export = "没有可导出的合同索赔数据！",
    .create_title = "新增合同索赔[%s]",
    .update_title = "修改合同索赔[%s]",
    .delete_title = "删除合同索赔记录，共 %d 条",
    .export_columns = kClaimColumns,
};

// The one place that instantiates the claim service; the extern declaration in the header relies
// on it at link time.
template class LinkedRecordService<ContractClaimKind>;

}  // namespace service
