#ifndef OXINSTALLCOMMONUTILS_SRC_READER_FORMATFILL_H
#define OXINSTALLCOMMONUTILS_SRC_READER_FORMATFILL_H

// Filling key values into a layout's formatString (printf-like directives).
// Internal: not installed.

#include <cstddef>
#include <string>

namespace OxInstallCommonUtils {
namespace detail {

/// Widths, precisions and argument numbers of a format above this are format
/// errors: no directory name is that long, and a huge width would make the
/// formatter allocate gigabytes.
constexpr long kMaxFormatField = 4096;

/// Appends `format` with the `count` values at `values` filled in, in order, to
/// `out` and returns true. On a format error (a malformed directive, more or
/// fewer values than directives, a field above kMaxFormatField) appends nothing,
/// sets `error` to the description to log and returns false. Values are text,
/// never formats.
bool FillFormat(const char* format, const std::string* const* values, std::size_t count,
                std::string& out, std::string& error);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_FORMATFILL_H
