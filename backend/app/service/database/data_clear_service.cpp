/*
 * Deletes the chosen kinds of rows in one transaction and then removes the files those rows named.
 * Most choices are tables of steps that pair a request switch, held as a member pointer, with SQL
 * and a failure message; the first failing statement ends the run. Paths of attachments and
 * avatars are read before their rows are deleted, gathered in NotedFiles, and acted on after the
 * commit. The maintenance mutex is held from before the transaction until the file removal ends,
 * which keeps a clearing and CreateBackup's dump apart.
 */
#include "app/service/database/data_clear_service.h"

#include <mutex>
#include <set>
#include <utility>

#include "app/model/system/sys_user.h"
#include "app/service/common/path_rules.h"
#include "app/service/common/stored_files.h"
#include "app/service/database/maintenance_lock.h"
#include "app/service/system/user_service.h"
#include "config/config.h"
#include "framework/dal/executor.h"
#include "framework/http/static_files.h"

namespace service {
namespace {

// One statement of a clearing and the message that leads the database's text when it fails.
struct Statement {
  // Both views point at string literals here, so a Statement can be copied or built in place
  // without owning text.
  std::string_view sql;
  std::string_view failure;
};

// A kind whose switch runs fixed statements in order.
struct KindStep {
  bool dto::ClearRequest::*flag;
  std::vector<Statement> statements;
};

// The trees keep their root row, id 0: the children go with id > 0, then haschild is set to 0 so
// that the root no longer claims children. The list is built once, on first use.
const std::vector<KindStep>& LookupSteps() {
  using R = dto::ClearRequest;
  static const std::vector<KindStep> steps = {
      {&R::is_status, {{"DELETE FROM status_set", "清除合同状态数据失败: "}}},
      {&R::is_form, {{"DELETE FROM form_set", "清除合同形式数据失败: "}}},
      {&R::is_performance, {{"DELETE FROM performance_set", "清除执行方式数据失败: "}}},
      {&R::is_payment, {{"DELETE FROM payment_set", "清除结算方式数据失败: "}}},
      {&R::is_currencytype, {{"DELETE FROM currencytype_set", "清除货币类型数据失败: "}}},
      {&R::is_liable_department,
       {{"DELETE FROM liable_department_set WHERE id > 0", "清除责任部门数据失败: "},
        {"UPDATE liable_department_set SET haschild = 0 WHERE id = 0", "清除责任部门数据失败: "}}},
      {&R::is_liable_party, {{"DELETE FROM liable_party_set", "清除责任人数据失败: "}}},
      {&R::is_salesperson, {{"DELETE FROM salesperson_set", "清除业务员数据失败: "}}},
      {&R::is_project_type,
       {{"DELETE FROM project_type_set WHERE id > 0", "清除项目分类数据失败: "},
        {"UPDATE project_type_set SET haschild = 0 WHERE id = 0", "重置项目分类根节点失败: "}}},
      {&R::is_category,
       {{"DELETE FROM contract_category_set WHERE id > 0", "清除合同分类数据失败: "},
        {"UPDATE contract_category_set SET haschild = 0 WHERE id = 0", "清除合同分类数据失败: "}}},
      {&R::is_partner,
       {{"DELETE FROM partner_category_set WHERE id > 0", "清除往来单位分类数据失败: "},
        {"UPDATE partner_category_set SET haschild = 0 WHERE id = 0",
         "清除往来单位分类数据失败: "}}},
      {&R::is_partner_management, {{"DELETE FROM partner_management", "清除往来单位数据失败: "}}},
  };
  return steps;
}

// The five linked-record tables, in clearing order.
const std::vector<KindStep>& LinkedSteps() {
  using R = dto::ClearRequest;
  static const std::vector<KindStep> steps = {
      {&R::is_payment_info, {{"DELETE FROM payment_history", "清除合同收付款数据失败: "}}},
      {&R::is_execution_info, {{"DELETE FROM contract_execution", "清除合同执行情况数据失败: "}}},
      {&R::is_amendment_info, {{"DELETE FROM contract_amendment", "清除合同变更情况数据失败: "}}},
      {&R::is_breach_info, {{"DELETE FROM contract_breach", "清除合同违约情况数据失败: "}}},
      {&R::is_claim_info, {{"DELETE FROM contract_claim", "清除合同索赔情况数据失败: "}}},
  };
  return steps;
}

// Announcements and the two logs, the last steps of a whole-kind clearing.
const std::vector<KindStep>& LogSteps() {
  using R = dto::ClearRequest;
  static const std::vector<KindStep> steps = {
      {&R::is_annountcement,
       {{"DELETE FROM sys_annountcement_send", "清除通告发送记录失败: "},
        {"DELETE FROM sys_annountcement", "清除通告消息数据失败: "}}},
      {&R::is_oper_log, {{"DELETE FROM sys_oper_log", "清除操作日志失败: "}}},
      {&R::is_login_log, {{"DELETE FROM sys_logininfor", "清除登录日志失败: "}}},
  };
  return steps;
}

// The dated linked-record tables and their date columns, in clearing order.
struct DatedStep {
  bool dto::ClearByDateRequest::*flag;
  // Has exactly two placeholders, the first and the last day, because ClearDataByDate binds the
  // same pair to each step.
  Statement statement;
};

const std::vector<DatedStep>& DatedSteps() {
  using R = dto::ClearByDateRequest;
  static const std::vector<DatedStep> steps = {
      {&R::is_payment_info_by_date,
       {"DELETE FROM payment_history WHERE sfrq BETWEEN ? AND ?",
        "按时间段清除合同收付款数据失败: "}},
      {&R::is_execution_info_by_date,
       {"DELETE FROM contract_execution WHERE zxrq BETWEEN ? AND ?",
        "按时间段清除合同执行情况数据失败: "}},
      {&R::is_amendment_info_by_date,
       {"DELETE FROM contract_amendment WHERE bgrq BETWEEN ? AND ?",
        "按时间段清除合同变更情况数据失败: "}},
      {&R::is_breach_info_by_date,
       {"DELETE FROM contract_breach WHERE wyksrq BETWEEN ? AND ?",
        "按时间段清除合同违约情况数据失败: "}},
      {&R::is_claim_info_by_date,
       {"DELETE FROM contract_claim WHERE sprq BETWEEN ? AND ?",
        "按时间段清除合同索赔情况数据失败: "}},
  };
  return steps;
}

common::Status Run(dal::Executor& tx, const Statement& statement, const dal::Args& args = {}) {
  auto done = tx.Exec(statement.sql, args);
  if (!done.ok()) return common::MakeError(std::string(statement.failure) + done.error());
  return common::Ok();
}

// With all_kinds every step runs, whatever its switch says.
common::Status RunSteps(dal::Executor& tx, const dto::ClearRequest& request,
                        const std::vector<KindStep>& steps, bool all_kinds = false) {
  // Stops at the first failure. The error travels up to WithTransaction, so later steps do not run
  // and no files are removed.
  for (const KindStep& step : steps) {
    if (!all_kinds && !(request.*step.flag)) continue;
    for (const Statement& statement : step.statements) RETURN_IF_ERROR(Run(tx, statement));
  }
  return common::Ok();
}

// The stored paths that a clearing removes once it has committed.
struct NotedFiles {
  // Sets, so a path named by several deleted rows is checked once.
  std::set<std::string> attachments;
  std::set<std::string> avatars;
};

// The non-blank texts of the first column; a failed read notes nothing (the rows still go).
void NotePaths(dal::Executor& tx, std::string_view sql, const dal::Args& args,
               std::set<std::string>& into) {
  // Must come before the DELETE of the same rows, after which their paths could no longer be
  // found.
  auto rows = tx.Query(sql, args);
  if (!rows.ok()) return;
  for (const auto& row : rows->rows) {
    if (row.empty() || !row[0]) continue;
    // The blank test does not trim what is noted: the text goes in exactly as read, because
    // RemoveUnreferenced later compares it with the column.
    if (row[0]->find_first_not_of(" \t\r\n\v\f") != std::string::npos) into.insert(*row[0]);
  }
}

// Clearing contracts overrides the five linked switches: all five tables are emptied, since their
// records would otherwise belong to contracts that are gone. Without it each linked table follows
// its own switch. The contract rows go last, after the attachments and linked records.
common::Status ClearContractGroup(dal::Executor& tx, const dto::ClearRequest& request,
                                  NotedFiles& noted) {
  if (!request.is_contract) return RunSteps(tx, request, LinkedSteps());
  NotePaths(tx, "SELECT file_path FROM contract_attachments", {}, noted.attachments);
  RETURN_IF_ERROR(Run(tx, {"DELETE FROM contract_attachments", "清除合同附件数据失败: "}));
  RETURN_IF_ERROR(RunSteps(tx, request, LinkedSteps(), /*all_kinds=*/true));
  return Run(tx, {"DELETE FROM contract", "清除合同资料数据失败: "});
}

common::Status ClearUsersAndRoles(dal::Executor& tx, const dto::ClearRequest& request,
                                  NotedFiles& noted) {
  if (request.is_users) {
    // One bound id serves the three statements: the super user's avatar, role links and row are
    // all left out.
    const dal::Args kept = dal::MakeArgs(model::kSuperUserId);
    NotePaths(tx, "SELECT avatar FROM sys_user WHERE user_id != ?", kept, noted.avatars);
    RETURN_IF_ERROR(
        Run(tx, {"DELETE FROM sys_user_role WHERE user_id != ?", "清除用户角色关联失败: "}, kept));
    RETURN_IF_ERROR(
        Run(tx, {"DELETE FROM sys_user WHERE user_id != ?", "清除用户数据失败: "}, kept));
  }
  if (request.is_role) {
    const dal::Args kept = dal::MakeArgs(kSuperRoleId);
    RETURN_IF_ERROR(
        Run(tx, {"DELETE FROM sys_role_menu WHERE role_id != ?", "清除角色菜单关联失败: "}, kept));
    RETURN_IF_ERROR(
        Run(tx, {"DELETE FROM sys_role WHERE role_id != ?", "清除角色数据失败: "}, kept));
  }
  return common::Ok();
}

common::Status ClearContractsByDate(dal::Executor& tx, const dal::Args& range, NotedFiles& noted) {
  // Subqueries instead of an id list: any number of contracts, and no placeholder limit.
  NotePaths(
      tx,
      "SELECT a.file_path FROM contract_attachments a JOIN contract c ON c.id = a.contract_id "
      "WHERE c.htqdrq BETWEEN ? AND ?",
      range, noted.attachments);
  // The attachments must go while their contracts still exist, because the subquery finds them
  // through htqdrq on the contract row.
  RETURN_IF_ERROR(Run(tx,
                      {"DELETE FROM contract_attachments WHERE contract_id IN "
                       "(SELECT id FROM contract WHERE htqdrq BETWEEN ? AND ?)",
                       "清除合同附件数据失败: "},
                      range));
  return Run(
      tx, {"DELETE FROM contract WHERE htqdrq BETWEEN ? AND ?", "按时间段清除合同资料数据失败: "},
      range);
}

// Send records are found through the announcement's send_time, so deleting the announcements first
// would leave the subquery nothing to match.
common::Status ClearAnnountcementsByDate(dal::Executor& tx, const dal::Args& range) {
  RETURN_IF_ERROR(Run(tx,
                      {"DELETE FROM sys_annountcement_send WHERE annt_id IN "
                       "(SELECT id FROM sys_annountcement WHERE send_time BETWEEN ? AND ?)",
                       "按时间段清除通告发送记录失败: "},
                      range));
  return Run(tx,
             {"DELETE FROM sys_annountcement WHERE send_time BETWEEN ? AND ?",
              "按时间段清除通告消息数据失败: "},
             range);
}

// A file that a remaining row still names (a copied contract shares its source's files) stays;
// so does one whose check fails.
void RemoveUnreferenced(dal::Executor& db, const std::set<std::string>& paths,
                        std::string_view count_sql) {
  for (const std::string& path : paths) {
    // Counted after the commit, so the deleted rows no longer weigh. A path named by two
    // attachment rows of which one was cleared still counts 1 and is kept.
    auto count = dal::SelectInt(db, count_sql, dal::MakeArgs(path));
    if (count.ok() && *count == 0) DeleteUploadedFile(path);
  }
}

void RemoveNotedFiles(dal::Executor& db, const NotedFiles& noted) {
  RemoveUnreferenced(db, noted.attachments,
                     "SELECT COUNT(*) FROM contract_attachments WHERE file_path = ?");
  RemoveUnreferenced(db, noted.avatars, "SELECT COUNT(*) FROM sys_user WHERE avatar = ?");
}

// Runs body(tx, noted) in one transaction and removes the noted files once it has committed.
template <class Body>
common::Status ClearInTransaction(dal::Gorm& db, Body&& body) {
  std::lock_guard maintenance(MaintenanceMutex());
  NotedFiles noted;
  // On failure this returns before RemoveNotedFiles, so files whose rows are still there stay on
  // disk. noted lives outside the lambda because the removal needs it after the transaction has
  // ended.
  RETURN_IF_ERROR(dal::WithTransaction(db, [&](dal::Transaction& tx) { return body(tx, noted); }));
  RemoveNotedFiles(db, noted);
  return common::Ok();
}

}  // namespace

// Lookup data goes first, then contracts, users and roles, and last the logs; the first failure
// decides the message. A request with no switch on deletes nothing. DB must not be null.
common::Status DataClearService::ClearData(const dto::ClearRequest& request) {
  return ClearInTransaction(*DB, [&](dal::Executor& tx, NotedFiles& noted) -> common::Status {
    RETURN_IF_ERROR(RunSteps(tx, request, LookupSteps()));
    RETURN_IF_ERROR(ClearContractGroup(tx, request, noted));
    RETURN_IF_ERROR(ClearUsersAndRoles(tx, request, noted));
    return RunSteps(tx, request, LogSteps());
  });
}

common::Status DataClearService::ClearDataByDate(const dto::ClearByDateRequest& request) {
  if (request.start_date.empty() || request.end_date.empty())
    return common::MakeError("请选择完整的时间范围");
  // Two forms of the same bounds. The dated linked tables are compared with bare days, contracts
  // and announcements with times: 2025-03-01 to 2025-03-31 becomes "2025-03-01 00:00:00" to
  // "2025-03-31 23:59:59", so the last day counts in full. The dates are only checked for being
  // present; a start after the end matches no rows, as BETWEEN needs the lower bound first.
  const dal::Args days = dal::MakeArgs(request.start_date, request.end_date);
  const dal::Args range =
      dal::MakeArgs(request.start_date + " 00:00:00", request.end_date + " 23:59:59");
  return ClearInTransaction(*DB, [&](dal::Executor& tx, NotedFiles& noted) -> common::Status {
    for (const DatedStep& step : DatedSteps())
      if (request.*step.flag) RETURN_IF_ERROR(Run(tx, step.statement, days));
    if (request.is_contract_by_date) RETURN_IF_ERROR(ClearContractsByDate(tx, range, noted));
    if (request.is_annountcement_by_date) RETURN_IF_ERROR(ClearAnnountcementsByDate(tx, range));
    return common::Ok();
  });
}

void DeleteUploadedFile(std::string_view stored_path) {
  // Cleaning resolves "." and ".." and refuses drive letters and control characters.
  auto normalized = NormalizeStoredPath(stored_path);
  // Only a cleaned path that begins with the folder name and its slash goes on; "upFiles2/a.pdf"
  // does not. rfind with position 0 tests the start alone.
  if (!normalized.ok() || normalized->rfind("upFiles/", 0) != 0) return;
  const auto& zdsoft = config::Data().zdsoft;
  auto file = BuildUploadFilePath(*normalized, {zdsoft.up_files_path, zdsoft.temp_pic_path});
  // A path that comes down to the upload folder itself names no file and is refused.
  if (!file.ok() || file->place == file->root) return;
  // Judged where the file really is, links followed.
  if (!http::IsInsideFolder(file->place, file->root)) return;
  (void)DeleteStoredFile(*file);
}

}  // namespace service
