#pragma once
// JSON body of the settings save; a missing key counts as false, 0 or empty text.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct SaveRequest {
  int64_t partner_left_width = 0;
  int64_t wldwid_length = 0;
  bool wldwid_is_add = false;
  bool htid_add = false;
  bool sfkid_add = false;
  bool htbgid_add = false;
  bool htwyid_add = false;
  bool htspid_add = false;
  bool httx_alert = false;
  int64_t httx_days = 0;
  bool is_nick_name = false;
  bool is_pic = false;
  std::string background_picurl;
  bool is_reminder_loginfo = false;
  int64_t loginfo_number = 0;
  bool is_reminder_operinfo = false;
  int64_t oper_number = 0;
};
BOOST_DESCRIBE_STRUCT(SaveRequest, (),
                      (partner_left_width, wldwid_length, wldwid_is_add, htid_add, sfkid_add,
                       htbgid_add, htwyid_add, htspid_add, httx_alert, httx_days, is_nick_name,
                       is_pic, background_picurl, is_reminder_loginfo, loginfo_number,
                       is_reminder_operinfo, oper_number))

}  // namespace dto
