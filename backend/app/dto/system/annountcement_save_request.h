#pragma once
// Bodies of the announcement create and update routes, and the values the two transactions store.

#include <cstdint>
#include <string>

#include "app/model/system/sys_annountcement.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct CreateAnnountcementRequest : model::AnnountcementText,
                                    model::AnnountcementKind,
                                    model::AnnountcementRecipients {};
BOOST_DESCRIBE_STRUCT(CreateAnnountcementRequest,
                      (model::AnnountcementText, model::AnnountcementKind,
                       model::AnnountcementRecipients),
                      ())

struct UpdateAnnountcementRequest : model::AnnountcementKey,
                                    model::AnnountcementText,
                                    model::AnnountcementKind,
                                    model::AnnountcementRecipients {};
BOOST_DESCRIBE_STRUCT(UpdateAnnountcementRequest,
                      (model::AnnountcementKey, model::AnnountcementText, model::AnnountcementKind,
                       model::AnnountcementRecipients),
                      ())

// Not bound from requests: filled by the handlers for the create and update transactions.
struct SaveAnnountcement {
  int64_t id = 0;
  std::string title;
  std::string msg_content;
  std::string sender;
  std::string priority;
  std::string msg_type;
  std::string msg_category;
  std::string send_status;
  datetime::Datetime send_time;
  datetime::Datetime cancel_time;
  std::string create_by;
  std::string update_by;
  std::string user_ids;
};
BOOST_DESCRIBE_STRUCT(SaveAnnountcement, (),
                      (id, title, msg_content, sender, priority, msg_type, msg_category,
                       send_status, send_time, cancel_time, create_by, update_by, user_ids))

}  // namespace dto
