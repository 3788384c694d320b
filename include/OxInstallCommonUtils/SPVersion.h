#ifndef OXINSTALLCOMMONUTILS_SPVERSION_H
#define OXINSTALLCOMMONUTILS_SPVERSION_H

// The service-pack version record: its members, its parsers of the service-pack
// name, dotted and settings forms, its string forms and its comparisons.
// Parsers read numbers as atoi does (leading white space, an optional sign,
// digits up to the first non-digit, 0 when there is none), clamped to the int
// range; no operation throws on any text.

#include <OxInstallCommonUtils/Export.h>

#include <string>

class FullVersion;  // converted by a constructor defined with FullVersion

// Messages the record is built from; UpdatePatches.h defines them.
namespace UpdatePatches {
class SPVersion;
}  // namespace UpdatePatches
namespace OxInstallManager {
class PatchInformation;
}  // namespace OxInstallManager

/// A service pack: product version and build, major, minor (a letter or a small
/// number), transaction and revision ids, friendly name and timestamp.
class OXICU_API _SPVersion {
 public:
  int version;               ///< product version (key VERSION)
  int build;                 ///< product build (key BUILD)
  int major;                 ///< service-pack major (key SPMAJOR)
  char minor;                ///< a letter (either case) or a small number; 0 for none
  std::string friendlyName;  ///< display name, carried along
  int timestamp;             ///< carried and copied, read by nothing here
  int transactionId;         ///< transaction id of the service-pack build
  int revisionId;            ///< revision id of the service-pack build

  /// Every number 0, friendly name empty.
  _SPVersion();
  /// Only the major set.
  explicit _SPVersion(int major);
  /// Major, minor (low 8 bits, stored as a number), transaction and revision id.
  _SPVersion(int major, int minor, int transactionId, int revisionId);
  /// SetSPName(spName), then the friendly name (null reads as empty) and the ids;
  /// `transactionId` replaces any that the name carried.
  _SPVersion(const std::string& spName, const char* friendlyName, int timestamp, int transactionId,
             int revisionId);
  /// As above; a null `spName` leaves major and minor 0.
  _SPVersion(const char* spName, const char* friendlyName, int timestamp, int transactionId,
             int revisionId);
  _SPVersion(const _SPVersion& other);
  /// From the message's fields that are set; ReleaseId minus 5 stands in for a
  /// missing Version. Integers keep their low 32 bits, the minor its low 8 bits.
  explicit _SPVersion(const UpdatePatches::SPVersion& message);
  /// Version, build, major, minor number, transaction and revision id of `full`.
  explicit _SPVersion(const FullVersion& full);
  /// Defaults, then SetWithPatchInformationXML(patchInformation).
  explicit _SPVersion(const OxInstallManager::PatchInformation* patchInformation);
  _SPVersion& operator=(const _SPVersion& other);

  /// True when major is 0 and no minor is stored.
  bool IsEmpty() const;

  /// Parses a service-pack name: SP16a, SP16a.1234, ServicePack:3B, 16a. Major
  /// and minor are cleared first; a null or empty name leaves them 0 and the
  /// rest untouched. The minor is the name's last character when it is a
  /// letter A-Z or a-z after the tag; the transaction id is taken after a dot
  /// only when the name has a tag (SP or ServicePack:).
  void SetSPName(const char* name);
  /// Parses the dotted form 16.1 (major, minor number); an empty side keeps its field.
  void SetUsingDotNotation(const std::string& text);
  /// Parses the settings form SP16a_1234 or 16a_1234; without an underscore
  /// the transaction id becomes 0.
  void SetSPFromRegistry(const std::string& text);
  /// Takes major, minor, transaction id and friendly name from a patch-information
  /// message; a null pointer or a message without spVersion changes nothing.
  void SetWithPatchInformationXML(const OxInstallManager::PatchInformation* patchInformation);

  /// The major.
  int getMajorNum() const;
  /// The minor number (see getMinorVersionNumber).
  int getMinorNum() const;
  /// The minor letter (a to z), or 0 when there is no minor.
  char getMinorAlpha() const;
  /// 1 to 26 for a letter in either case, otherwise the stored value itself.
  static int getMinorVersionNumber(char minor);

  /// The major in decimal: 16.
  std::string getMajorStr() const;
  /// The minor letter, or the empty string: a.
  std::string getMinorStr() const;
  /// Major and minor number, dotted: 16.1 (16.0 without a minor).
  std::string ToNumStr() const;
  /// SP, major, transaction id and revision id: SP16_1234_R7 (no minor).
  std::string getSPFolderNameStr() const;
  /// Major and minor letter, with or without the prefix SP: SP16a, 16a, SP16.
  std::string ToStr(bool prefixed) const;
  /// Same text as ToStr.
  std::string formatStr(bool prefixed) const;
  /// ToStr, an underscore and the transaction id: SP16a_1234 (the settings form).
  std::string ToFullStr(bool prefixed) const;

  /// Three-way comparisons (-1, 0, 1) at growing depth; minors by their number.
  /// Major, then minor number.
  static int CompareSPVersionMajorMinor(const _SPVersion& a, const _SPVersion& b);
  /// Major, minor number, then transaction id.
  static int CompareSPVersionWithTransactionId(const _SPVersion& a, const _SPVersion& b);
  /// Version, build, then as CompareSPVersionWithTransactionId.
  static int CompareSPVersion(const _SPVersion& a, const _SPVersion& b);

  // Ordered by major and minor alone.
  bool operator<(const _SPVersion& other) const;
  bool operator>(const _SPVersion& other) const;
  bool operator==(const _SPVersion& other) const;
  bool operator!=(const _SPVersion& other) const;
};

namespace OxInstallCommonUtils {
/// The record built from the message's Major, Minor and TransactionId (0 when
/// absent), every other member at its default. A null pointer gives the default record.
OXICU_API _SPVersion PopulateSPVersionFromXML(const UpdatePatches::SPVersion* message);
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SPVERSION_H
