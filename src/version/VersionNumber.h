#ifndef OXINSTALLCOMMONUTILS_SRC_VERSION_VERSIONNUMBER_H
#define OXINSTALLCOMMONUTILS_SRC_VERSION_VERSIONNUMBER_H

// Number reading, writing and comparing shared by the version records.
// Internal: not installed.

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace OxInstallCommonUtils {
namespace version_detail {

/// Reads a number the way atoi does: leading white space (space, \t, \n, \v,
/// \f, \r) skipped, an optional sign, then decimal digits up to the first
/// non-digit; 0 when no digit follows. Unlike atoi, a value outside the int
/// range is clamped to INT_MIN or INT_MAX instead of being undefined, so
/// "99999999999" reads as 2147483647 and "-99999999999" as -2147483648.
/// The text need not be zero-terminated.
inline int ReadInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude in 64 bits and stop growing once it passes the
  // largest magnitude an int can take (that of INT_MIN).
  constexpr std::int64_t kLimit = -static_cast<std::int64_t>(INT_MIN);
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

/// The low 8 bits of `value`, as the minor is stored.
inline char LowByte(std::int64_t value) {
  return static_cast<char>(static_cast<unsigned char>(static_cast<std::uint64_t>(value) & 0xFFu));
}

/// The low 32 bits of a 64-bit message integer.
inline int LowWord(std::int64_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

/// The plain decimal text of `value`, as a stream writes an int: no leading
/// zeros, a minus sign when negative. std::to_string sizes the string once and
/// writes the digits in place; a detour through std::to_chars measured slower.
inline std::string Decimal(int value) { return std::to_string(value); }

/// Appends the decimal text of `value` (see Decimal) without a temporary string.
inline void AppendDecimal(std::string& out, int value) {
  char digits[12];  // "-2147483648"
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

/// Three-way comparison: -1 when a orders before b, 1 when after, 0 when equal.
inline int CompareInts(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace version_detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_VERSION_VERSIONNUMBER_H
