// Filling values into a format. Before Boost.Format sees a format, a model of
// how its parser (Boost 1.74) reads the format and how long its result for
// text values is decides whether Boost would report an error, mishandle the
// format, or render too much; formats of plain "%s" directives are joined
// directly. The only unit that includes Boost.Format.

#include "FormatFill.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <boost/format.hpp>

#include <algorithm>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

namespace {

static_assert(kMaxFormatField >= 0 && static_cast<std::size_t>(kMaxFormatField) <= kMaxRenderedLength,
              "a field within its bound can render within the length bound");

// Rendered lengths stop counting here: anything longer is refused anyway.
constexpr std::size_t kOverLength = kMaxRenderedLength + 1;

// Boost renders only the first part of a value that a directive truncates; a
// value is handed over cut to the longest result accepted plus two, which no
// accepted format renders differently from the whole value (a directive that
// shows more than that renders too long a result and is refused before).
std::size_t ValueCut(std::size_t maxLength) { return maxLength + 2; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Boost's str2int over the digits at `p`, saturating just above the field bound
// so that no digit count overflows; moves `p` past the digits.
long ReadNumber(const char*& p, const char* end, bool& oversized) {
  long value = 0;
  for (; p != end && IsDigit(*p); ++p) {
    if (value <= kMaxFormatField) value = value * 10 + (*p - '0');
  }
  if (value > kMaxFormatField) oversized = true;
  return value;
}

// One directive as Boost's parser leaves it, reduced to what shapes the
// rendering of a text value.
struct Directive {
  static constexpr long kNoPosition = -1;  // numbered later, in order
  static constexpr long kTabulation = -2;  // %t, %T: pads the result, takes no value
  static constexpr long kIgnored = -3;     // %n
  long argument = kNoPosition;
  long width = 0;
  long precision = 6;
  long truncate = std::numeric_limits<long>::max();
  char fill = ' ';
  bool left = false;      // '-'
  bool internal = false;  // '_', or zero padding
  bool showpos = false;   // '+'
  bool centered = false;  // '='
  bool spacepad = false;  // ' '
  bool zeropad = false;   // '0'
};

// parse_printf_directive of Boost 1.74 for `p` just after a '%', with the
// formatter's exceptions on: where Boost would throw bad_format_string it sets
// `malformed` and goes on the way Boost does with exceptions off, so that the
// rest of the format is still walked. Moves `p` past the directive; false when
// Boost would print it verbatim.
bool ParseDirective(const char*& p, const char* end, Directive& d, bool& malformed,
                    bool& oversized) {
  bool precisionSet = false;
  bool inBrackets = false;
  char msSize = 0;  // state of the I32 / I64 size prefixes
  if (p >= end) {
    malformed = true;
    return false;
  }
  if (*p == '|') {
    inBrackets = true;
    if (++p >= end) {
      malformed = true;
      return false;
    }
  }
  if (*p != '0' && IsDigit(*p)) {
    const long n = ReadNumber(p, end, oversized);
    if (p >= end) {
      malformed = true;
      return false;
    }
    if (*p == '%') {  // %N%
      d.argument = n - 1;
      ++p;
      if (inBrackets) malformed = true;
      return true;
    }
    if (*p == '$') {
      d.argument = n - 1;
      ++p;
    } else {
      d.width = n;
      d.argument = Directive::kNoPosition;
      goto precision;
    }
  }
  for (; p != end; ++p) {
    switch (*p) {
      case '\'': break;
      case '-': d.left = true; break;
      case '=': d.centered = true; break;
      case '_': d.internal = true; break;
      case ' ': d.spacepad = true; break;
      case '+': d.showpos = true; break;
      case '0': d.zeropad = true; break;
      case '#': break;
      default: goto width;
    }
  }
  malformed = true;  // the format ends inside the flags
  return true;
width:
  if (*p == '*') {
    ++p;
  } else if (IsDigit(*p)) {
    d.width = ReadNumber(p, end, oversized);
  }
precision:
  if (p >= end) {
    malformed = true;
    return true;
  }
  if (*p == '.') {
    ++p;
    if (p != end && *p == '*') {
      ++p;
    } else if (p != end && IsDigit(*p)) {
      d.precision = ReadNumber(p, end, oversized);
      precisionSet = true;
    } else {
      d.precision = 0;
    }
  }
  for (; p != end; ++p) {  // argument size modifiers, which change nothing for text
    switch (*p) {
      case 'h': case 'l': case 'j': case 'z': case 'L': case 'w': break;
      case 'I': msSize = 'I'; break;
      case '3':
      case '6':
        if (msSize != 'I') {
          malformed = true;
          return true;
        }
        msSize = *p;
        break;
      case '2':
      case '4':
        if (msSize != (*p == '2' ? '3' : '6')) {
          malformed = true;
          return true;
        }
        msSize = 0;
        break;
      default:
        if (msSize == 'I') msSize = 0;
        goto conversion;
    }
  }
conversion:
  if (p >= end || msSize != 0) {
    malformed = true;
    return true;
  }
  if (inBrackets && *p == '|') {
    ++p;
    return true;
  }
  switch (*p) {
    case 'b': case 'u': case 'd': case 'i': case 'X': case 'x': case 'p': case 'o':
    case 'A': case 'a': case 'E': case 'e': case 'F': case 'f': case 'G': case 'g':
      break;  // number styles: no effect on text
    case 'T':
      if (++p >= end) {
        malformed = true;
        return false;
      }
      d.fill = *p;
      d.argument = Directive::kTabulation;
      break;
    case 't':
      d.fill = ' ';
      d.argument = Directive::kTabulation;
      break;
    case 'C':
    case 'c':
      d.truncate = 1;
      break;
    case 'S':
    case 's':
      if (precisionSet) d.truncate = d.precision;
      d.precision = 6;
      break;
    case 'n':
      d.argument = Directive::kIgnored;
      break;
    default:
      malformed = true;
  }
  ++p;
  if (inBrackets) {
    if (p != end && *p == '|') {
      ++p;
      return true;
    }
    malformed = true;
  }
  return true;
}

// Boost's format_item::compute_states. False where Boost 1.74 asserts (zero
// padding with both '-' and '_'); its release build goes on as if it had not.
bool ComputeStates(Directive& d) {
  bool sound = true;
  if (d.zeropad) {
    if (d.left) {
      sound = !d.internal;
      d.zeropad = false;
    } else {
      d.spacepad = false;
      d.fill = '0';
      d.internal = true;
    }
  }
  if (d.spacepad && d.showpos) d.spacepad = false;
  return sound;
}

// Length of what Boost's put() makes of `value` for `d`: a minimal rendering cut
// to the truncation, a space for ' ', and padding to the width (in two steps
// for internal padding, through the stream's own padding first). Sets `fails`
// where Boost 1.74 throws std::length_error instead: internal padding with a
// space and precision 0, where it appends "0 - 1" characters.
std::size_t RenderedSize(const Directive& d, std::string_view value, bool& fails) {
  const std::size_t n = value.size();
  const auto width = static_cast<std::size_t>(d.width);
  const auto truncate = static_cast<std::size_t>(d.truncate);
  const bool signFirst = n > 0 && (value[0] == '+' || value[0] == '-');
  if (!d.internal || width == 0) {
    const bool space = d.spacepad && !signFirst;
    // Boost subtracts the space from the truncation unsigned: 0 - 1 keeps everything.
    const std::size_t room = truncate - (space ? 1 : 0);
    const std::size_t size = std::min(room, n);
    return width <= size ? size + (space ? 1 : 0) : width;
  }
  // The stream pads to the width with the fill first, so the first character
  // Boost looks at is the fill unless the value is at least as wide.
  const bool space = d.spacepad && (width > n || !signFirst);
  if (n <= width && d.width <= d.truncate && !space) return width;
  if (space && truncate == 0) fails = true;
  return std::max(width, std::min(truncate, n + (space ? 1 : 0)));
}

// What a format makes with the given values, found in one pass without
// rendering: whether Boost would refuse it and why, and how long its result is.
struct Analysis {
  enum Problem { kNone, kMalformed, kMiscounted, kFlagClash };
  Problem problem = kNone;     // the first one Boost's parser would meet
  bool failsOnValue = false;  // Boost would throw std::length_error filling in a value
  bool oversized = false;     // a field above the bound, anywhere in the format
  std::size_t directives = 0;
  std::size_t items = 0;      // directives other than %n
  bool ordered = true;        // no directive without a position
  long maxArgument = -1;
  std::size_t unpositioned = 0;
  std::size_t length = 0;     // of the result, up to kOverLength
  std::size_t literal = 0;    // of the text outside directives, "%%" as one, up to kOverLength

  void Add(std::size_t n) { length = n >= kOverLength - length ? kOverLength : length + n; }
  void AddLiteral(std::size_t n) {
    literal = n >= kOverLength - literal ? kOverLength : literal + n;
    Add(n);
  }
  // Directives with and without a position: Boost refuses the mixture.
  bool Mixed() const { return !ordered && maxArgument >= 0; }
  // Values the format takes: the highest position, or one per directive without.
  std::size_t Arguments() const {
    return ordered ? static_cast<std::size_t>(maxArgument + 1) : unpositioned;
  }
};

Analysis Analyse(const char* format, std::size_t size, const std::string* const* values,
                 std::size_t count) {
  Analysis a;
  // Boost first sizes its directive table with a quick scan that takes every
  // "%%" as an escape, "%N%" as one directive, and refuses a final '%'.
  std::size_t slots = 0;
  for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
    if (p[1] == '\0') {
      a.problem = Analysis::kMalformed;
      break;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    for (++p; IsDigit(*p); ++p) {
    }
    if (*p == '%') ++p;
    ++slots;
  }
  // Then it parses for real: a '%' that ends up as a %T fill character shifts
  // what is an escape, and a directive beyond the table is written past its end.
  const char* const end = format + size;
  const char* literal = format;  // start of the text not yet counted
  std::size_t filled = 0;        // directives that took a slot so far
  // A %n keeps no slot: Boost parses the next directive into the same record,
  // unreset, so that directive starts with the %n's flags, width and fill.
  Directive slot;
  for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
    if (p[1] == '%') {
      a.AddLiteral(static_cast<std::size_t>(p + 1 - literal));
      p += 2;
      literal = p;
      continue;
    }
    ++a.directives;
    if (a.problem == Analysis::kNone && filled >= slots) a.problem = Analysis::kMiscounted;
    a.AddLiteral(static_cast<std::size_t>(p - literal));
    literal = p;
    ++p;
    Directive d = slot;
    d.argument = Directive::kNoPosition;
    bool malformed = false;
    const bool parsed = ParseDirective(p, end, d, malformed, a.oversized);
    if (malformed && a.problem == Analysis::kNone) a.problem = Analysis::kMalformed;
    if (!parsed) continue;  // printed as text; only after an error, which ends Boost's work
    literal = p;
    if (!ComputeStates(d) && a.problem == Analysis::kNone) a.problem = Analysis::kFlagClash;
    if (d.argument == Directive::kIgnored) {
      slot = d;
      continue;
    }
    slot = Directive();
    ++filled;
    ++a.items;
    if (d.argument == Directive::kTabulation) {
      a.length = std::max(a.length, static_cast<std::size_t>(d.width));
      continue;
    }
    std::size_t argument;
    if (d.argument == Directive::kNoPosition) {
      a.ordered = false;
      argument = a.unpositioned++;
    } else {
      a.maxArgument = std::max(a.maxArgument, d.argument);
      argument = static_cast<std::size_t>(d.argument);
    }
    // A value beyond those given makes an error below; it adds nothing here.
    if (argument < count) a.Add(RenderedSize(d, *values[argument], a.failsOnValue));
  }
  a.AddLiteral(static_cast<std::size_t>(end - literal));
  return a;
}

// The log line of a refused format; a long format is quoted by its beginning.
std::string Rejection(const char* format, std::size_t size, const std::string& why) {
  constexpr std::size_t kQuoted = 256;
  if (size <= kQuoted) return std::string("Format string [") + format + "] rejected: " + why;
  return "Format string [" + std::string(format, kQuoted) + "...] of " + std::to_string(size) +
         " bytes rejected: " + why;
}

std::string TooLong(const char* format, std::size_t size, std::size_t maxLength) {
  return Rejection(format, size,
                   "the filled-in text would be longer than " + std::to_string(maxLength) +
                       " bytes");
}

// A format whose literal text alone is longer than a name may be forms no
// name whatever its values: refused as too long, whatever length the caller
// allows. The one place this bound is decided, for the reader, the path
// matcher and lint alike. Empty when within it.
std::string LiteralRefusal(const char* format, std::size_t size, std::size_t literal) {
  if (literal <= kMaxRenderedLength) return std::string();
  return TooLong(format, size, kMaxRenderedLength);
}

std::string TooManyDirectives(const char* format, std::size_t size) {
  return Rejection(format, size,
                   "more than " + std::to_string(kMaxDirectives) + " directives");
}

// Why Boost would refuse the format with these values, in the words of its
// own exceptions: a malformed format, or more or fewer values than it takes.
// Empty when it would not.
std::string BoostError(const Analysis& a, std::size_t count) {
  if (a.problem == Analysis::kMalformed || a.Mixed()) return boost::io::bad_format_string(0, 0).what();
  const std::size_t arguments = a.Arguments();
  if (count > arguments) return boost::io::too_many_args(arguments, arguments).what();
  if (a.items > 0 && count < arguments) return boost::io::too_few_args(count, arguments).what();
  return std::string();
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

// Why the format is refused whatever the values, or empty: a field above the
// bound, too many directives, or a format Boost's parser mishandles.
std::string Refusal(const Analysis& a, const char* format, std::size_t size) {
  if (a.oversized) {
    return Rejection(format, size,
                     "a width, precision or argument number exceeds " +
                         std::to_string(kMaxFormatField));
  }
  if (a.directives > kMaxDirectives) return TooManyDirectives(format, size);
  if (a.problem == Analysis::kMiscounted) {
    return Rejection(format, size,
                     "a %T directive whose fill character is '%' makes the formatter miscount "
                     "the directives that follow");
  }
  if (a.problem == Analysis::kFlagClash) {
    return Rejection(format, size,
                     "a directive with the flag '0' has both '-' and '_', which the formatter "
                     "cannot align");
  }
  return std::string();
}

// A stream manipulator that makes a failed write (an exhausted memory) throw
// out of the stream instead of leaving a short result behind.
std::ostream& ThrowOnFailure(std::ostream& stream) {
  stream.exceptions(std::ios_base::badbit);
  return stream;
}

}  // namespace

bool FillFormat(const char* format, const std::string* const* values, std::size_t count,
                std::string& out, std::string& error, std::size_t maxLength) {
  const std::size_t size = std::strlen(format);
  // Literal text and as many "%s" as there are values are joined directly:
  // Boost.Format renders those identically (no width, no precision, each value
  // as it is).
  const long plain = PlainDirectiveCount(format);
  if (plain == static_cast<long>(count)) {
    if (count > kMaxDirectives) {
      error = TooManyDirectives(format, size);
      return false;
    }
    error = LiteralRefusal(format, size, size - 2 * count);
    if (!error.empty()) return false;
    std::size_t length = size - 2 * count;
    for (std::size_t i = 0; i < count && length <= maxLength; ++i) {
      length += values[i]->size();
    }
    if (length > maxLength) {
      error = TooLong(format, size, maxLength);
      return false;
    }
    std::size_t index = 0;
    const char* literal = format;
    const char* p = format;
    for (; *p != '\0'; ++p) {
      if (*p != '%') continue;
      if (p != literal) out.append(literal, static_cast<std::size_t>(p - literal));
      out += *values[index++];
      literal = ++p + 1;
    }
    if (p != literal) out.append(literal, static_cast<std::size_t>(p - literal));
    return true;
  }

  const Analysis a = Analyse(format, size, values, count);
  error = Refusal(a, format, size);
  if (!error.empty()) return false;
  // Boost parses the whole format before it fills in a value, and fills in the
  // values before it counts them.
  if (a.problem == Analysis::kNone && !a.Mixed() && a.failsOnValue) {
    error = Rejection(format, size,
                      "a directive with internal padding, a width, the flag ' ' and precision 0 "
                      "makes the formatter fail on this value");
    return false;
  }
  error = BoostError(a, count);
  if (error.empty()) error = LiteralRefusal(format, size, a.literal);
  if (!error.empty()) return false;
  // The model counts up to just past kMaxRenderedLength; a larger bound is
  // checked on the text itself below.
  if (a.length > maxLength) {
    error = TooLong(format, size, maxLength);
    return false;
  }

  // The classic locale keeps digits and the rest of the syntax as modelled
  // above, whatever global locale the host program has set.
  boost::format formatter(format, std::locale::classic());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view value = std::string_view(*values[i]).substr(0, ValueCut(maxLength));
    formatter % boost::io::group(ThrowOnFailure, value);
  }
  const std::string text = formatter.str();
  if (text.size() > maxLength) {  // a larger bound, or the model above wrong
    error = TooLong(format, size, maxLength);
    return false;
  }
  out += text;
  return true;
}

}  // namespace detail

// The count of values FillFormat accepts for the format, decided by the same
// model, without values: their lengths only matter to the rendered length.
long FormatStringValues(const char* format, std::string& error) {
  using namespace detail;
  if (format == nullptr) format = "";
  const std::size_t size = std::strlen(format);
  const long plain = PlainDirectiveCount(format);
  if (plain >= 0) {
    error = static_cast<std::size_t>(plain) <= kMaxDirectives
                ? LiteralRefusal(format, size, size - 2 * static_cast<std::size_t>(plain))
                : TooManyDirectives(format, size);
    return error.empty() ? plain : -1;
  }
  const Analysis a = Analyse(format, size, nullptr, 0);
  error = Refusal(a, format, size);
  if (error.empty()) error = BoostError(a, a.Arguments());
  if (error.empty()) error = LiteralRefusal(format, size, a.literal);
  return error.empty() ? static_cast<long>(a.Arguments()) : -1;
}

}  // namespace OxInstallCommonUtils
