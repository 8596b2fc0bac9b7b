#pragma once
// One announcement. Never written to JSON: answers use the records of dto/system.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// Codes of send_status.
inline constexpr std::string_view kSendStatusUnreleased = "0";
inline constexpr std::string_view kSendStatusReleased = "1";
inline constexpr std::string_view kSendStatusRevoked = "2";

// Codes of msg_type.
inline constexpr std::string_view kMsgTypeAll = "ALL";
inline constexpr std::string_view kMsgTypeUser = "USER";

// The key of an announcement row.
struct AnnountcementKey {
  int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(AnnountcementKey, (), (id))

// The parts below are what the announcement forms and answers carry, each its own part so that
// the forms read only the keys they edit and the answers keep their key order.
struct AnnountcementText {
  std::string title;
  std::string msg_content;
};
BOOST_DESCRIBE_STRUCT(AnnountcementText, (), (title, msg_content))

struct AnnountcementSender {
  std::string sender;  // user name of the releasing user; empty until the release
};
BOOST_DESCRIBE_STRUCT(AnnountcementSender, (), (sender))

// The workbook shows the category before the sender, so each code of the kind is a part.
struct AnnountcementPriority {
  std::string priority;  // "H", "M", "L"
};
BOOST_DESCRIBE_STRUCT(AnnountcementPriority, (), (priority))

struct AnnountcementCategory {
  std::string msg_category;  // "1" notice, "2" system message
};
BOOST_DESCRIBE_STRUCT(AnnountcementCategory, (), (msg_category))

struct AnnountcementAudience {
  std::string msg_type;  // kMsgTypeAll or kMsgTypeUser
};
BOOST_DESCRIBE_STRUCT(AnnountcementAudience, (), (msg_type))

struct AnnountcementKind : AnnountcementPriority, AnnountcementCategory, AnnountcementAudience {};
BOOST_DESCRIBE_STRUCT(AnnountcementKind,
                      (AnnountcementPriority, AnnountcementCategory, AnnountcementAudience), ())

// The workbook shows the times as texts.
template <class Time = datetime::Datetime>
struct AnnountcementSendingOf {
  std::string send_status;  // kSendStatus*
  Time send_time{};
  Time cancel_time{};

  BOOST_DESCRIBE_CLASS(AnnountcementSendingOf, (), (send_status, send_time, cancel_time), (), ())
};
using AnnountcementSending = AnnountcementSendingOf<>;

// What the announcement list and detail show, before the recipients.
struct AnnountcementFields : AnnountcementText,
                             AnnountcementSender,
                             AnnountcementKind,
                             AnnountcementSending {};
BOOST_DESCRIBE_STRUCT(AnnountcementFields,
                      (AnnountcementText, AnnountcementSender, AnnountcementKind,
                       AnnountcementSending),
                      ())

struct AnnountcementRecipients {
  std::string user_ids;  // recipients of a "USER" announcement: user NAMES joined by ","
};
BOOST_DESCRIBE_STRUCT(AnnountcementRecipients, (), (user_ids))

// Who created and who last changed the row; the writes store these with the row.
struct AnnountcementAuthors {
  std::string create_by;
  std::string update_by;
};
BOOST_DESCRIBE_STRUCT(AnnountcementAuthors, (), (create_by, update_by))

struct SysAnnountcement : AnnountcementKey,
                          AnnountcementFields,
                          AnnountcementRecipients,
                          AnnountcementAuthors {
  datetime::Datetime create_time;
  datetime::Datetime update_time;

  static constexpr std::string_view TableName() { return "sys_annountcement"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(SysAnnountcement,
                      (AnnountcementKey, AnnountcementFields, AnnountcementRecipients,
                       AnnountcementAuthors),
                      (create_time, update_time))

}  // namespace model
