// Filling values into a format: the direct path for formats of plain "%s"
// directives, the check of field sizes, and Boost.Format for everything else.
// The only unit that includes Boost.Format.

#include "FormatFill.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <boost/format.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace OxInstallCommonUtils {
namespace detail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at `p` the way the formatter does, saturating just above
// the bound so that no digit count overflows; moves `p` past the run and returns
// the value.
long ReadNumber(const char*& p) {
  long value = 0;
  for (; IsDigit(*p); ++p) {
    if (value <= kMaxFormatField) value = value * 10 + (*p - '0');
  }
  return value;
}

// A width or precision: "*" (taken from an argument) or a number. True when it
// is a number above the bound.
bool SizeOversized(const char*& p) {
  if (*p == '*') {
    ++p;
    return false;
  }
  return IsDigit(*p) && ReadNumber(p) > kMaxFormatField;
}

bool IsFlag(char c) {
  switch (c) {
    case '\'': case '-': case '=': case '_': case ' ': case '+': case '0': case '#': return true;
    default: return false;
  }
}

bool IsLengthModifier(char c) {
  switch (c) {
    case 'h': case 'l': case 'j': case 'z': case 'L': case 'w': case 'I': case '3': case '6':
      return true;
    default: return false;
  }
}

// Walks one directive from just after its '%', as Boost.Format's parser does:
// %N%, %N$, flags, width, .precision, length modifiers, conversion, the %|...|
// brackets and the T fill character. Moves `p` past it; true when it carries an
// argument number, width or precision above the bound. Malformed directives are
// left for Boost to report.
bool DirectiveOversized(const char*& p) {
  if (*p == '%') {  // escaped percent sign
    ++p;
    return false;
  }
  if (*p == '|') ++p;
  // A leading number is an argument number when "%" or "$" follows, else the width.
  bool widthRead = false;
  if (*p >= '1' && *p <= '9') {
    if (ReadNumber(p) > kMaxFormatField) return true;
    if (*p == '%') {  // %N%
      ++p;
      return false;
    }
    if (*p == '$') {
      ++p;
    } else {
      widthRead = true;
    }
  }
  if (!widthRead) {
    while (IsFlag(*p)) ++p;
    if (SizeOversized(p)) return true;
  }
  if (*p == '.') {
    ++p;
    if (SizeOversized(p)) return true;
  }
  // Length modifiers (including I32 and I64) hold no sizes; skip to the conversion.
  while (IsLengthModifier(*p)) {
    const bool digit = *p == '3' || *p == '6';
    ++p;
    if (digit && *p != '\0') ++p;
  }
  if (*p == 'T' && p[1] != '\0') ++p;  // %T takes the next character as its fill
  if (*p != '\0') ++p;
  return false;
}

// True when a directive of `format` carries a field above the bound.
bool HasOversizedField(const char* format) {
  for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
    ++p;
    if (DirectiveOversized(p)) return true;
  }
  return false;
}

// Number of "%s" directives when every '%' of `format` starts one; -1 otherwise.
long PlainDirectiveCount(const char* format) {
  long count = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] != 's') return -1;
    ++count;
    ++p;
  }
  return count;
}

// Boost's formatter for `format`, which is not plain (`plain` < 0): the one
// place where Boost sees a format, after its field sizes are checked. Null with
// `error` set when the format is refused.
std::unique_ptr<boost::format> Parse(const char* format, long plain, std::string& error) {
  if (plain < 0 && HasOversizedField(format)) {
    error = std::string("Format string [") + format +
            "] rejected: a width, precision or argument number exceeds " +
            std::to_string(kMaxFormatField);
    return nullptr;
  }
  try {
    return std::make_unique<boost::format>(format);
  } catch (const boost::io::format_error& failure) {
    error = failure.what();
    return nullptr;
  }
}

}  // namespace

// Formats made only of literal text and as many "%s" as there are values are
// joined directly: Boost.Format renders those identically (no width, no
// precision, each string as it is). Everything else goes through Boost.Format,
// which also reports every mismatch between directives and values.
bool FillFormat(const char* format, const std::string* const* values, std::size_t count,
                std::string& out, std::string& error) {
  const long plain = PlainDirectiveCount(format);
  if (plain == static_cast<long>(count)) {
    std::size_t index = 0;
    const char* literal = format;
    const char* p = format;
    for (; *p != '\0'; ++p) {
      if (*p != '%') continue;
      if (p != literal) out.append(literal, static_cast<std::size_t>(p - literal));
      const std::string& value = *values[index++];
      if (!value.empty()) out += value;
      literal = ++p + 1;
    }
    if (p != literal) out.append(literal, static_cast<std::size_t>(p - literal));
    return true;
  }
  const std::unique_ptr<boost::format> formatter = Parse(format, plain, error);
  if (!formatter) return false;
  try {
    for (std::size_t i = 0; i < count; ++i) *formatter % *values[i];
    out += formatter->str();
    return true;
  } catch (const boost::io::format_error& failure) {
    error = failure.what();
    return false;
  }
}

}  // namespace detail

// A format accepts exactly as many values as the formatter expects: FillFormat
// fails on any other count.
long FormatStringValues(const char* format, std::string& error) {
  if (format == nullptr) format = "";
  const long plain = detail::PlainDirectiveCount(format);
  if (plain >= 0) return plain;
  const std::unique_ptr<boost::format> formatter = detail::Parse(format, plain, error);
  return formatter ? static_cast<long>(formatter->expected_args()) : -1;
}

}  // namespace OxInstallCommonUtils
