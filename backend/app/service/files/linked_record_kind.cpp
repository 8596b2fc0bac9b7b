/*
 * Replaces the first "%s" or "%d" of a pattern with a value; other percent signs are skipped, and
 * a pattern without a placeholder comes back unchanged.
 */
#include "app/service/files/linked_record_kind.h"

namespace service {

std::string FillPattern(std::string_view pattern, std::string_view value) {
  size_t at = pattern.find('%');
  while (at != std::string_view::npos && at + 1 < pattern.size() && pattern[at + 1] != 's' &&
         pattern[at + 1] != 'd') {
    at = pattern.find('%', at + 1);
  }
  if (at == std::string_view::npos || at + 1 >= pattern.size()) return std::string(pattern);
  std::string out(pattern.substr(0, at));
  out.append(value);
  out.append(pattern.substr(at + 2));
  return out;
}

}  // namespace service
