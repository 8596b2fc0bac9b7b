#pragma once
// What a thread worked out lately from a text, found again by the same text byte for byte.
// Every signed-in request sends its token again and reads the same sign-in record again: the
// work on them (an HMAC, a JSON parse) is done once per thread instead of per request.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace token {

template <class Value, size_t kLimit = 64>
class RecentTexts {
 public:
  const Value* Find(std::string_view text) const {
    auto it = values_.find(text);
    return it == values_.end() ? nullptr : &it->second;
  }

  // Keeps value under text; past the limit the older ones are forgotten all at once.
  const Value& Keep(std::string_view text, Value value) {
    if (values_.size() >= kLimit) values_.clear();
    return values_.insert_or_assign(std::string(text), std::move(value)).first->second;
  }

  void Clear() { values_.clear(); }

 private:
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
};

}  // namespace token
