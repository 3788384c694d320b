#ifndef OXINSTALLCOMMONUTILS_SRC_READER_QUERYKEYS_H
#define OXINSTALLCOMMONUTILS_SRC_READER_QUERYKEYS_H

// The keys a location query sets, as the path matcher reads them back from a
// path: their names, the grammar of each key's values, and the number of a
// minor letter. Internal: not installed.

#include <OxInstallCommonUtils/PathMatcher.h>

#include "NamePattern.h"

#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

/// The key names, by QueryKey.
inline constexpr const char* kQueryKeyNames[kQueryKeyCount] = {
    "BUILD", "CUNUMBER", "OSNAME", "REVISIONID", "SPMAJOR", "SPMINOR", "TRANSACTIONID", "VERSION"};
constexpr int kOsNameKey = static_cast<int>(QueryKey::kOsName);
constexpr int kSpMajorKey = static_cast<int>(QueryKey::kSpMajor);
constexpr int kSpMinorKey = static_cast<int>(QueryKey::kSpMinor);

/// The index of the query key `name`, or -1 for a key that only the key map gives.
int QueryKeyIndex(std::string_view name);

/// What text the values of the query key `key` (an index) can be.
ValueGrammar GrammarOf(int key);

/// The number of a minor letter, 0 for none; -1 for a text that is no minor.
int MinorNumber(std::string_view minor);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_QUERYKEYS_H
