#include "framework/record/json_writer.h"

#include <array>
#include <charconv>

namespace record {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What a byte starts, so that the common cases take one table look-up each.
enum ByteClass : unsigned char {
  kPlain,      // ASCII copied as it is
  kEscaped,    // ASCII written as an escape
  kPlainLead,  // lead of a three-byte sequence other than E0 and ED (whose second byte has a
               // narrower range) and E2 (which starts U+2028 and U+2029)
  kOther,      // any other byte of 0x80 or above
};

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kEscaped;
  table['"'] = table['\\'] = table['<'] = table['>'] = table['&'] = kEscaped;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kOther;
  for (int c = 0xE1; c <= 0xEF; ++c)
    if (c != 0xE2 && c != 0xED) table[c] = kPlainLead;
  return table;
}();

void AppendEscapedAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
}

struct Sequence {
  size_t valid = 0;    // length of a well-formed sequence, or 0
  size_t invalid = 0;  // bytes of the longest invalid prefix to drop (valid == 0)
};

// The well-formed UTF-8 sequence starting at text[i] (a byte of 0x80 or above), or the longest
// prefix that cannot start one: a bad lead byte alone, or the lead and the continuation bytes
// read before the first byte that breaks it (that byte is read again as a new start).
Sequence ReadSequence(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t continuation = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1};
  }
  for (size_t j = 1; j <= continuation; ++j) {
    if (i + j >= text.size()) return {0, text.size() - i};
    const auto c = static_cast<unsigned char>(text[i + j]);
    const bool in_range = j == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!in_range) return {0, j};
  }
  return {continuation + 1, 0};
}

}  // namespace

void AppendJsonEscaped(std::string& out, std::string_view text) {
  size_t run = 0;  // start of the bytes not yet copied
  size_t i = 0;
  const auto flush = [&](size_t end) { out.append(text.data() + run, end - run); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const ByteClass kind = kByteClass[c];
    if (kind == kPlain) {
      ++i;
      continue;
    }
    if (kind == kEscaped) {
      flush(i);
      if (c == '<' || c == '>' || c == '&') {
        out += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026";
      } else {
        AppendEscapedAscii(out, c);
      }
      run = ++i;
      continue;
    }
    // Most texts are Chinese: three-byte sequences that need a check of their continuation
    // bytes alone.
    if (kind == kPlainLead && i + 2 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    const Sequence seq = ReadSequence(text, i);
    if (seq.valid == 0) {
      flush(i);
      out += kReplacement;
      i += seq.invalid;
      run = i;
    } else if (seq.valid == 3 && c == 0xE2 && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      flush(i);
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 3;
      run = i;
    } else {
      i += seq.valid;
    }
  }
  flush(text.size());
}

void JsonWriter::Int(int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Fragment(std::string_view(digits, end - digits));
}

void JsonWriter::Uint(uint64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Fragment(std::string_view(digits, end - digits));
}

void JsonWriter::Double(double value) { Fragment(nlohmann::json(value).dump()); }

template <class Json>
void JsonWriter::WriteTree(const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      BeginObject();
      for (auto it = value.begin(); it != value.end(); ++it) {
        Key(it.key());
        WriteTree(it.value());
      }
      EndObject();
      return;
    case nlohmann::json::value_t::array:
      BeginArray();
      for (const auto& element : value) WriteTree(element);
      EndArray();
      return;
    case nlohmann::json::value_t::string:
      String(value.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      Bool(value.template get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      Int(value.template get<int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      Uint(value.template get<uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      Double(value.template get<double>());
      return;
    case nlohmann::json::value_t::binary:
      Fragment(value.dump());
      return;
    default:
      Null();
  }
}

void JsonWriter::Value(const nlohmann::ordered_json& value) { WriteTree(value); }
void JsonWriter::Value(const nlohmann::json& value) { WriteTree(value); }

std::string DumpJsonText(const nlohmann::ordered_json& value) {
  std::string out;
  JsonWriter writer(out);
  writer.Value(value);
  return out;
}

}  // namespace record
