#ifndef CACHEPATH_TEXTOUTPUT_H
#define CACHEPATH_TEXTOUTPUT_H

// Values from outside (OS names, key values, paths, names in a document) as
// text output shows them: a control character in a value would start a line
// of its own or move the terminal's cursor, faking output, so it is escaped.

#include <iosfwd>
#include <string>
#include <string_view>

namespace cachepath {

/// `out << Printable(value)` writes `value` with each control character
/// (0x00-0x1F and 0x7F) as \n, \r, \t or \xHH; every other byte as it is.
struct Printable {
  explicit Printable(std::string_view value) : text(value) {}
  std::string_view text;
};
std::ostream& operator<<(std::ostream& out, Printable value);

/// The same as a string, for messages.
std::string Escaped(std::string_view value);

}  // namespace cachepath

#endif  // CACHEPATH_TEXTOUTPUT_H
