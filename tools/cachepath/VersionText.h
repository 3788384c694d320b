#ifndef CACHEPATH_VERSIONTEXT_H
#define CACHEPATH_VERSIONTEXT_H

// Reading a version typed on the command line. The library's own parsers read
// anything and leave 0 where no number is found; a command needs to tell a
// version from a typing mistake, so the text is checked against the written
// forms first and only then handed to those parsers.

#include <OxInstallCommonUtils/FullVersion.h>

#include <string>

namespace cachepath {

/// The written form a version text was recognised as.
enum class VersionTextForm {
  kSettings,         ///< SP16a_1234 or 16a_1234, optionally followed by :UP2_5678
  kDotted,           ///< 16.1: major and minor number (0 to 26)
  kServicePackName,  ///< SP16a, SP16a.1234, ServicePack:3B, 16a, 16
  kFull,             ///< V11B80SP16a_1234 or V11B80SP16a_1234:UP2_5678 (tag required)
};

/// Examples of every form, for help texts and messages: "SP16a_1234, 16a_1234,
/// 16.1, ... or V11B80SP16a_1234:UP2_5678".
extern const char* const kVersionTextExamples;

/// A short name of `form` for messages, such as "dotted form".
const char* VersionTextFormName(VersionTextForm form);

/// Reads `text` (surrounding blanks ignored) into `out`, which starts from a
/// default FullVersion, so fields the text does not carry are 0. Numbers are
/// unsigned decimal up to 2147483647; a service-pack tag is "SP" or
/// "ServicePack:" (letter case counts); a minor is one letter a-z or A-Z. On
/// success returns true and, when `form` is not null, stores the form found.
/// Otherwise returns false, leaves `out` and `form` unchanged and puts a
/// one-line reason in `error`, for example "'abc' is not a version; expected a
/// form such as " and the examples. Never throws for any text.
bool ParseVersionText(const std::string& text, FullVersion& out, std::string& error,
                      VersionTextForm* form = nullptr);

}  // namespace cachepath

#endif  // CACHEPATH_VERSIONTEXT_H
