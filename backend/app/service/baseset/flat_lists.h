/*
 * Each constant binds a record type to its route texts at compile time. FlatListService takes one
 * by reference as its template argument, so they must remain constants with static storage.
 */
#pragma once
// The seven flat lookup lists and what tells them apart beyond their records' names.

#include "app/model/baseset/flat_sets.h"
#include "app/service/baseset/flat_list_service.h"

namespace service {

// Brings its own refusal texts: adding a used name X gives "新增合同状态X失败，该状态已经存在". The spaces in the
// rename texts are part of the message.
inline constexpr FlatListKind<model::StatusSet> kStatusList{
    {"listStatusNoPermission", "addStatus", "新增合同状态", "失败，该状态已经存在", "修改合同状态 ",
     " 失败，该状态名称已存在！"}};
inline constexpr FlatListKind<model::FormSet> kFormList{{"listFormNoPermission", "addForm"}};
inline constexpr FlatListKind<model::PerformanceSet> kPerformanceList{
    {"listPerformanceNoPermission", "addPerformance"}};
inline constexpr FlatListKind<model::CurrencytypeSet> kCurrencytypeList{
    {"listCurrencyTypeNoPermission", "addCurrencyType"}};
inline constexpr FlatListKind<model::PaymentSet> kPaymentList{
    {"listPaymentNoPermission", "addPayment"}};
inline constexpr FlatListKind<model::LiablePartySet> kLiablePartyList{
    {"listLiablePartyNoPermission", "addLiableParty"}};
inline constexpr FlatListKind<model::SalespersonSet> kSalespersonList{
    {"listSalespersonNoPermission", "addSalesperson"}};

}  // namespace service
