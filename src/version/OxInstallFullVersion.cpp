// The full version (service pack plus update pack), its field access, named
// text forms, comparison and conversion to a service pack, and the update-pack
// version.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "VersionNumber.h"

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

// The number helpers the version records share.
using namespace OxInstallCommonUtils::version_detail;

/// Exported for callers; constructed unopened at load time and never touched here.
std::ofstream myfile;

// Delegates to the three-argument constructor, so a default update pack has number 0, transaction
// id 0 and an empty friendly name.
_UPVersion::_UPVersion() : _UPVersion(0, 0, std::string()) {}

_UPVersion::_UPVersion(int upNumber, int transaction, std::string name)
    : number(upNumber), transactionId(transaction), friendlyName(std::move(name)) {}

_UPVersion::_UPVersion(const _UPVersion& other) = default;

// LowWord keeps the low 32 bits of each 64-bit message integer, so a value too large for an int is
// cut rather than clamped.
_UPVersion::_UPVersion(const UpdatePatches::UpdatePack& message)
    // Read without testing isSet: an absent field gives 0 or the empty string.
    : number(LowWord(message.getint64(UpdatePatches::UpdatePack::kNumber))),
      transactionId(LowWord(message.getint64(UpdatePatches::UpdatePack::kTransactionId))),
      friendlyName(message.getstring(UpdatePatches::UpdatePack::kFriendlyName)) {}

_UPVersion& _UPVersion::operator=(const _UPVersion& other) = default;

_UPVersion::~_UPVersion() = default;

// Splits at the first underscore: "7_88" sets number 7 and transaction id 88 and returns true.
// With no underscore, or one as the last character as in "7_", it returns false before touching
// either field. Each half goes through ReadInt, so "_88" gives number 0 and "7_12_3" gives
// transaction id 12.
bool _UPVersion::SetUPFromRegistry(const std::string& text) {
  const std::size_t underscore = text.find('_');
  if (underscore == std::string::npos || underscore + 1 >= text.size()) return false;
  const std::string_view all(text);
  number = ReadInt(all.substr(0, underscore));
  transactionId = ReadInt(all.substr(underscore + 1));
  return true;
}

namespace {

// Both parts are allocated before either is handed over, so a failed
// allocation leaks nothing and leaves the target as it was.
struct OwnedParts {
  std::unique_ptr<_SPVersion> sp;
  std::unique_ptr<_UPVersion> up;
};

// Copies through the copy constructors of both parts; if the second allocation throws, the first
// unique_ptr frees its copy on the way out.
OwnedParts CopyParts(const _SPVersion& sp, const _UPVersion& up) {
  OwnedParts parts;
  parts.sp = std::make_unique<_SPVersion>(sp);
  parts.up = std::make_unique<_UPVersion>(up);
  return parts;
}

// The update-pack settings form: number, underscore, transaction id.
void AppendUpdatePack(std::string& out, const FullVersion& full) {
  // For number 7 and transaction id 88 this appends "7_88".
  AppendDecimal(out, full.Get(VF_CUNUMBER));
  out += '_';
  AppendDecimal(out, full.Get(VF_UP_TRANSACTIONID));
}

// A service-pack settings form, then ":UP" and the update-pack settings form.
std::string WithUpdatePack(std::string text, const FullVersion& full) {
  text += ":UP";
  AppendUpdatePack(text, full);
  return text;
}

}  // namespace

FullVersion::FullVersion() : FullVersion(_SPVersion(0), _UPVersion(0, 0, std::string())) {}

FullVersion::FullVersion(const _SPVersion& spVersion)
    : FullVersion(spVersion, _UPVersion(0, 0, std::string())) {}

// sp and up are raw pointers owned by this object and freed by the destructor and operator=. They
// are set only after CopyParts holds both copies, and every constructor leaves both non-null,
// which Get, Set and the other members rely on without checks.
FullVersion::FullVersion(const _SPVersion& spVersion, const _UPVersion& upVersion)
    : sp(nullptr), up(nullptr) {
  OwnedParts parts = CopyParts(spVersion, upVersion);
  sp = parts.sp.release();
  up = parts.up.release();
}

FullVersion::FullVersion(const FullVersion& other) : FullVersion(*other.sp, *other.up) {}

// Starts from the all-zero default and replaces a part only when the message marks it set and
// yields a child, so an absent or null child leaves that part zero.
FullVersion::FullVersion(const UpdatePatches::FullVersion& message) : FullVersion() {
  using Msg = UpdatePatches::FullVersion;
  if (message.isSet(Msg::kspVersion)) {
    if (const UpdatePatches::SPVersion* child = message.getObjectAccessor(Msg::kspVersion)) {
      *sp = _SPVersion(*child);
    }
  }
  if (message.isSet(Msg::kcumulativeUpdatePackVersion)) {
    if (const UpdatePatches::UpdatePack* child =
            message.getObjectAccessor(Msg::kcumulativeUpdatePackVersion)) {
      *up = _UPVersion(*child);
    }
  }
}

// The new copies exist before the old parts are deleted, so a failed allocation leaves this object
// unchanged.
FullVersion& FullVersion::operator=(const FullVersion& other) {
  if (this == &other) return *this;
  OwnedParts parts = CopyParts(*other.sp, *other.up);
  delete sp;
  delete up;
  sp = parts.sp.release();
  up = parts.up.release();
  return *this;
}

FullVersion::~FullVersion() {
  delete sp;
  delete up;
}

// Numeric fields only. For a stored minor 'b', VF_SPMINOR gives 2 and VF_SPMINOR_ALPHA gives 98,
// the letter's code; minor number 0 gives 0 for both. Friendly names and unknown fields give 0.
int FullVersion::Get(VersionFields field) const {
  switch (field) {
    case VF_VERSION: return sp->version;
    case VF_BUILD: return sp->build;
    case VF_SPMAJOR: return sp->major;
    case VF_SPMINOR: return sp->getMinorNum();
    case VF_SPMINOR_ALPHA: return static_cast<signed char>(sp->getMinorAlpha());
    case VF_TRANSACTIONID: return sp->transactionId;
    case VF_REVISIONID: return sp->revisionId;
    case VF_CUNUMBER: return up->number;
    case VF_UP_TRANSACTIONID: return up->transactionId;
    case VF_SP_FRIENDLYNAME:
    case VF_UP_FRIENDLYNAME:
    default: return 0;
  }
}

// VF_SPMINOR gives the letter, not the number: minor 2 gives "b", minor 0 "". Numeric fields go
// through Get and Decimal, so VF_SPMINOR_ALPHA for 'b' gives "98"; unknown fields give "0".
std::string FullVersion::GetStr(VersionFields field) const {
  switch (field) {
    case VF_SPMINOR:
      // Signed test: a negative minor number has no letter.
      return sp->getMinorNum() > 0 ? std::string(1, sp->getMinorAlpha()) : std::string();
    case VF_SP_FRIENDLYNAME: return sp->friendlyName;
    case VF_UP_FRIENDLYNAME: return up->friendlyName;
    case VF_VERSION:
    case VF_BUILD:
    case VF_SPMAJOR:
    case VF_SPMINOR_ALPHA:
    case VF_TRANSACTIONID:
    case VF_REVISIONID:
    case VF_CUNUMBER:
    case VF_UP_TRANSACTIONID: return Decimal(Get(field));
    default: return "0";
  }
}

// VF_SPMINOR keeps only the low byte as a raw number: 2 and 258 both store byte 2, which reads
// back as minor 2, letter "b". Letter and name fields are not set here.
void FullVersion::Set(VersionFields field, int value) {
  switch (field) {
    case VF_VERSION: sp->version = value; break;
    case VF_BUILD: sp->build = value; break;
    case VF_SPMAJOR: sp->major = value; break;
    case VF_SPMINOR: sp->minor = LowByte(value); break;
    case VF_TRANSACTIONID: sp->transactionId = value; break;
    case VF_REVISIONID: sp->revisionId = value; break;
    case VF_CUNUMBER: up->number = value; break;
    case VF_UP_TRANSACTIONID: up->transactionId = value; break;
    case VF_SPMINOR_ALPHA:
    case VF_SP_FRIENDLYNAME:
    case VF_UP_FRIENDLYNAME:
    default: break;
  }
}

// Numeric fields are read with ReadInt and passed to Set, so "12abc" sets 12 and text with no
// leading digit sets 0.
void FullVersion::SetStr(VersionFields field, std::string text) {
  switch (field) {
    case VF_SP_FRIENDLYNAME: sp->friendlyName = std::move(text); break;
    case VF_UP_FRIENDLYNAME: up->friendlyName = std::move(text); break;
    case VF_VERSION:
    case VF_BUILD:
    case VF_SPMAJOR:
    case VF_SPMINOR:
    case VF_TRANSACTIONID:
    case VF_REVISIONID:
    case VF_CUNUMBER:
    case VF_UP_TRANSACTIONID: Set(field, ReadInt(text)); break;
    case VF_SPMINOR_ALPHA:
    default: break;
  }
}

// With version 10, build 5, service pack 12 minor 2 transaction 345 and update pack 7 transaction
// 88: FS_SP_DOTTED gives "12.2", FS_SP_FULL_UP "12b_345:UP7_88", FS_UP_REGISTRY "7_88",
// FS_VERSION_SP "10.12". An unknown format gives an empty string.
std::string FullVersion::formatted_str(FormatString format) const {
  std::string text;
  switch (format) {
    case FS_SP_DOTTED: return sp->ToNumStr();  // major, ".", minor number
    case FS_SP_SHORT: return sp->ToStr(false);
    case FS_SP_SHORT_PREFIXED: return sp->ToStr(true);
    case FS_SP_FULL: return sp->ToFullStr(false);
    case FS_SP_FULL_PREFIXED: return sp->ToFullStr(true);
    case FS_SP_FULL_UP: return WithUpdatePack(sp->ToFullStr(false), *this);
    case FS_SP_FULL_PREFIXED_UP: return WithUpdatePack(sp->ToFullStr(true), *this);
    case FS_UP_REGISTRY: AppendUpdatePack(text, *this); return text;
    case FS_SP_REGISTRY: return sp->ToFullStr(false);
    case FS_FULL:
      text += 'V';
      AppendDecimal(text, Get(VF_VERSION));
      text += 'B';
      AppendDecimal(text, Get(VF_BUILD));
      // Reuses the prefixed full form, so the example above gives "V10B5SP12b_345:UP7_88".
      text += formatted_str(FS_SP_FULL_PREFIXED_UP);
      return text;
    case FS_VERSION_SP:
      AppendDecimal(text, Get(VF_VERSION));
      text += '.';
      AppendDecimal(text, Get(VF_SPMAJOR));
      return text;
    default: return text;
  }
}

// Only the dotted form and the two registry forms are parsed; any other format leaves the version
// unchanged.
void FullVersion::set_formatted_str(FormatString format, std::string text) {
  switch (format) {
    case FS_SP_DOTTED: sp->SetUsingDotNotation(text); break;
    // A text the update-pack parser refuses leaves the update pack as it was.
    case FS_UP_REGISTRY: static_cast<void>(up->SetUPFromRegistry(text)); break;
    case FS_SP_REGISTRY: sp->SetSPFromRegistry(text); break;
    default: break;
  }
}

// Returns -1, 0 or 1. Every type starts with major then minor number; CT_SP_TRANSACTION adds the
// service-pack transaction id, and CT_SP_REVISION and CT_UP_NUMBER then add the revision id or
// update-pack number. Version and build are never compared here.
int FullVersion::Compare(const CompareType& type, const FullVersion& a, const FullVersion& b) {
  switch (type) {
    case CT_SP_MAJOR_MINOR: return _SPVersion::CompareSPVersionMajorMinor(*a.sp, *b.sp);
    case CT_SP_TRANSACTION: return _SPVersion::CompareSPVersionWithTransactionId(*a.sp, *b.sp);
    case CT_SP_REVISION:
      if (const int bySp = _SPVersion::CompareSPVersionWithTransactionId(*a.sp, *b.sp)) return bySp;
      return CompareInts(a.sp->revisionId, b.sp->revisionId);
    case CT_UP_NUMBER:
      if (const int bySp = _SPVersion::CompareSPVersionWithTransactionId(*a.sp, *b.sp)) return bySp;
      return CompareInts(a.up->number, b.up->number);
    default: return 0;
  }
}

// Defined here rather than with the rest of _SPVersion, so that the service-pack
// unit needs nothing of FullVersion.
_SPVersion::_SPVersion(const FullVersion& full) : _SPVersion(0) {
  // Get hands over the minor as a number, so a stored 'b' becomes byte 2, which has the same minor
  // number and letter. Friendly name and timestamp are not copied.
  version = full.Get(VF_VERSION);
  build = full.Get(VF_BUILD);
  major = full.Get(VF_SPMAJOR);
  minor = LowByte(full.Get(VF_SPMINOR));
  transactionId = full.Get(VF_TRANSACTIONID);
  revisionId = full.Get(VF_REVISIONID);
}
