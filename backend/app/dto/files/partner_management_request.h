#pragma once
// Request and answer records of the partner units. A unit travels as the flat fifteen keys of
// its row, so the save body, the add body and every answer row are the stored record itself.

#include <string>

#include "app/dto/page_request.h"
#include "app/model/files/partner_management.h"
#include "framework/record/record.h"

namespace dto {

using SavePartnerManagement = model::PartnerManagement;
// The body of add; its "id" is never used.
using CreatePartnerManagementRequest = SavePartnerManagement;
using PartnerManagementListResponse = SavePartnerManagement;

// The body of change: the unit plus its number as the edit dialog first showed it.
struct UpdatePartnerManagementRequest : SavePartnerManagement {
  std::string old_dwbh;
};
BOOST_DESCRIBE_STRUCT(UpdatePartnerManagementRequest, (SavePartnerManagement), (old_dwbh))

// Query keys of the list and form keys of the export: one filter per text column of the unit
// (its "id" is no filter), the matching mode, the selection and the template switch.
struct PartnerManagementListRequest : PageRequest, model::PartnerManagement {
  // "1": filters match contained text; anything else: exact values, and flmc a category with
  // everything below it.
  std::string seach_modle;
  // Empty, "all", or unit ids separated by ",".
  std::string selections;
  bool is_template = false;  // the export answers the import template instead of units

  static constexpr record::FieldTag kFieldTags[] = {{.member = "id", .json = "-", .form = "-"}};
};
BOOST_DESCRIBE_STRUCT(PartnerManagementListRequest, (PageRequest, model::PartnerManagement),
                      (seach_modle, selections, is_template))

}  // namespace dto
