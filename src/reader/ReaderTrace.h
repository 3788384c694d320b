#ifndef OXINSTALLCOMMONUTILS_SRC_READER_READERTRACE_H
#define OXINSTALLCOMMONUTILS_SRC_READER_READERTRACE_H

// The reader's trace lines: DebugLvl at level 20. Internal: not installed.

#include <OxInstallCommonUtils/platform/EvDebug.h>

namespace OxInstallCommonUtils {
namespace detail {

/// The level of every trace line of the reader, its search and its dump.
constexpr int kTraceLevel = 20;

}  // namespace detail
}  // namespace OxInstallCommonUtils

// DebugLvl at the trace level. The level is tested here first, the same test
// DebugLvl makes, so that a quiet log costs a query no calls.
#define OXICU_TRACE(debugLog, function, ...)                                          \
  (((debugLog)->getDebugLevel() >= ::OxInstallCommonUtils::detail::kTraceLevel)       \
       ? (debugLog)->DebugLvl(function, ::OxInstallCommonUtils::detail::kTraceLevel,  \
                              __VA_ARGS__)                                            \
       : void())

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_READERTRACE_H
