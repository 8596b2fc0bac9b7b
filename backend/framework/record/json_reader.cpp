#include "framework/record/json_reader.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace record {
namespace {

thread_local const JsonBody* current_body = nullptr;

// One step from a container to a member: a key, or an index for an array.
struct Step {
  bool in_array = false;
  std::string key;
  size_t index = 0;
};

// Builds the tree as nlohmann's own parser does (a repeated key keeps its last value) and notes
// where each floating-point number stands, with its text. The places are noted as paths because
// an array's elements move while the array grows.
class TreeBuilder {
 public:
  explicit TreeBuilder(nlohmann::json& root) : root_(root) {}

  std::vector<std::pair<std::vector<Step>, std::string>>& numbers() { return numbers_; }

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(nlohmann::json::number_integer_t value) { return Add(value); }
  bool number_unsigned(nlohmann::json::number_unsigned_t value) { return Add(value); }
  bool number_float(nlohmann::json::number_float_t value, const std::string& text) {
    Add(value);
    numbers_.emplace_back(Path(), text);
    return true;
  }
  bool string(std::string& value) { return Add(std::move(value)); }
  bool binary(nlohmann::json::binary_t& value) { return Add(std::move(value)); }
  bool start_object(std::size_t) { return OpenContainer(nlohmann::json::object()); }
  bool key(std::string& key) {
    open_.back().step.key = std::move(key);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return OpenContainer(nlohmann::json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  struct Frame {
    nlohmann::json* node;
    Step step;
  };

  // The place of the value being added, from the root.
  std::vector<Step> Path() const {
    std::vector<Step> path;
    path.reserve(open_.size());
    for (const Frame& frame : open_) path.push_back(frame.step);
    return path;
  }

  nlohmann::json* Place(nlohmann::json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& parent = open_.back();
    if (parent.step.in_array) {
      parent.node->push_back(std::move(value));
      parent.step.index = parent.node->size() - 1;
      return &parent.node->back();
    }
    nlohmann::json& member = (*parent.node)[parent.step.key];
    member = std::move(value);
    return &member;
  }

  bool Add(nlohmann::json value) {
    Place(std::move(value));
    return true;
  }

  bool OpenContainer(nlohmann::json container) {
    const bool is_array = container.is_array();
    nlohmann::json* node = Place(std::move(container));
    open_.push_back({node, {is_array, {}, 0}});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  nlohmann::json& root_;
  std::vector<Frame> open_;
  std::vector<std::pair<std::vector<Step>, std::string>> numbers_;
};

// The node at path, or null when a later repeated key replaced what stood there.
const nlohmann::json* Resolve(const nlohmann::json& root, const std::vector<Step>& path) {
  const nlohmann::json* node = &root;
  for (const Step& step : path) {
    if (step.in_array) {
      if (!node->is_array() || step.index >= node->size()) return nullptr;
      node = &(*node)[step.index];
    } else {
      if (!node->is_object()) return nullptr;
      auto it = node->find(step.key);
      if (it == node->end()) return nullptr;
      node = &*it;
    }
  }
  return node;
}

}  // namespace

bool JsonBody::Parse(std::string_view text) {
  root_ = nullptr;
  number_texts_.clear();
  TreeBuilder builder(root_);
  if (!nlohmann::json::sax_parse(text, &builder)) {
    root_ = nullptr;
    return false;
  }
  // In sending order, so that a repeated key's last number gives the text.
  for (auto& [path, number] : builder.numbers()) {
    const nlohmann::json* node = Resolve(root_, path);
    if (node != nullptr && node->is_number_float()) number_texts_[node] = std::move(number);
  }
  return true;
}

std::optional<std::string_view> JsonBody::NumberText(const nlohmann::json& node) const {
  if (!node.is_number_float()) return std::nullopt;
  auto it = number_texts_.find(&node);
  if (it == number_texts_.end()) return std::nullopt;
  return it->second;
}

JsonBody::Reading::Reading(const JsonBody& body) : previous_(current_body) { current_body = &body; }

JsonBody::Reading::~Reading() { current_body = previous_; }

std::optional<std::string_view> SentNumberText(const nlohmann::json& node) {
  if (current_body == nullptr) return std::nullopt;
  return current_body->NumberText(node);
}

}  // namespace record
