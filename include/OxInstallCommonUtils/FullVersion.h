#ifndef OXINSTALLCOMMONUTILS_FULLVERSION_H
#define OXINSTALLCOMMONUTILS_FULLVERSION_H

// Version records of the product: service pack, update pack and the full
// version that owns one of each, with their text forms and comparisons.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <fstream>  // the exported global stream `myfile`
#include <string>

class FullVersion;

/// Selects one field of a FullVersion. The values are fixed: callers pass them as numbers.
enum VersionFields {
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
enum FormatString {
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
enum CompareType {
  CT_SP_MAJOR_MINOR = 0,
  CT_SP_TRANSACTION = 1,
  CT_SP_REVISION = 2,
  CT_UP_NUMBER = 3,
};

/// A service pack: product version and build, major, minor (a letter or a small
/// number), transaction and revision ids, friendly name and timestamp.
class OXICU_API _SPVersion {
 public:
  int version;
  int build;
  int major;
  char minor;
  std::string friendlyName;
  int timestamp;
  int transactionId;
  int revisionId;

  _SPVersion();
  explicit _SPVersion(int major);
  _SPVersion(int major, int minor, int transactionId, int revisionId);
  _SPVersion(const std::string& spName, const char* friendlyName, int timestamp, int transactionId,
             int revisionId);
  _SPVersion(const char* spName, const char* friendlyName, int timestamp, int transactionId,
             int revisionId);
  _SPVersion(const _SPVersion& other);
  explicit _SPVersion(const UpdatePatches::SPVersion& message);
  explicit _SPVersion(const FullVersion& full);
  explicit _SPVersion(const OxInstallManager::PatchInformation* patchInformation);
  _SPVersion& operator=(const _SPVersion& other);

  /// True when major is 0 and no minor is stored.
  bool IsEmpty() const;

  /// Parses a service-pack name: SP16a, SP16a.1234, ServicePack:3B, 16a.
  void SetSPName(const char* name);
  /// Parses the dotted form 16.1 (major, minor number).
  void SetUsingDotNotation(const std::string& text);
  /// Parses the settings form SP16a_1234.
  void SetSPFromRegistry(const std::string& text);
  /// Takes major, minor, transaction id and friendly name from a patch-information message.
  void SetWithPatchInformationXML(const OxInstallManager::PatchInformation* patchInformation);

  int getMajorNum() const;
  int getMinorNum() const;
  /// The minor letter (a to z), or 0 when there is no minor.
  char getMinorAlpha() const;
  /// 1 to 26 for a letter in either case, otherwise the stored value itself.
  static int getMinorVersionNumber(char minor);

  std::string getMajorStr() const;
  std::string getMinorStr() const;
  std::string ToNumStr() const;
  std::string getSPFolderNameStr() const;
  std::string ToStr(bool prefixed) const;
  std::string formatStr(bool prefixed) const;
  std::string ToFullStr(bool prefixed) const;

  /// Three-way comparisons (-1, 0, 1) at growing depth.
  static int CompareSPVersionMajorMinor(const _SPVersion& a, const _SPVersion& b);
  static int CompareSPVersionWithTransactionId(const _SPVersion& a, const _SPVersion& b);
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
  int number;
  int transactionId;
  std::string friendlyName;

  _UPVersion();
  _UPVersion(int number, int transactionId, std::string friendlyName);
  _UPVersion(const _UPVersion& other);
  explicit _UPVersion(const UpdatePatches::UpdatePack& message);
  _UPVersion& operator=(const _UPVersion& other);
  ~_UPVersion();

  /// Parses the settings form 2_5678; false (record unchanged) without an
  /// underscore followed by at least one character.
  bool SetUPFromRegistry(const std::string& text);
};

/// The complete version: a service pack and the update pack on top of it. Owns
/// both parts and copies them deeply.
class OXICU_API FullVersion {
 public:
  _SPVersion* sp;
  _UPVersion* up;

  FullVersion();
  explicit FullVersion(const _SPVersion& sp);
  FullVersion(const _SPVersion& sp, const _UPVersion& up);
  FullVersion(const FullVersion& other);
  explicit FullVersion(const UpdatePatches::FullVersion& message);
  FullVersion& operator=(const FullVersion& other);
  ~FullVersion();

  int Get(VersionFields field) const;
  std::string GetStr(VersionFields field) const;
  void Set(VersionFields field, int value);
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
/// The record built from the message's Major, Minor and TransactionId (0 when absent).
OXICU_API _SPVersion PopulateSPVersionFromXML(const UpdatePatches::SPVersion* message);
}  // namespace OxInstallCommonUtils

/// Exported for callers that share it; the library never opens it.
OXICU_API extern std::ofstream myfile;

#endif  // OXINSTALLCOMMONUTILS_FULLVERSION_H
