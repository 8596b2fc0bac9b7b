/*
 * Holds the fixed SQL texts and filter tables of five detail reports and hands one to each
 * service's base class. DetailReportService then builds the query from them: table, contract join,
 * select list, filters and id selection. In each report alias c is the joined contract, and the
 * other alias is the table that supplies the rows. A new filter needs an entry in the matching
 * table here, with the alias its column belongs to.
 */
#include "app/service/chart/detail_info_service.h"

namespace service {
namespace {

constexpr FilterColumn kPaymentText[] = {
    {"htbh", "p.htbh"},   {"htmc", "c.htmc"}, {"htfl", "c.htfl"}, {"htjf", "c.htjf"},
    {"htyf", "c.htyf"},   {"ssxm", "c.ssxm"}, {"htzt", "c.htzt"}, {"moneyType", "c.money_type"},
    {"sfklx", "c.sfklx"}, {"sfbh", "p.sfbh"}, {"jsfs", "p.jsfs"}, {"remarks", "p.remarks"},
    {"lrr", "p.lrr"},     {"xgr", "p.xgr"}};
constexpr FilterColumn kPaymentRanges[] = {{"htje", "c.htje"}, {"fpje", "p.fpje"},
                                           {"sjje", "p.sjje"}, {"sfrq", "p.sfrq"},
                                           {"lrrq", "p.lrrq"}, {"xgrq", "p.xgrq"}};
// The members follow the order of DetailReport: table, join, select, id column, text filters,
// range filters. The last two become spans over the arrays above, so those arrays need static
// storage.
constexpr DetailReport kPaymentInfo = {
    "payment_history AS p",
    "LEFT JOIN contract AS c ON p.htbh = c.htbh",
    "p.id AS id, p.htbh AS htbh, c.htmc AS htmc, c.htfl AS htfl, c.htje AS htje, c.money_type AS "
    "money_type, c.sfklx AS sfklx, p.sfbh AS sfbh, p.jsfs AS jsfs, p.sfrq AS sfrq, p.fpje AS fpje, "
    "p.sjje AS sjje, p.remarks AS remarks, p.lrr AS lrr, p.lrrq AS lrrq, p.xgr AS xgr, p.xgrq AS "
    "xgrq",
    "p.id",
    kPaymentText,
    kPaymentRanges};

// Here jsfs is read from the contract, whereas the payment report takes it from the payment
// record.
constexpr FilterColumn kExecutionText[] = {
    {"htbh", "e.htbh"}, {"htmc", "c.htmc"}, {"htfl", "c.htfl"}, {"htjf", "c.htjf"},
    {"htyf", "c.htyf"}, {"ssxm", "c.ssxm"}, {"htzt", "c.htzt"}, {"jsfs", "c.jsfs"},
    {"zrbm", "c.zrbm"}, {"zxjd", "e.zxjd"}, {"zrr", "e.zrr"},   {"htzxqksm", "e.htzxqksm"}};
constexpr FilterColumn kExecutionRanges[] = {{"htje", "c.htje"}, {"zxrq", "e.zxrq"}};
// A record without a contract has NULL in the c columns, so it is listed until a condition on one
// of them, such as c.htsfgd = ?, drops it.
constexpr DetailReport kExecutionInfo = {
    "contract_execution AS e",
    "LEFT JOIN contract AS c ON e.htbh = c.htbh",
    "e.id AS id, e.htbh AS htbh, c.htmc AS htmc, c.htfl AS htfl, c.htje AS htje, c.htzt AS htzt, "
    "c.htsfgd AS htsfgd, e.zxrq AS zxrq, e.zxjd AS zxjd, e.zrr AS zrr, e.htzxqksm AS htzxqksm, "
    "e.lrr AS lrr, e.lrrq AS lrrq, e.xgr AS xgr, e.xgrq AS xgrq",
    "e.id",
    kExecutionText,
    kExecutionRanges};

// Filters on c.htfl, c.ssxm, c.htzt and c.zrbm narrow the rows although the select list does not
// return these columns.
constexpr FilterColumn kAmendmentText[] = {
    {"htbh", "a.htbh"},      {"htmc", "c.htmc"}, {"htfl", "c.htfl"}, {"ssxm", "c.ssxm"},
    {"htzt", "c.htzt"},      {"zrbm", "c.zrbm"}, {"bgxm", "a.bgxm"}, {"bgq", "a.bgq"},
    {"bgh", "a.bgh"},        {"bgsm", "a.bgsm"}, {"sqr", "a.sqr"},   {"pzr", "a.pzr"},
    {"remarks", "a.remarks"}};
constexpr FilterColumn kAmendmentRanges[] = {
    {"bgrq", "a.bgrq"}, {"sqrq", "a.sqrq"}, {"pzrq", "a.pzrq"}};
// The contract's htje is returned for display but has no range filter in this report. Each "AS"
// name must match a member of the row type, as the results are read by name.
constexpr DetailReport kAmendmentInfo = {
    "contract_amendment AS a",
    "LEFT JOIN contract AS c ON a.htbh = c.htbh",
    "a.id AS id, a.htbh AS htbh, c.htmc AS htmc, c.htje AS htje, c.htsfgd AS htsfgd, a.bgbh AS "
    "bgbh, a.bgrq AS bgrq, a.bgxm AS bgxm, a.bgq AS bgq, a.bgh AS bgh, a.bgsm AS bgsm, a.sqr AS "
    "sqr, a.sqrq AS sqrq, a.pzr AS pzr, a.pzrq AS pzrq, a.remarks AS remarks, a.lrr AS lrr, "
    "a.lrrq AS lrrq, a.xgr AS xgr, a.xgrq AS xgrq",
    "a.id",
    kAmendmentText,
    kAmendmentRanges};

constexpr FilterColumn kBreachText[] = {
    {"htbh", "b.htbh"}, {"htmc", "c.htmc"}, {"htfl", "c.htfl"},   {"ssxm", "c.ssxm"},
    {"htzt", "c.htzt"}, {"zrbm", "c.zrbm"}, {"dfdsr", "b.dfdsr"}, {"htjd", "b.htjd"},
    {"wyyy", "b.wyyy"}, {"clcx", "b.clcx"}, {"cljg", "b.cljg"},   {"remarks", "b.remarks"}};
// These ranges test columns of the breach record itself; wyksrq and wyjsrq are filtered
// independently of each other.
constexpr FilterColumn kBreachRanges[] = {
    {"wyje", "b.wyje"}, {"wyksrq", "b.wyksrq"}, {"wyjsrq", "b.wyjsrq"}};
constexpr DetailReport kBreachInfo = {
    "contract_breach AS b",
    "LEFT JOIN contract AS c ON b.htbh = c.htbh",
    "b.id AS id, b.htbh AS htbh, c.htmc AS htmc, c.htje AS htje, c.htsfgd AS htsfgd, b.wybh AS "
    "wybh, b.dfdsr AS dfdsr, b.htjd AS htjd, b.wyje AS wyje, b.wyyy AS wyyy, b.clcx AS clcx, "
    "b.cljg AS cljg, b.wyksrq AS wyksrq, b.wyjsrq AS wyjsrq, b.remarks AS remarks, b.lrr AS lrr, "
    "b.lrrq AS lrrq, b.xgr AS xgr, b.xgrq AS xgrq",
    "b.id",
    kBreachText,
    kBreachRanges};

// The alias is m because c already stands for the contract; htbh is tested on the claim, so it
// also finds claims whose contract is absent.
constexpr FilterColumn kClaimText[] = {
    {"htbh", "m.htbh"}, {"htmc", "c.htmc"},      {"htfl", "c.htfl"}, {"ssxm", "c.ssxm"},
    {"htzt", "c.htzt"}, {"zrbm", "c.zrbm"},      {"spyj", "m.spyj"}, {"spfs", "m.spfs"},
    {"spyy", "m.spyy"}, {"remarks", "m.remarks"}};
constexpr FilterColumn kClaimRanges[] = {{"spje", "m.spje"}, {"sprq", "m.sprq"}};
constexpr DetailReport kClaimInfo = {
    "contract_claim AS m",
    "LEFT JOIN contract AS c ON m.htbh = c.htbh",
    "m.id AS id, m.htbh AS htbh, c.htmc AS htmc, c.htje AS htje, c.htsfgd AS htsfgd, m.spbh AS "
    "spbh, m.sprq AS sprq, m.spyj AS spyj, m.spfs AS spfs, m.spje AS spje, m.spyy AS spyy, "
    "m.remarks AS remarks, m.lrr AS lrr, m.lrrq AS lrrq, m.xgr AS xgr, m.xgrq AS xgrq",
    "m.id",
    kClaimText,
    kClaimRanges};

}  // namespace

// The base class keeps a reference to the report, not a copy, so the argument must outlive the
// service; the constants above live for the whole program.
PaymentInfoService::PaymentInfoService(dal::Executor& db) : DetailReportService(db, kPaymentInfo) {}
ExecutionInfoService::ExecutionInfoService(dal::Executor& db)
    : DetailReportService(db, kExecutionInfo) {}
AmendmentInfoService::AmendmentInfoService(dal::Executor& db)
    : DetailReportService(db, kAmendmentInfo) {}
BreachInfoService::BreachInfoService(dal::Executor& db) : DetailReportService(db, kBreachInfo) {}
ClaimInfoService::ClaimInfoService(dal::Executor& db) : DetailReportService(db, kClaimInfo) {}

}  // namespace service
