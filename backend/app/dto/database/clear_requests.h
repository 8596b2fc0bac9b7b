/*
 * Holds the choices of a clearing call as independent switches, with no method that checks or
 * combines them. A default-built request selects nothing, and setting one switch changes no other.
 * The dated request repeats seven of the switches with a "_by_date" suffix and adds the two days
 * that bound them.
 */
#pragma once
// The two clearing requests: whole kinds of data, or dated records within a range of days.
// Every switch is false when its key is missing.

#include <string>

#include "framework/record/record.h"

namespace dto {

struct ClearRequest {
  bool is_status = false;
  bool is_form = false;
  bool is_performance = false;
  // Distinct from is_payment_info further down: a body that sets only this one leaves that one
  // false.
  bool is_payment = false;
  bool is_currencytype = false;
  bool is_liable_department = false;
  bool is_liable_party = false;
  bool is_salesperson = false;
  bool is_project_type = false;
  bool is_category = false;
  bool is_partner = false;
  bool is_partner_management = false;
  bool is_contract = false;
  bool is_payment_info = false;
  bool is_execution_info = false;
  bool is_amendment_info = false;
  bool is_breach_info = false;
  bool is_claim_info = false;
  bool is_users = false;
  bool is_role = false;
  bool is_annountcement = false;
  bool is_oper_log = false;
  bool is_login_log = false;
};
// A switch left out of this list would stay false whatever the body says, because reflection could
// not reach it.
BOOST_DESCRIBE_STRUCT(ClearRequest, (),
                      (is_status, is_form, is_performance, is_payment, is_currencytype,
                       is_liable_department, is_liable_party, is_salesperson, is_project_type,
                       is_category, is_partner, is_partner_management, is_contract, is_payment_info,
                       is_execution_info, is_amendment_info, is_breach_info, is_claim_info,
                       is_users, is_role, is_annountcement, is_oper_log, is_login_log))

struct ClearByDateRequest {
  // Both days are text and start empty; the struct neither parses nor orders them. A single day is
  // given by repeating it, for example "2024-03-05" in both, since the end day belongs to the
  // range.
  std::string start_date;  // "YYYY-MM-DD", first day of the range
  std::string end_date;    // last day of the range
  bool is_contract_by_date = false;
  bool is_payment_info_by_date = false;
  bool is_execution_info_by_date = false;
  bool is_amendment_info_by_date = false;
  bool is_breach_info_by_date = false;
  bool is_claim_info_by_date = false;
  bool is_annountcement_by_date = false;
};
BOOST_DESCRIBE_STRUCT(ClearByDateRequest, (),
                      (start_date, end_date, is_contract_by_date, is_payment_info_by_date,
                       is_execution_info_by_date, is_amendment_info_by_date, is_breach_info_by_date,
                       is_claim_info_by_date, is_annountcement_by_date))

}  // namespace dto
