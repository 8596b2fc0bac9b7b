#pragma once
// Partner units: the filtered list, the keyword search, the number suggestion, the look-ups, and
// the writes, each write in one transaction of its own.
//
//   service::PartnerManagementService partners(*dal::GormDb());
//   auto page = partners.GetPartnerList(true, request);   // page.rows, page.total

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/files/partner_management_request.h"
#include "app/service/list_support.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

class PartnerManagementService {
 public:
  explicit PartnerManagementService(dal::Gorm& db) : db_(db) {}

  // In id order. "seachModle" "1" matches contained text, anything else exact values (flmc: the
  // category and every category below it). Empty or "all" selections count and, when paging,
  // read one page; an id list reads those units unpaged. With any selection the total is the
  // number of rows read. A failed read gives what was read (normally nothing).
  ListPage<dto::PartnerManagementListResponse> GetPartnerList(
      bool is_paging, const dto::PartnerManagementListRequest& request);

  // Units whose initials or name contain the trimmed keyword, in id order; an empty keyword or
  // a failed read gives none.
  std::vector<dto::PartnerManagementListResponse> SearchByKeyword(std::string_view keyword);

  // The next unit number when numbering is switched on or is_add reads as true: the highest
  // all-digit number plus one, left-padded with zeros to the configured width (4 when below 1),
  // keeping its last width digits. The empty text otherwise or when the read fails.
  std::string GetDwbhAutoSet(std::string_view is_add);

  // Whether automatic unit numbers are switched on (false without a settings row).
  bool GetWldwIdIsAdd();

  // The unit with the highest id holding this number, or one of zero values.
  dto::PartnerManagementListResponse GetPartnerByDwbh(const std::string& dwbh);
  // The unit with this id, or one of zero values.
  dto::PartnerManagementListResponse GetPartnerById(int64_t id);
  // Whether any unit holds this number; a failed read counts as no.
  bool GetPartnerByDwbhExists(const std::string& dwbh);
  // Whether a unit other than the one with this id holds the number, or the read's error.
  common::Result<bool> DwbhUsedByOther(const std::string& dwbh, int64_t id);

  // Inserts the fourteen texts as a new unit (the id comes from the table).
  common::Status CreatePartner(const dto::SavePartnerManagement& partner);
  // Rewrites the fourteen texts of the unit with partner.id; kPartnerMissing when no unit has
  // that id.
  common::Status UpdatePartner(const dto::SavePartnerManagement& partner);
  // Removes the units with these ids; ids without a unit are skipped.
  common::Status DeletePartner(const std::vector<int64_t>& ids);
  // Inserts every unit in order in one transaction, stopping at the first failure (then none
  // stays stored). Gives the number inserted.
  common::Result<int64_t> BatchCreatePartner(std::vector<dto::SavePartnerManagement>& partners);

 private:
  dal::Gorm& db_;
};

// The failure of a change whose id names no unit.
inline constexpr std::string_view kPartnerMissing = "往来单位不存在";

}  // namespace service
