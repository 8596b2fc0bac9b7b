#pragma once
// One streaming JSON writer for every answer: values go straight into the output text, with no
// document tree in between.
//
//   std::string out;
//   record::JsonWriter w(out);
//   w.BeginObject();
//   w.Key("code"); w.Int(200);
//   w.Key("rows"); w.BeginArray(); ... w.EndArray();
//   w.EndObject();
//
// Texts are written as the web client expects them: "<", ">", "&", U+2028 and U+2029 escaped as
// \u sequences, control characters escaped, and every invalid UTF-8 sequence replaced by U+FFFD
// (one replacement for each longest invalid prefix), never failing.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace record {

// Appends text as the inside of a JSON string (without the quotes).
void AppendJsonEscaped(std::string& out, std::string_view text);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject() {
    Separate();
    out_ += '{';
    need_comma_ = false;
  }
  void EndObject() {
    out_ += '}';
    need_comma_ = true;
  }
  void BeginArray() {
    Separate();
    out_ += '[';
    need_comma_ = false;
  }
  void EndArray() {
    out_ += ']';
    need_comma_ = true;
  }
  // An object key; the next call writes its value.
  void Key(std::string_view key) {
    Separate();
    out_ += '"';
    AppendJsonEscaped(out_, key);
    out_ += "\":";
    need_comma_ = false;
  }

  // A key already written as JSON text after its comma: ",", then quoted, escaped and followed
  // by ":". The comma is left out before the first member.
  void KeyFragment(std::string_view comma_key_colon) {
    out_.append(comma_key_colon.substr(need_comma_ ? 0 : 1));
    need_comma_ = false;
  }

  void String(std::string_view text) {
    Separate();
    out_ += '"';
    AppendJsonEscaped(out_, text);
    out_ += '"';
    need_comma_ = true;
  }
  void Int(int64_t value);
  void Uint(uint64_t value);
  void Bool(bool value) { Fragment(value ? "true" : "false"); }
  void Null() { Fragment("null"); }
  // Numbers as the JSON library prints them (shortest round trip, "1.0" for whole numbers);
  // NaN and infinities as null.
  void Double(double value);
  // A value that is already JSON text.
  void Fragment(std::string_view json) {
    Separate();
    out_ += json;
    need_comma_ = true;
  }
  // A free JSON value, objects in their own key order.
  void Value(const nlohmann::ordered_json& value);
  void Value(const nlohmann::json& value);

  std::string& out() { return out_; }

 private:
  void Separate() {
    if (need_comma_) out_ += ',';
  }
  template <class Json>
  void WriteTree(const Json& value);

  std::string& out_;
  bool need_comma_ = false;
};

// The JSON text of a free value, written by the rules above.
std::string DumpJsonText(const nlohmann::ordered_json& value);

}  // namespace record
