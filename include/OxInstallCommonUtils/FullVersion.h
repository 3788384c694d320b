#ifndef OXINSTALLCOMMONUTILS_FULLVERSION_H
#define OXINSTALLCOMMONUTILS_FULLVERSION_H

// Version records of the product: the full version, which owns a service pack
// and an update pack, the update pack, and the enumerations that select their
// fields, text forms and comparison depths. The service pack itself is in
// SPVersion.h, included here, so this header gives all three records.
//
// Text is never an error here. Wherever a parser reads a number it follows
// atoi: leading white space skipped, an optional sign, decimal digits up to the
// first non-digit, 0 when there is none. A number beyond the int range is
// clamped to -2147483648 or 2147483647 (atoi leaves that undefined). A minor
// given as a number keeps its low 8 bits. No operation throws on any text.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/SPVersion.h>

#include <iosfwd>  // declares std::ofstream for the exported global `myfile`
#include <string>

// Messages the records are built from; UpdatePatches.h defines them.
namespace UpdatePatches {
class UpdatePack;
class FullVersion;
}  // namespace UpdatePatches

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

/// Exported for callers that share it; the library never opens or writes it.
OXICU_API extern std::ofstream myfile;

#endif  // OXINSTALLCOMMONUTILS_FULLVERSION_H
