/*
 * Parses the text of one row element in a single forward pass, without building a tree. Control
 * goes down from ScanRow through Row and Cell to the text helpers, which share one position, p_,
 * in the scanned text. A step returns true with the position just past what it read, or false, and
 * false is passed straight up to ScanRow, leaving position and output half done. References and
 * types in the result are views into the scanned text, so that text must outlive their use, while
 * cell values are copied into strings that are kept from row to row.
 */
#include "common/excel/row_scanner.h"

#include <charconv>
#include "common/utils/string_utils.h"

namespace excel {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The equals sign ends a name too, because Name also reads attribute names: in r="3" it stops
// after r.
bool IsNameEnd(char c) { return IsSpace(c) || c == '>' || c == '/' || c == '='; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  bool AtEnd() const { return p_ >= s_.size(); }
  // substr throws when p_ is past the end, so callers advance only over characters they have
  // already matched; at the very end the comparison is simply false.
  bool Peek(std::string_view what) const { return s_.substr(p_, what.size()) == what; }

  void SkipSpace() {
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
  }

  // At "<name" (or "</name"): reads the name and returns its local part.
  bool Name(std::string_view& qname, std::string_view& local) {
    size_t begin = p_;
    while (p_ < s_.size() && !IsNameEnd(s_[p_])) ++p_;
    // An empty name is refused. Elements are recognised by local but closed by qname, so "x:row"
    // counts as a row and its end tag must say "x:row" again.
    if (p_ == begin) return false;
    qname = s_.substr(begin, p_ - begin);
    size_t colon = qname.find(':');
    local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    return true;
  }

  // Reads attributes up to ">" or "/>"; on_attr(name, value) sees raw values. Values holding
  // entities are refused for the attributes that matter (all of them are plain words here).
  template <class F>
  bool Attributes(bool& self_closing, F&& on_attr) {
    for (;;) {
      SkipSpace();
      if (p_ >= s_.size()) return false;
      if (s_[p_] == '>') {
        ++p_;
        self_closing = false;
        return true;
      }
      if (Peek("/>")) {
        p_ += 2;
        self_closing = true;
        return true;
      }
      std::string_view qname, local;
      if (!Name(qname, local)) return false;
      SkipSpace();
      if (p_ >= s_.size() || s_[p_] != '=') return false;
      ++p_;
      SkipSpace();
      if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
      char quote = s_[p_++];
      size_t end = s_.find(quote, p_);
      if (end == std::string_view::npos) return false;
      std::string_view value = s_.substr(p_, end - p_);
      // XML forbids this character inside an attribute value; meeting it means the text is
      // malformed or the quotes are out of step.
      if (value.find('<') != std::string_view::npos) return false;
      p_ = end + 1;
      // The callback gets the full name, so a prefixed x:r is not taken for r, and it can refuse
      // the row by returning false.
      if (!on_attr(qname, value)) return false;
    }
  }

  bool SkipAttributes(bool& self_closing) {
    return Attributes(self_closing, [](std::string_view, std::string_view) { return true; });
  }

  // At "</": reads the end tag, which must close `qname`.
  bool EndTag(std::string_view qname) {
    if (!Peek("</")) return false;
    p_ += 2;
    std::string_view got, local;
    if (!Name(got, local) || got != qname) return false;
    SkipSpace();
    if (p_ >= s_.size() || s_[p_] != '>') return false;
    ++p_;
    return true;
  }

  // Text up to the next "<", entities decoded and line ends normalised, appended to out.
  bool Text(std::string& out) {
    // The position ends up on the next "<", where EndTag expects to start; text that runs to the
    // end of the input is refused as unfinished.
    size_t end = s_.find('<', p_);
    if (end == std::string_view::npos) return false;
    std::string_view raw = s_.substr(p_, end - p_);
    p_ = end;
    if (Peek("<![CDATA[") || Peek("<!--") || Peek("<?")) return false;
    bool plain = true;
    for (char c : raw) plain = plain && c != '&' && c != '\r';
    // Without an ampersand or carriage return the raw bytes are already the final text, so they
    // are appended in one piece.
    if (plain) {
      out.append(raw);
      return true;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\r') {
        out += '\n';
        // A CR LF pair must give one line feed, not two, so its second half is stepped over.
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        continue;
      }
      if (c != '&') {
        out += c;
        continue;
      }
      size_t semi = raw.find(';', i);
      if (semi == std::string_view::npos) return false;
      std::string_view entity = raw.substr(i + 1, semi - i - 1);
      if (entity == "lt") {
        out += '<';
      } else if (entity == "gt") {
        out += '>';
      } else if (entity == "amp") {
        out += '&';
      } else if (entity == "quot") {
        out += '"';
      } else if (entity == "apos") {
        out += '\'';
      } else if (entity.size() > 1 && entity[0] == '#') {
        // For "#x41" hex is true, digits is "41" and cp becomes 65, the letter A. An upper-case X
        // stays in digits, fails the decimal parse and refuses the text.
        bool hex = entity[1] == 'x';
        std::string_view digits = entity.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        auto [ptr, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        // Zero, the surrogates D800 to DFFF and values above 10FFFF are not XML characters;
        // trailing junk, as in "65z", leaves ptr short of the end.
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() ||
            cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          return false;
        utils::AppendUtf8(out, cp);
      } else {
        return false;
      }
      i = semi;
    }
    return true;
  }

  // Skips a whole element whose start tag has been read (name given), without nesting of the
  // same name: formulas, run properties, phonetic runs.
  bool SkipElement(std::string_view qname, bool self_closing) {
    if (self_closing) return true;
    std::string close = "</" + std::string(qname);
    // The search can also hit a longer name that starts the same way; EndTag then compares whole
    // names and refuses it.
    size_t at = s_.find(close, p_);
    if (at == std::string_view::npos) return false;
    // Nothing inside may be markup that the full parser would read differently.
    std::string_view inside = s_.substr(p_, at - p_);
    if (inside.find("<!") != std::string_view::npos || inside.find("<?") != std::string_view::npos)
      return false;
    p_ = at;
    return EndTag(qname);
  }

  // The content of a text element (<t>, <v>) whose start tag has been read.
  bool TextElement(std::string_view qname, bool self_closing, std::string& out) {
    if (self_closing) return true;
    return Text(out) && EndTag(qname);
  }

  // Children of <is> (or of a rich text run): <t> texts joined; runs' properties and phonetic
  // runs skipped.
  bool StringItem(std::string_view qname, std::string& out) {
    for (;;) {
      SkipSpace();
      // Blanks between children are layout and are dropped, while blanks inside a t element are
      // kept because Text does not skip them. Other loose text between children is refused.
      if (Peek("</")) return EndTag(qname);
      if (!Peek("<") || Peek("<!") || Peek("<?")) return false;
      ++p_;
      std::string_view child, local;
      bool self_closing = false;
      if (!Name(child, local) || !SkipAttributes(self_closing)) return false;
      if (local == "t") {
        if (!TextElement(child, self_closing, out)) return false;
      } else if (local == "r") {
        // A run is read by this same method into the same string, so runs holding "ab" and "cd"
        // give "abcd".
        if (!self_closing && !StringItem(child, out)) return false;
      } else if (local == "rPr" || local == "rPh" || local == "phoneticPr") {
        if (!SkipElement(child, self_closing)) return false;
      } else {
        return false;
      }
    }
  }

  // Starts just after the "<" that Row has consumed. The cell must arrive already reset, because
  // absent parts are left untouched and text is appended.
  bool Cell(ScannedCell& cell) {
    std::string_view qname, local;
    if (!Name(qname, local) || local != "c") return false;
    bool self_closing = false;
    bool ok = Attributes(self_closing, [&](std::string_view name, std::string_view value) {
      if (name == "r") {
        cell.ref = value;
      } else if (name == "t") {
        cell.type = value;
      } else if (name == "s") {
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), cell.style);
        // A style that is not a number to its last character, such as "3a", refuses the row
        // instead of being cut to 3.
        if (ec != std::errc() || ptr != value.data() + value.size()) return false;
      }
      return true;
    });
    if (!ok) return false;
    if (self_closing) return true;
    for (;;) {
      SkipSpace();
      if (Peek("</")) return EndTag(qname);
      if (!Peek("<") || Peek("<!") || Peek("<?")) return false;
      ++p_;
      std::string_view child, child_local;
      bool child_closing = false;
      if (!Name(child, child_local) || !SkipAttributes(child_closing)) return false;
      if (child_local == "v") {
        cell.has_value = true;
        if (!TextElement(child, child_closing, cell.value)) return false;
      } else if (child_local == "is") {
        cell.has_inline = true;
        if (!child_closing && !StringItem(child, cell.inline_text)) return false;
      } else if (child_local == "f") {
        // The formula itself is not needed: the result that the writer stored beside it in v is
        // what gets read.
        if (!SkipElement(child, child_closing)) return false;
      } else {
        return false;
      }
    }
  }

  bool Row(ScannedRow& row) {
    if (!Peek("<")) return false;
    ++p_;
    std::string_view qname, local;
    if (!Name(qname, local) || local != "row") return false;
    bool self_closing = false;
    bool ok = Attributes(self_closing, [&](std::string_view name, std::string_view value) {
      if (name == "r") row.ref = value;
      return true;
    });
    if (!ok) return false;
    if (self_closing) return true;
    for (;;) {
      SkipSpace();
      if (Peek("</")) return EndTag(qname);
      if (!Peek("<") || Peek("<!") || Peek("<?")) return false;
      ++p_;
      // Cells beyond used are leftovers of earlier rows. Taking them again keeps their string
      // buffers and saves allocations, but readers must stop at used, not at cells.size().
      if (row.used == row.cells.size()) row.cells.emplace_back();
      ScannedCell& cell = row.cells[row.used++];
      // Cell sets only what the element holds, so without this reset a number could inherit the
      // type "s" of an earlier row and be looked up as a shared string.
      cell.ref = {};
      cell.type = {};
      cell.style = 0;
      cell.has_value = false;
      cell.value.clear();
      cell.has_inline = false;
      cell.inline_text.clear();
      if (!Cell(cell)) return false;
    }
  }

 private:
  std::string_view s_;
  size_t p_ = 0;
};

}  // namespace

bool ScanRow(std::string_view text, ScannedRow& row) {
  row.ref = {};
  row.used = 0;
  Scanner scanner(text);
  if (!scanner.Row(row)) return false;
  scanner.SkipSpace();
  // Only blanks may follow the end tag; a second element behind it refuses the text.
  return scanner.AtEnd();
}

}  // namespace excel
