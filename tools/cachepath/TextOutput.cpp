// Values written into text output with their control characters escaped.

#include "TextOutput.h"

#include <ostream>

namespace cachepath {

// Every byte from 0x20 up, except 0x7F, is copied unchanged, including 0x80-0xFF, so UTF-8 passes
// through. For example, 0x1B becomes "\x1b" and 0x7F becomes "\x7f", in lowercase hex.
std::string Escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Writes each run of plain bytes in one piece and sends only single control bytes through Escaped.
// For example, "a\nb" writes "a", then "\n", then "b" in the final write.
std::ostream& operator<<(std::ostream& out, Printable value) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < value.text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value.text[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    out.write(value.text.data() + plain, static_cast<std::streamsize>(i - plain));
    out << Escaped(value.text.substr(i, 1));
    plain = i + 1;
  }
  return out.write(value.text.data() + plain, static_cast<std::streamsize>(value.text.size() - plain));
}

}  // namespace cachepath
