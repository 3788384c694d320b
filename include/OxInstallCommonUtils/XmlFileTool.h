#ifndef OXINSTALLCOMMONUTILS_XMLFILETOOL_H
#define OXINSTALLCOMMONUTILS_XMLFILETOOL_H

// Reading an XML document from a file: the byte-order mark tells the encoding,
// the text after it is handed to the XML decoder as 8-bit (UTF-8) text.

#include <OxInstallCommonUtils/Export.h>

#include <string>
#include <string_view>

class EvDebug;
class RkMessageBase;

namespace OxInstallCommonUtils {

/// Encoding of a file as told by its byte-order mark. Callers pass the values
/// as numbers, so they are fixed.
enum XmlFileType : int {
  UTF8_WITH_BOM = 0,     ///< EF BB BF
  UTF16LE_WITH_BOM = 1,  ///< FF FE
  UTF32LE_WITH_BOM = 2,  ///< FF FE 00 00 (cannot be read)
  NO_BOM = 3,            ///< none of the above
};

/// Number of mark bytes that precede the text of a file of `type`; 0 for any
/// value without a mark.
OXICU_API int GetOffsetForFileType(XmlFileType type);

/// The content of `path` after the mark of `type`, in a new array of the file's
/// size plus 4 bytes whose unused tail is zero, so the text ends in a zero byte
/// and a zero 16-bit unit. The file is read to its end, whatever size it
/// reports (files of /proc report 0). The caller releases it with delete[].
/// Throws std::runtime_error with the system's reason when the file cannot be
/// opened or read (a directory: the text of EISDIR), and "<path> is not a
/// regular file" for a FIFO, a device or a socket, which are never waited for.
OXICU_API char* getbufferfromfile(const std::string& path, XmlFileType type);

/// Appends the text of `path` (read as `type`) to `out` in 8-bit form and
/// returns true. CharT is char for 8-bit files (the text ends at the first zero
/// byte) or wchar_t for UTF-16 LE files (converted to UTF-8; the text ends at
/// the first zero unit; an odd last byte becomes U+FFFD). Throws as
/// getbufferfromfile does.
template <class CharT>
OXICU_API bool ReadFileIntoString(const std::string& path, std::string& out, XmlFileType type);

/// Appends `text` to `out` up to its first zero byte.
OXICU_API void append(std::string& out, std::string_view text);

/// Appends `text` to `out` as UTF-8, up to its first zero character. A
/// surrogate pair is joined into one code point; a lone surrogate or a value
/// beyond U+10FFFF becomes U+FFFD.
OXICU_API void append(std::string& out, std::wstring_view text);

/// Reads XML documents from files into message objects.
class OXICU_API XmlFileTool {
 public:
  /// The encoding of `path` by its first bytes. Throws std::runtime_error with
  /// the system's reason when the file cannot be opened, and as
  /// getbufferfromfile does for what is not a regular file.
  static XmlFileType getfiletype(std::string path);

  /// Appends the text of `path`, read as `type`, to `out` in 8-bit form; true on
  /// success. A type that cannot be read empties `out` and gives false.
  static bool readfileintobuffer(std::string path, std::string& out, XmlFileType type);

  /// Decodes the document in `path` and stores the new message, owned by the
  /// caller, through `message`. False on any failure, which is written to `log`;
  /// `*message` is then left alone, except that a document that does not decode
  /// stores null. After "Failed to unserialize XML" a second line gives the
  /// decoder's reason as "PATH:LINE:COLUMN: error: MESSAGE".
  static bool GetXMLFromFile(EvDebug& log, const char* path, RkMessageBase** message);
};

}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_XMLFILETOOL_H
