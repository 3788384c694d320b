// Character and entity references: each decoded and checked, with the reason a
// bad one is refused.

#include "XmlReferences.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace rk_detail {
namespace {

// Longest part of a value quoted in a message.
constexpr std::size_t kExcerpt = 40;
constexpr std::uint32_t kBeyondUnicode = 0x110000;

bool Fail(TextFault& fault, RkDecodeStatus code, const char* at, std::string message) {
  fault.code = code;
  fault.at = at;
  fault.message = std::move(message);
  return false;
}

// The reference starting at `amp`, quoted: up to its ';' when one comes soon.
std::string Quoted(const char* amp) {
  const char* end = amp;
  while (*end != '\0' && *end != ';' && static_cast<std::size_t>(end - amp) < kExcerpt) ++end;
  return "'" + Excerpt(amp, static_cast<std::size_t>(end - amp) + (*end == ';' ? 1 : 0)) + "'";
}

std::string CodePoint(std::uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t EncodeUtf8(std::uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// A character reference "&#...;" at `amp`: its UTF-8 bytes into `out` (4 bytes
// of room), their count into `size`, the character after it into `next`.
bool CharacterReference(const char* amp, char* out, std::size_t& size, const char*& next,
                        TextFault& fault) {
  const bool hex = amp[2] == 'x';
  const char* p = amp + (hex ? 3 : 2);
  const char* digits = p;
  std::uint32_t value = 0;
  for (int digit; (digit = DigitValue(*p, hex)) >= 0; ++p) {
    // Saturates above the last character, so that no digit count overflows.
    value = value >= kBeyondUnicode ? kBeyondUnicode : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (p == digits || *p != ';') {
    return Fail(fault, RkDecodeStatus::BadReference, amp,
                "malformed character reference " + Quoted(amp) +
                    "; write '&#' and decimal digits, or '&#x' and hex digits, then ';'");
  }
  const std::string quoted = Quoted(amp);
  if (value == 0) {
    return Fail(fault, RkDecodeStatus::InvalidCharacter, amp,
                "character reference " + quoted + " names U+0000, which no XML text may hold");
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
  size = EncodeUtf8(value, out);
  next = p + 1;
  return true;
}

struct Entity {
  const char* name;
  std::size_t length;
  char value;
};
constexpr Entity kEntities[] = {
    {"amp", 3, '&'}, {"lt", 2, '<'}, {"gt", 2, '>'}, {"quot", 4, '"'}, {"apos", 4, '\''}};

bool IsNameEnd(char c) {
  switch (c) {
    case '\0': case ';': case '&': case '<': case '"': case '\'': case ' ': case '\t': case '\n':
    case '\r': return true;
    default: return false;
  }
}

// An entity reference "&name;" at `amp`: one of the five XML predefines.
bool EntityReference(const char* amp, char& value, const char*& next, TextFault& fault) {
  const char* name = amp + 1;
  const char* end = name;
  while (!IsNameEnd(*end)) ++end;
  const auto length = static_cast<std::size_t>(end - name);
  if (*end != ';' || length == 0) {
    return Fail(fault, RkDecodeStatus::BadReference, amp,
                "'&' starts no reference; write '&amp;' for an ampersand");
  }
  for (const Entity& entity : kEntities) {
    if (entity.length == length && std::memcmp(entity.name, name, length) == 0) {
      value = entity.value;
      next = end + 1;
      return true;
    }
  }
  return Fail(fault, RkDecodeStatus::UndefinedEntity, amp,
              "undefined entity " + Quoted(amp) +
                  "; XML predefines only &amp; &lt; &gt; &quot; &apos;");
}

}  // namespace

std::string Excerpt(const char* text, std::size_t length) {
  if (length <= kExcerpt) return std::string(text, length);
  return std::string(text, kExcerpt) + "...";
}

bool DecodeReferences(const char* text, bool attribute, char* out, std::size_t& length,
                      TextFault& fault) {
  const char* stops = attribute ? "&<" : "&";
  char* to = out;
  const char* p = text;
  for (;;) {
    const std::size_t run = std::strcspn(p, stops);
    if (out) {
      std::memcpy(to, p, run);
      to += run;
    }
    p += run;
    if (*p == '\0') break;
    if (*p == '<') {
      return Fail(fault, RkDecodeStatus::LessThanInAttribute, p,
                  "'<' in an attribute value; write '&lt;'");
    }
    char bytes[4];
    std::size_t size = 1;
    const char* next = nullptr;
    if (p[1] == '#') {
      if (!CharacterReference(p, bytes, size, next, fault)) return false;
    } else if (!EntityReference(p, bytes[0], next, fault)) {
      return false;
    }
    if (out) {
      std::memcpy(to, bytes, size);
      to += size;
    }
    p = next;
  }
  length = out ? static_cast<std::size_t>(to - out) : 0;
  return true;
}

}  // namespace rk_detail
