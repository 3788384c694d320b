#ifndef OXINSTALLCOMMONUTILS_FULLVERSION_H
#define OXINSTALLCOMMONUTILS_FULLVERSION_H

// Version records of the product: service pack, update pack and the full
// version that owns one of each, with their text forms and comparisons.
//
// Text is never an error here. Wherever a parser reads a number it follows
// atoi: leading white space skipped, an optional sign, decimal digits up to the
// first non-digit, 0 when there is none. A number beyond the int range is
// clamped to -2147483648 or 2147483647 (atoi leaves that undefined). A minor
// given as a number keeps its low 8 bits. No operation throws on any text.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <fstream>  // the exported global stream `myfile`
#include <string>

class FullVersion;

/// Selects one field of a FullVersion. The values are fixed: callers pass them as
/// numbers. The int base keeps any number a caller passes a valid value.
enum VersionFields : int {
  VF_VERSION = 0,
  VF_BUILD = 1,
  VF_SPMAJOR = 2,
  VF_SPMINOR = 3,
  VF_SPMINOR_ALPHA = 4,
  VF_TRANSACTIONID = 5,
  VF_REVISIONID = 6,
  VF_SP_FRIENDLYNAME = 7,
  VF_CUNUMBER = 8,
  VF_UP_TRANSACTIONID = 9,
  VF_UP_FRIENDLYNAME = 10,
};

/// Named text forms of a FullVersion. The values are fixed.
enum FormatString : int {
  FS_SP_DOTTED = 0,
  FS_SP_SHORT = 1,
  FS_SP_SHORT_PREFIXED = 2,
  FS_SP_FULL = 3,
  FS_SP_FULL_PREFIXED = 4,
  FS_SP_FULL_UP = 5,
  FS_SP_FULL_PREFIXED_UP = 6,
  FS_UP_REGISTRY = 7,
  FS_SP_REGISTRY = 8,
  FS_FULL = 9,
  FS_VERSION_SP = 10,
};

/// Depth of a FullVersion comparison. The values are fixed.
enum CompareType : int {
  CT_SP_MAJOR_MINOR = 0,
  CT_SP_TRANSACTION = 1,
  CT_SP_REVISION = 2,
  CT_UP_NUMBER = 3,
};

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

/// An update pack: number (the CUNUMBER key), transaction id and friendly name.
class OXICU_API _UPVersion {
 public:
  int number;                ///< update-pack number (key CUNUMBER)
  int transactionId;         ///< transaction id of the update-pack build
  std::string friendlyName;  ///< display name, carried along

  /// Every number 0, friendly name empty.
  _UPVersion();
  _UPVersion(int number, int transactionId, std::string friendlyName);
  _UPVersion(const _UPVersion& other);
  /// From Number, TransactionId (low 32 bits) and FriendlyName; absent fields read as 0 or empty.
  explicit _UPVersion(const UpdatePatches::UpdatePack& message);
  _UPVersion& operator=(const _UPVersion& other);
  ~_UPVersion();

  /// Parses the settings form 2_5678 (number, first underscore, transaction id);
  /// false (record unchanged) without an underscore followed by at least one
  /// character. The friendly name is kept.
  bool SetUPFromRegistry(const std::string& text);
};

/// The complete version: a service pack and the update pack on top of it. Owns
/// both parts and copies them deeply.
class OXICU_API FullVersion {
 public:
  _SPVersion* sp;  ///< owned, never null
  _UPVersion* up;  ///< owned, never null

  /// Every number 0, names empty.
  FullVersion();
  /// A copy of `sp` with a default update pack.
  explicit FullVersion(const _SPVersion& sp);
  FullVersion(const _SPVersion& sp, const _UPVersion& up);
  FullVersion(const FullVersion& other);
  /// From the children spVersion and cumulativeUpdatePackVersion when set.
  explicit FullVersion(const UpdatePatches::FullVersion& message);
  /// Replaces both parts by copies of `other`'s; safe for self-assignment.
  FullVersion& operator=(const FullVersion& other);
  ~FullVersion();

  /// The integer value of `field`; 0 for a string field or an unknown value.
  int Get(VersionFields field) const;
  /// The text of `field`: decimal, the minor letter, or a name; "0" for an unknown value.
  std::string GetStr(VersionFields field) const;
  /// Writes an integer field (the minor keeps the low 8 bits); string fields,
  /// VF_SPMINOR_ALPHA and unknown values are left alone.
  void Set(VersionFields field, int value);
  /// Writes a friendly name as given, or any integer field from the number read
  /// from `text` (atoi rules, clamped to the int range).
  void SetStr(VersionFields field, std::string text);

  /// The text form `format`; empty for a value outside the enumeration.
  std::string formatted_str(FormatString format) const;
  /// Parses `text` in the form `format` (dotted, update-pack or service-pack
  /// settings form); other forms change nothing.
  void set_formatted_str(FormatString format, std::string text);

  /// Three-way comparison at the depth `type`; 0 for an unknown type.
  static int Compare(const CompareType& type, const FullVersion& a, const FullVersion& b);
};

namespace OxInstallCommonUtils {
/// The record built from the message's Major, Minor and TransactionId (0 when
/// absent), every other member at its default. A null pointer gives the default record.
OXICU_API _SPVersion PopulateSPVersionFromXML(const UpdatePatches::SPVersion* message);
}  // namespace OxInstallCommonUtils

/// Exported for callers that share it; the library never opens or writes it.
OXICU_API extern std::ofstream myfile;

#endif  // OXINSTALLCOMMONUTILS_FULLVERSION_H
