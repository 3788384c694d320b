// The query keys a path gives back: their names and grammars, and the version
// that the values of a match imply.

#include "QueryKeys.h"

#include <OxInstallCommonUtils/FullVersion.h>

#include <cstddef>
#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

// A linear, case-sensitive scan of the kQueryKeyCount names; a name matching none gives -1.
int QueryKeyIndex(std::string_view name) {
  for (std::size_t i = 0; i < kQueryKeyCount; ++i) {
    if (name == kQueryKeyNames[i]) return static_cast<int>(i);
  }
  return -1;
}

// Any index other than OSNAME or SPMINOR, -1 included, counts as a number.
ValueGrammar GrammarOf(int key) {
  if (key == kOsNameKey) return ValueGrammar::kText;
  if (key == kSpMinorKey) return ValueGrammar::kMinor;
  return ValueGrammar::kNumber;
}

// Only the first character counts, in either case: "b" and "B" give 2, "bc" gives 2 as well, ""
// gives 0, and "3" gives -1.
int MinorNumber(std::string_view minor) {
  if (minor.empty()) return 0;
  const char c = minor[0];
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return -1;
}

}  // namespace detail

const char* QueryKeyName(QueryKey key) {
  const auto index = static_cast<std::size_t>(key);
  return index < kQueryKeyCount ? detail::kQueryKeyNames[index] : "";
}

// Fills a fresh version from the match's keys and copies it into `version` only on success, so
// every false return leaves `version` as it was.
bool ImpliedVersion(const PathMatch& match, FullVersion& version) {
  struct Field {
    const char* key;
    VersionFields field;
  };
  static constexpr Field kFields[] = {
      {"VERSION", VF_VERSION},           {"BUILD", VF_BUILD},
      {"SPMAJOR", VF_SPMAJOR},           {"SPMINOR", VF_SPMINOR},
      {"TRANSACTIONID", VF_TRANSACTIONID}, {"REVISIONID", VF_REVISIONID},
      {"CUNUMBER", VF_CUNUMBER}};
  if (match.keys.find("SPMAJOR") == match.keys.end()) return false;
  FullVersion implied;
  for (const Field& field : kFields) {
    auto found = match.keys.find(field.key);
    if (found == match.keys.end()) continue;
    if (field.field == VF_SPMINOR) {
      const int minor = detail::MinorNumber(found->second);
      // A minor that is no letter, such as "3", fails the whole match.
      if (minor < 0) return false;
      implied.Set(VF_SPMINOR, minor);
    } else {
      implied.SetStr(field.field, found->second);
    }
  }
  // Also fails when SPMAJOR's text parses to zero or less.
  if (implied.Get(VF_SPMAJOR) <= 0) return false;
  // Written as the version writes it, or a query would form other names.
  for (const Field& field : kFields) {
    auto found = match.keys.find(field.key);
    if (found != match.keys.end() && implied.GetStr(field.field) != found->second) return false;
  }
  version = implied;
  return true;
}

}  // namespace OxInstallCommonUtils
