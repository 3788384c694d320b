#ifndef OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H
#define OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H

// Character and entity references in attribute values and text: decoded by the
// codec itself, so that each one is checked and a refusal can say where it is.
// Internal: not installed.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstddef>
#include <string>

namespace rk_detail {

/// What is wrong in a value or text, and the character where it starts.
struct TextFault {
  RkDecodeStatus code = RkDecodeStatus::Ok;
  const char* at = nullptr;
  std::string message;
};

/// Decodes the references of the zero-terminated `text` into `out`, which has
/// room for as many bytes as `text` (the decoded text is never longer), and
/// stores its length in `length`; with `out` null it only checks. False, with
/// `fault` set, at the first '&' that starts no well-formed reference to an XML
/// character or one of the five predefined entities, or (when `attribute`) at
/// a raw '<'. Characters that are not references are copied as they are.
bool DecodeReferences(const char* text, bool attribute, char* out, std::size_t& length,
                      TextFault& fault);

/// `text` cut to a length fit for a message, with "..." when it was cut.
std::string Excerpt(const char* text, std::size_t length);

}  // namespace rk_detail

#endif  // OXINSTALLCOMMONUTILS_SRC_PLATFORM_XMLREFERENCES_H
