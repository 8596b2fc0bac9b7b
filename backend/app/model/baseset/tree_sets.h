/*
 * Makes one TreeNode type per tree from its table, name column, JSON key and label, so the four
 * differ only in these names.
 */
#pragma once
// The records of the four lookup trees.

#include "app/model/baseset/lookup_record.h"

namespace model {

// No width is given, so it stays 0; TreeNode tags neither header nor width.
inline constexpr LookupNames kContractCategoryNames{"contract_category_set", "category_name",
                                                    "categoryName", "合同分类"};
inline constexpr LookupNames kLiableDepartmentNames{"liable_department_set", "depart_name",
                                                    "departName", "责任部门"};
// partner_name holds the name of a category node, not of a partner unit.
inline constexpr LookupNames kPartnerCategoryNames{"partner_category_set", "partner_name",
                                                   "partnerName", "往来单位分类"};
inline constexpr LookupNames kProjectTypeNames{"project_type_set", "type_name", "typeName",
                                               "项目分类"};

using ContractCategorySet = TreeNode<kContractCategoryNames>;
using LiableDepartmentSet = TreeNode<kLiableDepartmentNames>;
using PartnerCategorySet = TreeNode<kPartnerCategoryNames>;
using ProjectTypeSet = TreeNode<kProjectTypeNames>;

}  // namespace model
