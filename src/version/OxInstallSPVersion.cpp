// The service-pack version: minor mapping, parsers of its text forms, the
// string forms and the comparisons.

#include <OxInstallCommonUtils/SPVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "VersionNumber.h"

#include <cstdint>
#include <string>
#include <string_view>

// The number helpers the version records share.
using namespace OxInstallCommonUtils::version_detail;

namespace {

// A minor letter is ASCII only: the result must not depend on the locale the
// host process happens to set.
bool IsMinorLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Either tag may sit anywhere in the name; the short tag is searched first.
constexpr std::string_view kShortTag = "SP";
constexpr std::string_view kLongTag = "ServicePack:";

}  // namespace

_SPVersion::_SPVersion() : _SPVersion(0) {}

_SPVersion::_SPVersion(int majorNumber)
    // Braces, not parentheses: glibc's <sys/sysmacros.h> defines major() and
    // minor() as function-like macros.
    : version{0},
      build{0},
      major{majorNumber},
      minor{0},
      timestamp{0},
      transactionId{0},
      revisionId{0} {}

// The minor is stored as its raw low byte: 2 stores byte 2, which getMinorNum reads as 2 and
// getMinorAlpha as 'b'.
_SPVersion::_SPVersion(int majorNumber, int minorNumber, int transaction, int revision)
    : _SPVersion(majorNumber) {
  minor = LowByte(minorNumber);
  transactionId = transaction;
  revisionId = revision;
}

_SPVersion::_SPVersion(const std::string& spName, const char* name, int time, int transaction,
                       int revision)
    : _SPVersion(spName.c_str(), name, time, transaction, revision) {}

// Transaction and revision are assigned after SetSPName, so they override any transaction id the
// name carried: "SP12b.345" with transaction 7 keeps 7.
_SPVersion::_SPVersion(const char* spName, const char* name, int time, int transaction,
                       int revision)
    : _SPVersion(0) {
  SetSPName(spName);
  // A null friendly name would be undefined for std::string; read it as empty.
  friendlyName = name ? name : "";
  timestamp = time;
  transactionId = transaction;
  revisionId = revision;
}

_SPVersion::_SPVersion(const _SPVersion& other) = default;

// Starts from all zeros; each field changes only when the message marks it set.
_SPVersion::_SPVersion(const UpdatePatches::SPVersion& message) : _SPVersion(0) {
  using Msg = UpdatePatches::SPVersion;
  // A set version wins over the release id; with only a release id, 17 gives version 12.
  if (message.isSet(Msg::kVersion)) {
    version = LowWord(message.getint64(Msg::kVersion));
  } else if (message.isSet(Msg::kReleaseId)) {
    // Release ids run 5 ahead of product versions. Subtract in 32-bit unsigned
    // arithmetic so that no input can overflow.
    version = static_cast<int>(
        static_cast<std::uint32_t>(LowWord(message.getint64(Msg::kReleaseId))) - 5u);
  }
  if (message.isSet(Msg::kBuild)) build = LowWord(message.getint64(Msg::kBuild));
  if (message.isSet(Msg::kMajor)) major = LowWord(message.getint64(Msg::kMajor));
  if (message.isSet(Msg::kMinor)) minor = LowByte(message.getint64(Msg::kMinor));
  if (message.isSet(Msg::kTransactionId)) {
    transactionId = LowWord(message.getint64(Msg::kTransactionId));
  }
  if (message.isSet(Msg::kRevisionId)) revisionId = LowWord(message.getint64(Msg::kRevisionId));
  if (message.isSet(Msg::kFriendlyName)) friendlyName = message.getstring(Msg::kFriendlyName);
  if (message.isSet(Msg::kTimestamp)) timestamp = LowWord(message.getint64(Msg::kTimestamp));
}

// A null pointer or one without a service-pack version leaves every field zero.
_SPVersion::_SPVersion(const OxInstallManager::PatchInformation* patchInformation)
    : _SPVersion(0) {
  SetWithPatchInformationXML(patchInformation);
}

_SPVersion& _SPVersion::operator=(const _SPVersion& other) = default;

// Only major and minor count: transaction id, version and build do not.
bool _SPVersion::IsEmpty() const { return major == 0 && minor == 0; }

// Resets major and minor first, so a null or empty name leaves both 0 and the transaction id as it
// was. For "SP12b.345": tagEnd is 2, major is ReadInt("12b.345") = 12, the dot at 5 sets
// transaction id 345, and text[4] 'b' becomes the minor.
void _SPVersion::SetSPName(const char* name) {
  major = 0;
  minor = 0;
  if (name == nullptr || *name == '\0') return;
  const std::string_view text(name);

  std::size_t tagEnd = std::string_view::npos;
  if (const std::size_t at = text.find(kShortTag); at != std::string_view::npos) {
    tagEnd = at + kShortTag.size();
  } else if (const std::size_t at = text.find(kLongTag); at != std::string_view::npos) {
    tagEnd = at + kLongTag.size();
  }
  const bool tagged = tagEnd != std::string_view::npos;
  major = ReadInt(tagged ? text.substr(tagEnd) : text);

  // Only a tagged name carries a transaction id: in a bare 12.5 the dot is no separator.
  std::size_t end = text.size();
  if (tagged) {
    if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
      transactionId = ReadInt(text.substr(dot + 1));
      end = dot;
    }
  }
  // The minor letter must follow the tag: the P of a bare "SP" is part of the
  // tag, not a minor.
  const std::size_t first = tagged ? tagEnd : 0;
  // The minor is the character just before the dot or the end, stored as the letter itself in its
  // own case.
  if (end > first && IsMinorLetter(text[end - 1])) minor = text[end - 1];
}

// Each half is read only when non-empty, so "12" changes just the major and ".3" just the minor;
// "12.3" stores minor as raw byte 3, minor number 3, letter 'c'.
void _SPVersion::SetUsingDotNotation(const std::string& text) {
  const std::string_view all(text);
  const std::size_t dot = all.find('.');
  const std::string_view before = all.substr(0, dot);
  const std::string_view after =
      dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
  if (!before.empty()) major = ReadInt(before);
  if (!after.empty()) minor = LowByte(ReadInt(after));
}

// "SP12b_345" gives major 12, minor 'b' and transaction id 345. The transaction id is assigned
// last, overriding any SetSPName read from a dot, and is 0 when there is no underscore.
void _SPVersion::SetSPFromRegistry(const std::string& text) {
  const std::size_t underscore = text.find('_');
  const std::string name = text.substr(0, underscore);
  SetSPName(name.c_str());
  transactionId = underscore == std::string::npos
                      ? 0
                      : ReadInt(std::string_view(text).substr(underscore + 1));
}

// Once the dotted text is read, transaction id and friendly name are reset to 0 and empty when
// absent, not kept.
void _SPVersion::SetWithPatchInformationXML(
    const OxInstallManager::PatchInformation* patchInformation) {
  using Msg = OxInstallManager::PatchInformation;
  if (patchInformation == nullptr || !patchInformation->isSet(Msg::kspVersion)) return;
  SetUsingDotNotation(patchInformation->getstring(Msg::kspVersion));
  transactionId = patchInformation->isSet(Msg::ktransactionID)
                      ? LowWord(patchInformation->getint64(Msg::ktransactionID))
                      : 0;
  friendlyName = patchInformation->isSet(Msg::kfriendlyName)
                     ? patchInformation->getstring(Msg::kfriendlyName)
                     : std::string();
}

int _SPVersion::getMajorNum() const { return major; }

int _SPVersion::getMinorNum() const { return getMinorVersionNumber(minor); }

// Always lower case: stored 'B', 'b' and raw byte 2 all give 96 + 2 = 'b'. Minor number 0 gives
// the zero character, which the string forms treat as no letter.
char _SPVersion::getMinorAlpha() const {
  const int number = getMinorNum();
  return number == 0 ? '\0' : LowByte(96 + number);
}

// Letters map case-insensitively to 1 through 26 ('c' and 'C' give 3); any other byte is read as a
// signed number, so raw byte 3 gives 3.
int _SPVersion::getMinorVersionNumber(char value) {
  if (value >= 'A' && value <= 'Z') return value - 'A' + 1;
  if (value >= 'a' && value <= 'z') return value - 'a' + 1;
  return static_cast<signed char>(value);
}

// The string forms are written straight into one string: filling a positional
// template would first build a string for every argument.

std::string _SPVersion::getMajorStr() const { return Decimal(major); }

std::string _SPVersion::getMinorStr() const {
  const char letter = getMinorAlpha();
  return letter != '\0' ? std::string(1, letter) : std::string();
}

// Uses the minor number: major 12 with minor 'b' gives "12.2", the form SetUsingDotNotation reads
// back.
std::string _SPVersion::ToNumStr() const {
  std::string text = Decimal(major);
  text += '.';
  AppendDecimal(text, getMinorNum());
  return text;
}

// Leaves out the minor: major 12, transaction 345, revision 2 give "SP12_345_R2".
std::string _SPVersion::getSPFolderNameStr() const {
  std::string text = "SP";
  AppendDecimal(text, major);
  text += '_';
  AppendDecimal(text, transactionId);
  text += "_R";
  AppendDecimal(text, revisionId);
  return text;
}

std::string _SPVersion::ToStr(bool prefixed) const { return formatStr(prefixed); }

// Major 12 with minor 2 gives "12b", or "SP12b" when prefixed; minor 0 adds no letter.
std::string _SPVersion::formatStr(bool prefixed) const {
  std::string text = prefixed ? "SP" : "";
  AppendDecimal(text, major);
  if (const char letter = getMinorAlpha(); letter != '\0') text += letter;
  return text;
}

// Gives "12b_345", the form SetSPFromRegistry reads.
std::string _SPVersion::ToFullStr(bool prefixed) const {
  std::string text = ToStr(prefixed);
  text += '_';
  AppendDecimal(text, transactionId);
  return text;
}

// Compares minor numbers, so 'B', 'b' and raw byte 2 order as equal.
int _SPVersion::CompareSPVersionMajorMinor(const _SPVersion& a, const _SPVersion& b) {
  if (const int byMajor = CompareInts(a.major, b.major)) return byMajor;
  return CompareInts(a.getMinorNum(), b.getMinorNum());
}

int _SPVersion::CompareSPVersionWithTransactionId(const _SPVersion& a, const _SPVersion& b) {
  if (const int byMinor = CompareSPVersionMajorMinor(a, b)) return byMinor;
  return CompareInts(a.transactionId, b.transactionId);
}

// Orders by version, build, major, minor, then transaction id; revision, timestamp and names never
// count.
int _SPVersion::CompareSPVersion(const _SPVersion& a, const _SPVersion& b) {
  if (const int byVersion = CompareInts(a.version, b.version)) return byVersion;
  if (const int byBuild = CompareInts(a.build, b.build)) return byBuild;
  return CompareSPVersionWithTransactionId(a, b);
}

// Only major and minor decide, so == and != ignore transaction id: SP12b_1 and SP12b_2 compare
// equal.
bool _SPVersion::operator<(const _SPVersion& other) const {
  return CompareSPVersionMajorMinor(*this, other) == -1;
}

bool _SPVersion::operator>(const _SPVersion& other) const {
  return !(*this < other) && other < *this;
}

bool _SPVersion::operator==(const _SPVersion& other) const {
  return !(*this < other) && !(other < *this);
}

bool _SPVersion::operator!=(const _SPVersion& other) const { return !(*this == other); }

namespace OxInstallCommonUtils {

// Only major, minor and transaction id come from the message; revision is fixed at 0 and version
// and build stay 0.
_SPVersion PopulateSPVersionFromXML(const UpdatePatches::SPVersion* message) {
  using Msg = UpdatePatches::SPVersion;
  if (message == nullptr) return _SPVersion();
  // Absent fields read as 0.
  return _SPVersion(LowWord(message->getint64(Msg::kMajor)),
                    LowWord(message->getint64(Msg::kMinor)),
                    LowWord(message->getint64(Msg::kTransactionId)), 0);
}

}  // namespace OxInstallCommonUtils
