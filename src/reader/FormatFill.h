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

/// A filled-in format longer than this many bytes is a format error: it names
/// one path element, and a bounded name keeps a small document from asking for
/// gigabytes. A format whose literal text alone is longer is refused whatever
/// its values (FillFormat, FormatStringValues), as is reading such a name back.
constexpr std::size_t kMaxRenderedLength = 4096;

/// A format with more directives than this is a format error: the formatter
/// keeps a record of some 150 bytes per directive, and a directory name needs a
/// handful.
constexpr std::size_t kMaxDirectives = 4096;

/// Appends `format` with the `count` values at `values` filled in, in order, to
/// `out` and returns true. On a format error (a malformed directive, more or
/// fewer values than directives, a field above kMaxFormatField, more than
/// kMaxDirectives directives, a result longer than kMaxRenderedLength or
/// literal text longer than that, or a format the formatter would mishandle) appends nothing, sets `error` to the
/// description to log and returns false. Values are text, never formats. The
/// work is linear in the length of the format and the number of values; an
/// exhausted memory is thrown as std::bad_alloc, never taken for a result.
/// `maxLength` bounds the result; only the path matcher's probes, whose values
/// are longer than any width, ask for more than kMaxRenderedLength, and they
/// bound the format first.
bool FillFormat(const char* format, const std::string* const* values, std::size_t count,
                std::string& out, std::string& error,
                std::size_t maxLength = kMaxRenderedLength);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_FORMATFILL_H
