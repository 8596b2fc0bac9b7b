/*
 * Treats Redis itself as the list of current sign-ins: a key pattern on the token prefix finds
 * them, and filtering, counting and paging then happen in memory. Ending a sign-in means deleting
 * its key, and both logout paths read the record first because the user name they return is taken
 * from it. Nothing is held between calls, so a record may disappear between two Redis steps.
 */
#include "app/service/system/online_user_service.h"

#include <utility>

#include "app/token/token.h"
#include "common/ip_address/ip_address.h"
#include "common/types/redis_key.h"

namespace service {
namespace {

// An empty part matches any text, so a filter that is not set lets the row through.
bool ContainsText(std::string_view text, std::string_view part) {
  return part.empty() || text.find(part) != std::string_view::npos;
}

}  // namespace

std::string GetLocationByIP(const std::string& ip) {
  if (ip.empty()) return "未知";
  std::string place = ip_address::GetAddress(ip, "").addr;
  return place.empty() ? "未知" : place;
}

ListPage<dto::OnlineUserListResponse> OnlineUserService::GetOnlineUserList(
    const dto::PageRequest& page, std::string_view user_name, std::string_view ipaddr,
    bool paging) {
  ListPage<dto::OnlineUserListResponse> out;
  const std::string& prefix = types::UserTokenKey();
  auto keys = redis_.Keys(prefix + "*");
  if (!keys.ok() || keys->empty()) return out;
  auto values = redis_.MGet(*keys);
  if (!values.ok()) return out;

  std::vector<dto::OnlineUserListResponse> matches;
  // Keys and values belong together by position, so the index must advance over both even when an
  // entry is skipped. A key that expired after the key listing has no value here.
  for (size_t i = 0; i < keys->size() && i < values->size(); ++i) {
    if (!(*values)[i]) continue;
    auto record = token::UnmarshalBinary(*(*values)[i]);
    if (!record.ok()) continue;
    // The prefix is cut off so that the id can be handed back to ForceLogout, which puts it in
    // front again.
    dto::OnlineUserListResponse row{
        .token_id = (*keys)[i].substr(prefix.size()),
        .user_name = record->user_name,
        .ipaddr = record->ipaddr,
        .login_location = GetLocationByIP(record->ipaddr),
        .os = record->os,
        .browser = record->browser,
        .login_time = record->expire_time.Local().FormatDatetime(),
    };
    if (!ContainsText(row.user_name, user_name) || !ContainsText(row.ipaddr, ipaddr)) continue;
    matches.push_back(std::move(row));
  }
  // Counted after filtering but before paging, and before the move below empties the list: 23
  // matches with page size 10 report 23, not 10.
  out.total = static_cast<int64_t>(matches.size());
  out.rows = paging ? PageInMemory(matches, page) : std::move(matches);
  return out;
}

common::Result<std::string> OnlineUserService::ForceLogout(const std::string& token_id) {
  const std::string key = types::UserTokenKey() + token_id;
  // Reading and decoding come before the delete, so a missing or undecodable record returns an
  // error and nothing is removed.
  ASSIGN_OR_RETURN(std::string text, redis_.Get(key));
  ASSIGN_OR_RETURN(dto::UserTokenResponse record, token::UnmarshalBinary(text));
  RETURN_IF_ERROR(redis_.Del({key}));
  return record.user_name;
}

common::Result<std::vector<std::string>> OnlineUserService::BatchForceLogout(
    const std::vector<std::string>& ids) {
  std::vector<std::string> names;
  if (ids.empty()) return names;
  std::vector<std::string> keys;
  keys.reserve(ids.size());
  for (const auto& id : ids) keys.push_back(types::UserTokenKey() + id);
  // Names must be collected before the delete. An unreadable record adds no name, yet its key
  // stays in the list and is deleted with the others.
  for (const auto& key : keys) {
    auto text = redis_.Get(key);
    if (!text.ok()) continue;
    auto record = token::UnmarshalBinary(*text);
    if (record.ok()) names.push_back(record->user_name);
  }
  auto deleted = redis_.Del(keys);
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return names;
}

}  // namespace service
