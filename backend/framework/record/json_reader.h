#pragma once
// Reading JSON request bodies. The value tree is nlohmann-json's, which keeps a number with a
// fraction or an exponent (or beyond 64 bits) only as a double; the body also keeps such a
// number's text as it was sent, so that an exact decimal can be read from its digits.
//
//   record::JsonBody body;
//   if (!body.Parse(text)) return ...;               // not JSON
//   record::JsonBody::Reading reading(body);         // SentNumberText answers for this body
//   record::FromJson(body.Root(), request);

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace record {

class JsonBody {
 public:
  JsonBody() = default;
  // The texts are tied to the tree's nodes, which must stay where they are.
  JsonBody(const JsonBody&) = delete;
  JsonBody& operator=(const JsonBody&) = delete;

  // False when text is not one JSON value.
  bool Parse(std::string_view text);
  const nlohmann::json& Root() const { return root_; }

  // The sent text of a floating-point number of this tree; nullopt for any other node.
  std::optional<std::string_view> NumberText(const nlohmann::json& node) const;

  // Makes the body the one SentNumberText consults on this thread while the value lives.
  class Reading {
   public:
    explicit Reading(const JsonBody& body);
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading();

   private:
    const JsonBody* previous_;
  };

 private:
  nlohmann::json root_;
  std::unordered_map<const nlohmann::json*, std::string> number_texts_;
};

// The sent text of a floating-point number of the body being read on this thread; nullopt for
// any other node, and for a tree that no JsonBody read.
std::optional<std::string_view> SentNumberText(const nlohmann::json& node);

}  // namespace record
