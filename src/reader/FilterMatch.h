#ifndef OXINSTALLCOMMONUTILS_SRC_READER_FILTERMATCH_H
#define OXINSTALLCOMMONUTILS_SRC_READER_FILTERMATCH_H

// The comparison behind an element's Variable/checkValue filter: one value
// against a "|" list of alternatives. The OS filter of the search and the path
// matcher's reading of filters both use it. Internal: not installed.

#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

/// True when `value` equals one of the "|"-separated alternatives of
/// `checkValue`, compared whole and without regard to letter case, as
/// strcasecmp compares (each text up to its first zero byte).
bool IsAlternativeOf(std::string_view value, std::string_view checkValue);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_FILTERMATCH_H
