#ifndef OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H
#define OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H

// Why a character, a reference or a '<' in a value or text is refused, in
// words that name it and say what would be valid. Internal: not installed.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstddef>
#include <string>

namespace rk_detail {

/// What is wrong in a value or text, and the byte where it starts.
struct TextFault {
  RkDecodeStatus code = RkDecodeStatus::Ok;
  const char* at = nullptr;
  std::string message;
};

/// The first fault of the value or text from `begin` to `end`: an '&' that
/// starts no well-formed reference to an XML character or to one of the five
/// predefined entities, or (when `attribute`) a raw '<'. False when there is
/// none.
bool FindReferenceFault(const char* begin, const char* end, bool attribute, TextFault& fault);

/// The fault of the bytes at `at` (before `end`) when they are no UTF-8
/// character, or a character that XML does not allow (a control character
/// other than tab, line feed and carriage return, U+FFFE, U+FFFF). False when
/// they are a character XML allows.
bool FindCharacterFault(const char* at, const char* end, TextFault& fault);

/// `text` cut to a length fit for a message, with "..." when it was cut.
std::string Excerpt(const char* text, std::size_t length);

}  // namespace rk_detail

#endif  // OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H
