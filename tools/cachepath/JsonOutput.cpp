// JSON output of the tool, streamed, valid UTF-8 whatever bytes the values hold.

#include "JsonOutput.h"

#include "Session.h"

#include <OxInstallCommonUtils/FullVersion.h>

namespace cachepath {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it does not start with one; `accepted` is then how many of its bytes
// began a sequence that the next byte broke off (replaced together).
std::size_t SequenceLength(std::string_view text, std::size_t& accepted) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  accepted = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return 0;
    const unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    accepted = i + 1;
  }
  return length;
}

void WriteString(std::ostream& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  std::size_t plain = 0;  // start of the run of bytes written as they are
  std::size_t i = 0;
  const auto flush = [&] { out.write(text.data() + plain, static_cast<std::streamsize>(i - plain)); };
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t accepted = 0;
    const std::size_t length = SequenceLength(text.substr(i), accepted);
    if (length == 0) {
      // One U+FFFD for the bytes of a broken-off sequence; the byte that broke
      // it off is read again as the start of the next one.
      flush();
      out << "\xEF\xBF\xBD";
      i += accepted;
      plain = i;
      continue;
    }
    if (c < 0x20 || c == '"' || c == '\\') {
      flush();
      switch (c) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\b': out << "\\b"; break;
        case '\f': out << "\\f"; break;
        case '\n': out << "\\n"; break;
        case '\r': out << "\\r"; break;
        case '\t': out << "\\t"; break;
        default: out << "\\u00" << kHex[c >> 4] << kHex[c & 0xF]; break;
      }
      plain = i + 1;
    }
    i += length;
  }
  flush();
  out << '"';
}

}  // namespace

void JsonWriter::Indent(std::size_t depth) {
  out_ << '\n';
  for (std::size_t i = 0; i < depth; ++i) out_ << "  ";
}

void JsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ << ',';
  Indent(counts_.size());
}

void JsonWriter::Open(char bracket) {
  Separate();
  out_ << bracket;
  counts_.push_back(0);
}

JsonWriter& JsonWriter::Close(char bracket) {
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) Indent(counts_.size());
  out_ << bracket;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Separate();
  WriteString(out_, key);
  out_ << ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  out_ << "null";
  return *this;
}

JsonWriter& JsonWriter::Value(bool value) {
  Separate();
  out_ << (value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Value(std::string_view text) {
  Separate();
  WriteString(out_, text);
  return *this;
}

JsonWriter& JsonWriter::Signed(long long number) {
  Separate();
  out_ << number;
  return *this;
}

JsonWriter& JsonWriter::Unsigned(unsigned long long number) {
  Separate();
  out_ << number;
  return *this;
}

QueryFields DescribeQuery(const Session& session, const ReaderOptions& options) {
  QueryFields query;
  query.layout = session.layout();
  query.os = options.os;
  if (options.versioned()) {
    query.version = session.version().formatted_str(FS_FULL);
    query.revision = session.version().Get(VF_REVISIONID);
  }
  query.separator = options.separator;
  query.relative = options.relative;
  return query;
}

void WriteQueryFields(JsonWriter& json, const QueryFields& query) {
  json.Field("layout", query.layout)
      .Field("os", query.os)
      .Field("version", query.version)
      .Field("revision", query.revision)
      .Field("separator", query.separator)
      .Field("relative", query.relative);
}

}  // namespace cachepath
