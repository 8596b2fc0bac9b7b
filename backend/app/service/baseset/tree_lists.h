#pragma once
// The four lookup trees and what tells them apart. The partner-category tree has no keyword
// search, so its answers carry no fullName.

#include "app/dto/baseset/tree_node_response.h"
#include "app/model/baseset/tree_sets.h"
#include "app/service/baseset/tree_service.h"

namespace dto {
using ContractCategoryListResponse = TreeNodeWithPath<model::ContractCategorySet>;
using LiableDepartmentListResponse = TreeNodeWithPath<model::LiableDepartmentSet>;
using PartnerCategoryListResponse = model::PartnerCategorySet;
using ProjectTypeListResponse = TreeNodeWithPath<model::ProjectTypeSet>;
}  // namespace dto

namespace service {

// Route key, gate, picker list, add path (empty: POST on the route key), detail and remove
// parameters.
inline constexpr TreeKind<model::ContractCategorySet, dto::ContractCategoryListResponse>
    kContractCategoryTree{{"contractCategory", "baseset:category:list",
                           "listContractCategoryNoPermission", "", "categoryId", "categoryId"}};
inline constexpr TreeKind<model::LiableDepartmentSet, dto::LiableDepartmentListResponse>
    kLiableDepartmentTree{{"liableDepartment", "baseset:liableDepartment:list",
                           "listLiableDepartmentNoPermission", "addLiableDepartment",
                           "liableDepartmentId", "liableDepartmentIds"}};
inline constexpr TreeKind<model::PartnerCategorySet, dto::PartnerCategoryListResponse>
    kPartnerCategoryTree{{"partnerCategory", "baseset:partner:list",
                          "listPartnerCategoryNoPermission", "", "categoryId", "categoryId"}};
inline constexpr TreeKind<model::ProjectTypeSet, dto::ProjectTypeListResponse> kProjectTypeTree{
    {"projectType", "baseset:projectType:list", "listProjectTypeNoPermission", "", "projectTypeId",
     "projectTypeId"}};

}  // namespace service
