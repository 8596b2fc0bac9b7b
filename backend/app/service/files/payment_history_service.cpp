/*
 * Supplies what is particular to payment records: the amount rule, the export cells and the table
 * of texts and routes. Before a write, CheckBeforeWrite has CheckSjjeExceed lock the contract row,
 * add up the other payments and compare, then words the refusal. The lock and the sum belong in
 * the transaction of the write itself, or another payment could slip in between.
 */
#include "app/service/files/payment_history_service.h"

#include "app/service/files/contract_lock.h"
#include "app/service/files/linked_record_service_impl.h"

namespace service {

namespace {

constexpr LinkedExportColumn kPaymentColumns[] = {
    {"htbh", "合同编号", 20}, {"sfbh", "收付编号", 19}, {"jsfs", "结算方式", 13},
    {"sfrq", "收付日期", 14}, {"fpje", "发票金额", 15}, {"sjje", "实际金额", 15},
    {"remarks", "备注", 18},  {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14},
    {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14},
};

// The field carries the same name as the alias in kSjjeSum; rename both together.
struct SjjeSumRow {
  decimal::Decimal total;
};
BOOST_DESCRIBE_STRUCT(SjjeSumRow, (), (total))

constexpr std::string_view kSjjeSum =
    "SELECT COALESCE(SUM(sjje), 0) AS total FROM payment_history WHERE htbh = ? AND id <> ?";

// A locking read sees what concurrent payments committed while this one waited for the
// contract row, whatever the transaction read before.
constexpr std::string_view kLockedSuffix = " LOCK IN SHARE MODE";

// COALESCE makes the sum 0 for a contract without payments, so there is a number to read in that
// case too.
common::Result<decimal::Decimal> SumSjje(dal::Executor& db, const std::string& htbh,
                                         int64_t exclude_id, bool locking) {
  std::string sql(kSjjeSum);
  if (locking) sql += kLockedSuffix;
  auto row = dal::SelectOne<SjjeSumRow>(db, sql, dal::MakeArgs(htbh, exclude_id));
  if (!row.ok()) return std::move(row).TakeError();
  return row->total;
}

}  // namespace

common::Result<SjjeCheck> CheckSjjeExceed(dal::Executor& tx, const std::string& htbh,
                                          int64_t exclude_id, const decimal::Decimal& sjje) {
  SjjeCheck check;
  auto contract = LockContractByNumber(tx, htbh);
  // No contract leaves the check at its defaults, so exceeds stays false and the write goes ahead.
  if (!contract.ok() && contract.kind() == common::ErrorKind::kNotFound) return check;
  if (!contract.ok()) return std::move(contract).TakeError();
  check.contract_found = true;

  // The contract row has to be locked before this sum. In the other order, two payments could each
  // read the old total and both pass.
  auto others = SumSjje(tx, htbh, exclude_id > 0 ? exclude_id : 0, true);
  if (!others.ok()) return std::move(others).TakeError();
  check.remaining = contract->htje - *others;
  // Reaching the contract amount exactly is allowed: with 1000 agreed and 700 in other records,
  // 300 passes, while 301 is refused with 300.00 as the remainder.
  check.exceeds = *others + sjje > contract->htje;
  return check;
}

common::Result<decimal::Decimal> GetSjjeSumByHtbh(dal::Executor& db, const std::string& htbh) {
  return SumSjje(db, htbh, 0, false);
}

common::Status PaymentHistoryKind::CheckBeforeWrite(dal::Executor& tx, const Record& save,
                                                    LinkedWrite write) {
  bool is_update = write == LinkedWrite::kUpdate;
  // An update leaves its own stored row out, otherwise its old amount would count together with
  // the new one.
  auto check = CheckSjjeExceed(tx, save.htbh, is_update ? save.id : 0, save.sjje);
  if (!check.ok()) return std::move(check).TakeError();
  if (!check->exceeds) return common::Ok();
  std::string_view head = is_update ? "修改收付款记录失败！" : "新增收付款记录失败！";
  return common::MakeError(std::string(head) +
                           "实际金额不能超过未收(未付)金额，未收(未付)金额为：" +
                           check->remaining.StringFixed(2));
}

// The keys tested here must match those in kPaymentColumns; other columns give no value of their
// own.
std::optional<excel::CellValue> PaymentHistoryKind::ExportCell(const Record& row,
                                                               std::string_view key) {
  if (key == "fpje") return row.fpje.StringFixed(2);
  if (key == "sjje") return row.sjje.StringFixed(2);
  return std::nullopt;
}

// Designated initializers must keep the order in which LinkedKindInfo declares its fields.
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

// The header declares this instantiation extern, so other sources link against the one made here.
template class LinkedRecordService<PaymentHistoryKind>;

}  // namespace service
