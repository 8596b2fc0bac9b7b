/*
 * Ties each flat lookup list to its table, name column, JSON key, label and export width, and
 * makes one record type from each set of names. The templates take the constant by reference, so a
 * type belongs to that very object, and two constants with equal contents would still give two
 * types. Liable parties and salespersons use PinyinEntry, which adds pyjm.
 */
#pragma once
// The records of the seven flat lookup lists.

#include "app/model/baseset/lookup_record.h"

namespace model {

inline constexpr LookupNames kStatusNames{"status_set", "status", "status", "合同状态", 20};
inline constexpr LookupNames kFormNames{"form_set", "form", "form", "合同形式", 20};
inline constexpr LookupNames kPerformanceNames{"performance_set", "performance", "performance",
                                               "执行方式", 20};
inline constexpr LookupNames kCurrencytypeNames{"currencytype_set", "currencytype", "currencytype",
                                                "货币类型", 20};
inline constexpr LookupNames kPaymentNames{"payment_set", "payment", "payment", "结算方式", 30};
// Column and key differ here: SQL uses liable_party, JSON and queries use liableParty.
inline constexpr LookupNames kLiablePartyNames{"liable_party_set", "liable_party", "liableParty",
                                               "责任人", 20};
inline constexpr LookupNames kSalespersonNames{"salesperson_set", "salesperson", "salesperson",
                                               "业务员", 20};

using StatusSet = FlatEntry<kStatusNames>;
using FormSet = FlatEntry<kFormNames>;
using PerformanceSet = FlatEntry<kPerformanceNames>;
using CurrencytypeSet = FlatEntry<kCurrencytypeNames>;
using PaymentSet = FlatEntry<kPaymentNames>;
using LiablePartySet = PinyinEntry<kLiablePartyNames>;
using SalespersonSet = PinyinEntry<kSalespersonNames>;

}  // namespace model
