#include "app/utils/oper_log_utils.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "common/ip_address/ip_address.h"
#include "common/utils/client_ip.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/log/log.h"

namespace utils {
namespace {

// Column sizes of sys_oper_log: VARCHAR lengths count characters, MEDIUMTEXT counts bytes.
constexpr size_t kOperNameChars = 64;
constexpr size_t kOperIpChars = 128;
constexpr size_t kOperLocationChars = 255;
constexpr size_t kTitleBytes = 16777215;

// Length of the valid UTF-8 character at the start of text, 0 when the bytes form none.
size_t CharLength(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// The text as valid UTF-8 (strict mode refuses anything else, which would lose the row), cut to
// at most max_chars characters and max_bytes bytes without splitting a character.
std::string FitColumn(std::string_view text, size_t max_chars, size_t max_bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(std::min(text.size(), max_bytes));
  size_t chars = 0;
  while (!text.empty() && chars < max_chars) {
    size_t length = CharLength(text);
    std::string_view chunk = length == 0 ? kReplacement : text.substr(0, length);
    if (out.size() + chunk.size() > max_bytes) break;
    out += chunk;
    text.remove_prefix(length == 0 ? 1 : length);
    ++chars;
  }
  return out;
}

std::string FitChars(std::string_view text, size_t max_chars) {
  return FitColumn(text, max_chars, max_chars * 4);
}

}  // namespace

OperLogInfo GetOperLogInfo(const http::Context& ctx, std::string oper_name) {
  std::string client_ip =
      GetClientIP(ctx.RemoteAddr(), ctx.GetHeader("X-Forwarded-For"), ctx.GetHeader("X-Real-IP"));
  ip_address::IpAddress where = ip_address::GetAddress(client_ip, ctx.GetHeader("User-Agent"));
  return OperLogInfo{.oper_name = std::move(oper_name),
                     .oper_ip = std::move(where.ip),
                     .oper_location = std::move(where.addr)};
}

void WriteOperLog(const http::Context& ctx, std::string title, int business_type) {
  WriteOperLog(GetOperLogInfo(ctx, security::GetAuthUserName(ctx)), std::move(title),
               business_type);
}

void WriteOperLog(const OperLogInfo& info, std::string title, int business_type) {
  dal::Gorm* db = dal::GormDb();
  if (db == nullptr) return;
  model::SysOperLog row;
  row.title = FitColumn(title, kTitleBytes, kTitleBytes);
  row.business_type = business_type;
  row.oper_name = FitChars(info.oper_name, kOperNameChars);
  row.oper_ip = FitChars(info.oper_ip, kOperIpChars);
  row.oper_location = FitChars(info.oper_location, kOperLocationChars);
  row.status = "0";
  row.oper_time = datetime::Datetime::Now();
  // The change has already succeeded; a lost audit row must not turn it into a failure.
  auto inserted = dal::Insert(*db, row);
  if (!inserted.ok()) logging::Line("操作日志写入失败: " + inserted.error());
}

}  // namespace utils
