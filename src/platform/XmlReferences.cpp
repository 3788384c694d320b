// Character and entity references, and raw characters: why a bad one is
// refused, in words that name it.

#include "XmlReferences.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace rk_detail {
namespace {

// Longest part of a value quoted in a message.
constexpr std::size_t kExcerpt = 40;
// This is the first value past the last Unicode code point. It is used both as an upper bound and
// as the saturation value for reference digits.
constexpr std::uint32_t kBeyondUnicode = 0x110000;
constexpr char kAllowedControls[] = "only tab, line feed and carriage return are allowed";

// This always returns true, so callers can report a fault and return in one statement.
bool Fail(TextFault& fault, RkDecodeStatus code, const char* at, std::string message) {
  fault.code = code;
  fault.at = at;
  fault.message = std::move(message);
  return true;
}

// The reference starting at `amp`, quoted: up to its ';' when one comes soon.
std::string Quoted(const char* amp, const char* end) {
  const char* stop = amp;
  while (stop < end && *stop != ';' && static_cast<std::size_t>(stop - amp) < kExcerpt) ++stop;
  const bool semicolon = stop < end && *stop == ';';
  return "'" + Excerpt(amp, static_cast<std::size_t>(stop - amp) + (semicolon ? 1 : 0)) + "'";
}

std::string CodePoint(std::uint32_t c) {
  char text[16];
  // There are at least four hex digits, so 0x1F is shown as "U+001F" and 0x1F600 as "U+1F600".
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string Bytes(const char* at, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char byte[4];
    // Bytes are written as uppercase hex pairs separated by spaces, for example "C3 28".
    std::snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", static_cast<unsigned char>(at[i]));
    text += byte;
  }
  return text;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAllowedControl(std::uint32_t c) { return c == '\t' || c == '\n' || c == '\r'; }

// A character reference "&#...;" at `amp`.
bool CharacterReferenceFault(const char* amp, const char* end, TextFault& fault) {
  // Only a lowercase 'x' marks hex. "&#X41;" reads as decimal, finds no digit at 'X', and is
  // reported as malformed.
  const bool hex = amp + 2 < end && amp[2] == 'x';
  const char* p = amp + (hex ? 3 : 2);
  const char* digits = p;
  std::uint32_t value = 0;
  for (int digit; p < end && (digit = DigitValue(*p, hex)) >= 0; ++p) {
    // Saturates above the last character, so that no digit count overflows.
    value = value >= kBeyondUnicode ? kBeyondUnicode : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  const std::string quoted = Quoted(amp, end);
  // A reference that reaches the end of the text without ';' is malformed, even if its digits are
  // fine.
  if (p == digits || p == end || *p != ';') {
    return Fail(fault, RkDecodeStatus::BadReference, amp,
                "malformed character reference " + quoted +
                    "; write '&#' and decimal digits, or '&#x' and hex digits, then ';'");
  }
  // The checks run in a fixed order, so each value gets one specific reason: zero, disallowed
  // control, surrogate, noncharacter, then out of range.
  if (value == 0) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " names U+0000, which no XML text may hold");
  }
  if (value < 0x20 && !IsAllowedControl(value)) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " names " + CodePoint(value) +
                    ", a control character that XML 1.0 does not allow; " + kAllowedControls);
  }
  if (value >= 0xD800 && value <= 0xDFFF) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " names " + CodePoint(value) +
                    ", a surrogate code point, not a character");
  }
  if (value == 0xFFFE || value == 0xFFFF) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " names " + CodePoint(value) +
                    ", which XML excludes as a noncharacter");
  }
  if (value >= kBeyondUnicode) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " lies beyond U+10FFFF, the last Unicode character");
  }
  return false;
}

constexpr const char* kEntities[] = {"amp", "lt", "gt", "quot", "apos"};

// The characters that end an entity name are ';', '&', '<', quotes and whitespace.
bool IsNameEnd(char c) { return std::strchr(";&<\"' \t\n\r", c) != nullptr; }

// An entity reference "&name;" at `amp`: one of the five XML predefines.
bool EntityReferenceFault(const char* amp, const char* end, TextFault& fault) {
  const char* name = amp + 1;
  const char* stop = name;
  while (stop < end && *stop != '\0' && !IsNameEnd(*stop)) ++stop;
  const auto length = static_cast<std::size_t>(stop - name);
  // For example, "& b" and "&;" both end up here, as does "&amp" at the end of the text without
  // its ';'.
  if (stop == end || *stop != ';' || length == 0) {
    return Fail(fault, RkDecodeStatus::BadReference, amp,
                "'&' starts no reference; write '&amp;' for an ampersand");
  }
  for (const char* entity : kEntities) {
    // Names are case-sensitive, so "&AMP;" counts as undefined.
    if (std::strlen(entity) == length && std::memcmp(entity, name, length) == 0) return false;
  }
  return Fail(fault, RkDecodeStatus::UndefinedEntity, amp,
              "undefined entity " + Quoted(amp, end) +
                  "; XML predefines only &amp; &lt; &gt; &quot; &apos;");
}

}  // namespace

std::string Excerpt(const char* text, std::size_t length) {
  // At most kExcerpt bytes are kept, followed by "..." when text was cut. This can split a
  // multi-byte UTF-8 character.
  if (length <= kExcerpt) return std::string(text, length);
  return std::string(text, kExcerpt) + "...";
}

// Only the first fault in [begin, end) is reported, and fault is left untouched when there is
// none. '<' counts only in attribute values.
bool FindReferenceFault(const char* begin, const char* end, bool attribute, TextFault& fault) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == '<' && attribute) {
      return Fail(fault, RkDecodeStatus::LessThanInAttribute, p, "'<' in an attribute value; write '&lt;'");
    }
    if (*p != '&') continue;
    // "&#" goes to the character-reference check, and any other '&' to the entity check.
    if (p + 1 < end && p[1] == '#' ? CharacterReferenceFault(p, end, fault)
                                   : EntityReferenceFault(p, end, fault)) {
      return true;
    }
  }
  return false;
}

// Only the single character starting at `at` is checked. The caller steps through the text and
// calls this at each character boundary.
bool FindCharacterFault(const char* at, const char* end, TextFault& fault) {
  if (at >= end) return false;
  const auto lead = static_cast<unsigned char>(*at);
  if (lead < 0x80) {
    if (lead == 0) {
      return Fail(fault, RkDecodeStatus::InvalidCharacter, at,
                  "a zero byte (U+0000), which no XML text may hold");
    }
    if (lead < 0x20 && !IsAllowedControl(lead)) {
      return Fail(fault, RkDecodeStatus::InvalidCharacter, at,
                  "control character " + CodePoint(lead) + " (byte " + Bytes(at, 1) +
                      "), which XML 1.0 does not allow; " + kAllowedControls);
    }
    return false;
  }
  // The length of the sequence the lead byte starts, and the range its second
  // byte must lie in (which excludes overlong forms, surrogates and anything
  // beyond U+10FFFF).
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF keep length 0. These are continuation bytes, leads
  // that can only start overlong forms, and leads beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // For example, E0 80 80 would be an overlong encoding of U+0000, so after E0 the second byte
    // must be A0 to BF.
    if (lead == 0xE0) low = 0xA0;
    // After ED, a second byte of A0 to BF would encode U+D800 to U+DFFF, so the range stops at 9F.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // After F4, a second byte of 90 or more would encode U+110000 or higher, so the range stops at
    // 8F.
    if (lead == 0xF4) high = 0x8F;
  }
  const std::string notUtf8 = "; the text is read as UTF-8, whatever its XML declaration names";
  if (length == 0) {
    return Fail(fault, RkDecodeStatus::Malformed, at,
                "byte " + Bytes(at, 1) + " starts no UTF-8 character" + notUtf8);
  }
  const auto available = static_cast<std::size_t>(end - at);
  std::size_t good = 1;
  // This counts how many bytes, the lead included, fit the required ranges, stopping at the text's
  // end.
  while (good < length && good < available) {
    const auto byte = static_cast<unsigned char>(at[good]);
    if (byte < (good == 1 ? low : 0x80) || byte > (good == 1 ? high : 0xBF)) break;
    ++good;
  }
  if (good < length) {
    // Well-formed but for the range of its second byte: say what it encodes.
    bool shaped = length <= available;
    for (std::size_t i = 1; shaped && i < length; ++i) shaped = (static_cast<unsigned char>(at[i]) & 0xC0) == 0x80;
    if (shaped && lead == 0xED) {
      // For example, ED A0 80 has the right shape but a second byte above 9F, and decodes here to
      // 0xD800.
      const std::uint32_t c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(at[1]) & 0x3Fu) << 6) |
                              (static_cast<unsigned char>(at[2]) & 0x3Fu);
      return Fail(fault, RkDecodeStatus::Malformed, at,
                  "bytes " + Bytes(at, length) + " encode " + CodePoint(c) +
                      ", a surrogate code point, not a character" + notUtf8);
    }
    if (shaped && lead >= 0xF4) {
      return Fail(fault, RkDecodeStatus::Malformed, at,
                  "bytes " + Bytes(at, length) + " encode a code point beyond U+10FFFF" + notUtf8);
    }
    // A good prefix cut off by the end of the text gets its own message. Any other bad byte falls
    // through to the generic one.
    if (good == available) {
      return Fail(fault, RkDecodeStatus::Malformed, at,
                  "the text ends inside the UTF-8 character that byte " + Bytes(at, 1) + " starts");
    }
    return Fail(fault, RkDecodeStatus::Malformed, at,
                "byte " + Bytes(at, 1) + " starts no UTF-8 character" + notUtf8);
  }
  // EF BF BE and EF BF BF encode U+FFFE and U+FFFF. These are valid UTF-8 but are still refused as
  // XML characters.
  if (length == 3 && lead == 0xEF && static_cast<unsigned char>(at[1]) == 0xBF &&
      static_cast<unsigned char>(at[2]) >= 0xBE) {
    const std::uint32_t c = 0xFFFEu + (static_cast<unsigned char>(at[2]) - 0xBEu);
    return Fail(fault, RkDecodeStatus::InvalidCharacter, at,
                "character " + CodePoint(c) + ", which XML excludes as a noncharacter");
  }
  return false;
}

}  // namespace rk_detail
