#ifndef OXINSTALLCOMMONUTILS_SRC_READER_PATHASSEMBLY_H
#define OXINSTALLCOMMONUTILS_SRC_READER_PATHASSEMBLY_H

// Path assembly as the all-matches search shares it: the bounds on a path and
// on the paths of one query, and the joining that holds to them. Internal: not
// installed.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

/// A longer path is refused: PATH_MAX (4096) counts the terminating zero
/// byte, so no file system opens it.
constexpr std::size_t kMaxPathLength = 4095;

/// The paths of one query, together, may hold this many bytes; the paths of
/// every file of a role beyond it are refused as a whole.
constexpr std::size_t kMaxQueryPathBytes = std::size_t{1} << 20;

/// What the joining reads: the reader's log, key map and separator.
struct Assembly {
  EvDebug* log;
  const KeyMap& keyMap;
  const std::string& separator;
};

/// ConcatenateDirs into `path` (which it replaces), trace lines included.
/// False, with `path` empty and one line logged, when the chain passes
/// kMaxPathLength; the names beyond that point are not formed.
bool JoinDirs(const Assembly& assembly, const sPathCalculation& context, std::string& path);

/// Appends the separator and `name` to `path`; false, with one line logged
/// under `function`, when that makes it longer than kMaxPathLength.
bool AppendFileName(const Assembly& assembly, const char* function, std::string_view name,
                    std::string& path);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_PATHASSEMBLY_H
