#include "common/excel/xml_stream.h"

#include <cstring>
#include <memory>

namespace excel {

std::string_view LocalName(std::string_view qname) {
  size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

namespace {

constexpr size_t kChunkSize = 1 << 18;
// The largest single element (one row, one shared string) read; far above any real one.
constexpr size_t kMaxBuffered = size_t{128} << 20;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

common::Error Broken(std::string_view part, std::string_view why) {
  return common::MakeError("xlsx文件内容损坏: " + std::string(part) + ": " + std::string(why));
}

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The text of an entry, read in chunks on demand.
class ChunkedText {
 public:
  ChunkedText(zip_file_t* file, std::string_view part) : file_(file), part_(part) {}

  std::string& buffer() { return buffer_; }
  bool at_end() const { return at_end_; }

  // Appends the next chunk; false at the end of the entry or on a read error (see status()).
  bool ReadMore() {
    if (at_end_) return false;
    if (buffer_.size() > kMaxBuffered) {
      status_ = Broken(part_, "element too large");
      at_end_ = true;
      return false;
    }
    size_t old = buffer_.size();
    buffer_.resize(old + kChunkSize);
    zip_int64_t n = zip_fread(file_, buffer_.data() + old, kChunkSize);
    if (n < 0) {
      buffer_.resize(old);
      status_ = Broken(part_, zip_error_strerror(zip_file_get_error(file_)));
      at_end_ = true;
      return false;
    }
    buffer_.resize(old + static_cast<size_t>(n));
    if (n == 0) at_end_ = true;
    return n > 0;
  }

  // Drops the text before pos, which then becomes 0.
  void Discard(size_t& pos) {
    if (pos < buffer_.size() / 2 && pos < kChunkSize) return;
    buffer_.erase(0, pos);
    pos = 0;
  }

  const common::Status& status() const { return status_; }

 private:
  zip_file_t* file_;
  std::string_view part_;
  std::string buffer_;
  bool at_end_ = false;
  common::Status status_;
};

// Finds `what` at or after `from`, reading more text as needed; npos when the entry ends.
size_t FindMore(ChunkedText& text, std::string_view what, size_t from) {
  for (;;) {
    const std::string& buffer = text.buffer();
    // Markup is full of "<", so the search runs on the needle's last byte ("w" of "</row"),
    // which is rare, and checks the bytes before it.
    const char last = what.back();
    const size_t lead = what.size() - 1;
    for (size_t at = from + lead; at < buffer.size();) {
      const void* hit = memchr(buffer.data() + at, last, buffer.size() - at);
      if (!hit) break;
      size_t end = static_cast<size_t>(static_cast<const char*>(hit) - buffer.data());
      if (std::string_view(buffer).substr(end - lead, lead) == what.substr(0, lead))
        return end - lead;
      at = end + 1;
    }
    // Keep the tail that may hold the start of `what`.
    size_t scanned = text.buffer().size();
    if (!text.ReadMore()) return std::string::npos;
    from = scanned >= what.size() ? scanned - what.size() + 1 : 0;
  }
}

// End of the tag that starts at `lt` (the position after its '>'), honouring quoted attribute
// values, which may hold '>'; npos when the entry ends first.
size_t TagEnd(ChunkedText& text, size_t lt) {
  char quote = 0;
  for (size_t i = lt + 1;; ++i) {
    if (i >= text.buffer().size() && !text.ReadMore()) return std::string::npos;
    char c = text.buffer()[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
}

// Skips a comment, processing instruction, CDATA section or declaration starting at `lt`.
// Returns the position after it, or npos when the entry ends first.
size_t SkipSpecial(ChunkedText& text, size_t lt) {
  while (text.buffer().size() < lt + 9 && text.ReadMore()) {
  }
  std::string_view rest(text.buffer());
  rest = rest.substr(lt);
  std::string_view end = rest.substr(0, 4) == "<!--"        ? "-->"
                         : rest.substr(0, 9) == "<![CDATA[" ? "]]>"
                         : rest.substr(0, 2) == "<?"        ? "?>"
                                                            : ">";
  size_t found = FindMore(text, end, lt + 2);
  return found == std::string::npos ? found : found + end.size();
}

std::string_view TagName(std::string_view buffer, size_t lt) {
  size_t begin = lt + 1;
  if (begin < buffer.size() && buffer[begin] == '/') ++begin;
  size_t end = begin;
  while (end < buffer.size() && !IsNameEnd(buffer[end])) ++end;
  return buffer.substr(begin, end - begin);
}

}  // namespace

common::Status LoadPart(zip_t* zip, zip_uint64_t index, std::string_view part,
                        pugi::xml_document& doc) {
  ZipFile file(zip_fopen_index(zip, index, 0));
  if (!file) return Broken(part, zip_strerror(zip));
  ChunkedText reader(file.get(), part);
  while (reader.ReadMore()) {
  }
  if (!reader.status().ok()) return reader.status();
  std::string& buffer = reader.buffer();
  pugi::xml_parse_result parsed = doc.load_buffer(buffer.data(), buffer.size(), kXmlParseOptions);
  if (!parsed) return Broken(part, parsed.description());
  return common::Ok();
}

common::Result<pugi::xml_node> ParseElement(pugi::xml_document& doc, ElementText text,
                                            std::string_view part) {
  pugi::xml_parse_result parsed = doc.load_buffer_inplace(text.data, text.size, kXmlParseOptions);
  if (!parsed) return Broken(part, parsed.description());
  return doc.first_child();
}

common::Status ForEachElement(zip_t* zip, zip_uint64_t index, std::string_view part,
                              std::string_view root, std::string_view element,
                              const std::function<common::Status(pugi::xml_node)>& on_element) {
  pugi::xml_document doc;
  return ForEachElementText(zip, index, part, root, element, [&](ElementText text) {
    auto node = ParseElement(doc, text, part);
    if (!node.ok()) return common::Status(std::move(node).TakeError());
    return on_element(*node);
  });
}

common::Status ForEachElementText(zip_t* zip, zip_uint64_t index, std::string_view part,
                                  std::string_view root, std::string_view element,
                                  const std::function<common::Status(ElementText)>& on_element) {
  ZipFile file(zip_fopen_index(zip, index, 0));
  if (!file) return Broken(part, zip_strerror(zip));
  ChunkedText text(file.get(), part);
  // The text ran out early: a read error, an oversized element, or a cut document.
  auto ended = [&]() -> common::Status {
    if (!text.status().ok()) return text.status();
    return Broken(part, "unexpected end of document");
  };
  bool root_seen = false;
  bool root_closed = false;
  std::string root_qname;
  size_t pos = 0;
  for (;;) {
    size_t lt = FindMore(text, "<", pos);
    if (lt == std::string::npos) break;
    pos = lt;
    if (text.buffer().size() < lt + 2) text.ReadMore();
    char next = lt + 1 < text.buffer().size() ? text.buffer()[lt + 1] : 0;
    if (next == '!' || next == '?') {
      pos = SkipSpecial(text, lt);
      if (pos == std::string::npos) return ended();
      text.Discard(pos);
      continue;
    }
    size_t tag_end = TagEnd(text, lt);
    if (tag_end == std::string::npos) return ended();
    std::string_view buffer(text.buffer());
    std::string qname(TagName(buffer, lt));
    if (!root_seen) {
      if (next == '/' || LocalName(qname) != root)
        return Broken(part, "not a " + std::string(root));
      root_seen = true;
      root_qname = qname;
      if (buffer[tag_end - 2] == '/') {
        root_closed = true;
        break;
      }
      pos = tag_end;
      continue;
    }
    if (next == '/') {
      pos = tag_end;
      if (qname == root_qname) {
        root_closed = true;
        break;
      }
      text.Discard(pos);
      continue;
    }
    if (LocalName(qname) != element) {
      pos = tag_end;
      text.Discard(pos);
      continue;
    }
    size_t element_end = tag_end;
    if (buffer[tag_end - 2] != '/') {
      std::string close = "</" + qname;
      for (size_t from = tag_end;;) {
        size_t found = FindMore(text, close, from);
        if (found == std::string::npos) return ended();
        size_t after = TagEnd(text, found);
        if (after == std::string::npos) return ended();
        if (TagName(text.buffer(), found) == qname) {
          element_end = after;
          break;
        }
        from = after;
      }
    }
    RETURN_IF_ERROR(on_element(ElementText{text.buffer().data() + lt, element_end - lt}));
    pos = element_end;
    text.Discard(pos);
  }
  if (!text.status().ok()) return text.status();
  if (!root_seen) return Broken(part, "not a " + std::string(root));
  if (!root_closed) return ended();
  return common::Ok();
}

}  // namespace excel
