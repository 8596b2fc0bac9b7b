/*
 * Keeps header fields in one sorted vector and finds them by binary search under a single
 * case-blind order. The lower and upper bounds delimit the run of fields sharing a name, and
 * lookup, counting, insertion and removal work from those bounds. Insertions and removals
 * invalidate iterators held by callers.
 */
#include "framework/http/message.h"

#include <algorithm>

namespace http {

namespace {

// ASCII alone, as header names are; std::tolower is a call into the C library per byte.
constexpr unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

bool CaseBlindLess::operator()(std::string_view a, std::string_view b) const {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = AsciiLower(static_cast<unsigned char>(a[i]));
    const unsigned char y = AsciiLower(static_cast<unsigned char>(b[i]));
    // Bytes compare unsigned, so those above 127 sort after ASCII; on a common prefix the shorter
    // name goes first, "Accept" before "Accept-Encoding".
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

Headers::iterator Headers::lower_bound(std::string_view name) {
  return std::lower_bound(fields_.begin(), fields_.end(), name,
                          [](const value_type& field, std::string_view key) {
                            return CaseBlindLess()(field.first, key);
                          });
}

Headers::const_iterator Headers::lower_bound(std::string_view name) const {
  return const_cast<Headers*>(this)->lower_bound(name);
}

Headers::iterator Headers::find(std::string_view name) {
  auto it = lower_bound(name);
  // The search may land on a later name: "Date" among "Accept" and "Host" stops at "Host", and
  // this second comparison turns that into end().
  return it == end() || CaseBlindLess()(name, it->first) ? end() : it;
}

Headers::const_iterator Headers::find(std::string_view name) const {
  return const_cast<Headers*>(this)->find(name);
}

Headers::iterator Headers::upper_bound(std::string_view name) {
  return std::upper_bound(fields_.begin(), fields_.end(), name,
                          [](std::string_view key, const value_type& field) {
                            return CaseBlindLess()(key, field.first);
                          });
}

size_t Headers::count(std::string_view name) const {
  auto& self = const_cast<Headers&>(*this);
  return static_cast<size_t>(self.upper_bound(name) - self.lower_bound(name));
}

Headers::iterator Headers::emplace(std::string name, std::string value) {
  // The position is found before name is moved from; inserting there keeps equal names in order of
  // addition.
  auto after = upper_bound(name);
  return fields_.emplace(after, std::move(name), std::move(value));
}

void Headers::Set(std::string_view name, std::string_view value) {
  auto first = lower_bound(name);
  if (first == end() || CaseBlindLess()(name, first->first)) {
    fields_.emplace(first, std::string(name), std::string(value));
    return;
  }
  // The stored name keeps its earlier spelling. With three equal fields the erase drops two; with
  // one its range is empty.
  first->second = value;
  fields_.erase(first + 1, upper_bound(name));
}

size_t Headers::erase(std::string_view name) {
  auto first = lower_bound(name);
  auto last = upper_bound(name);
  // Counted first, because erase invalidates both iterators.
  const auto n = static_cast<size_t>(last - first);
  fields_.erase(first, last);
  return n;
}

std::string HeaderValue(const Headers& headers, const std::string& name) {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

}  // namespace http
