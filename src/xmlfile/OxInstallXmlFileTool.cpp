#include <OxInstallCommonUtils/XmlFileTool.h>

#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include <sys/stat.h>

namespace OxInstallCommonUtils {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::runtime_error SystemError(int error) { return std::runtime_error(std::strerror(error)); }

void AppendUtf8(std::string& out, std::uint32_t c) {
  char bytes[4];
  std::size_t n;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.append(bytes, n);
}

constexpr std::uint32_t kReplacement = 0xFFFD;
bool IsHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

int GetOffsetForFileType(XmlFileType type) {
  switch (type) {
    case UTF8_WITH_BOM: return 3;
    case UTF16LE_WITH_BOM: return 2;
    case UTF32LE_WITH_BOM: return 4;
    default: return 0;
  }
}

char* getbufferfromfile(const std::string& path, XmlFileType type) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) throw SystemError(errno);
  // A directory opens for reading on Linux but has no coherent length.
  struct stat info;
  if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) throw SystemError(EISDIR);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) throw SystemError(errno);
  const long end = std::ftell(file.get());
  if (end < 0) throw SystemError(errno);
  std::rewind(file.get());

  const auto size = static_cast<std::size_t>(end);
  if (size > std::numeric_limits<std::size_t>::max() - 4) throw SystemError(EFBIG);
  std::unique_ptr<char[]> buffer(new char[size + 4]);

  const auto skip = static_cast<std::size_t>(GetOffsetForFileType(type));
  for (std::size_t i = 0; i < skip && std::fgetc(file.get()) != EOF; ++i) {
  }
  std::size_t got = 0;
  if (size > skip) got = std::fread(buffer.get(), 1, size - skip, file.get());
  if (std::ferror(file.get())) throw SystemError(errno ? errno : EIO);
  // Only the part not filled by the read needs zeroing; a file that shrank
  // since it was sized leaves a longer zero tail.
  std::memset(buffer.get() + got, 0, size + 4 - got);
  return buffer.release();
}

template <class CharT>
bool ReadFileIntoString(const std::string& path, std::string& out, XmlFileType type) {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, wchar_t>,
                "ReadFileIntoString reads 8-bit or wide text");
  const std::unique_ptr<char[]> buffer(getbufferfromfile(path, type));
  if constexpr (std::is_same_v<CharT, char>) {
    append(out, std::string_view(buffer.get()));
  } else {
    // The file holds UTF-16 LE units whatever the width of wchar_t; widen each
    // unit and let append() join the surrogate pairs.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    std::size_t units = 0;
    while (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0) ++units;  // the zero tail ends it
    std::wstring wide(units, L'\0');
    for (std::size_t i = 0; i < units; ++i) {
      wide[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    append(out, std::wstring_view(wide));
  }
  return true;
}

template OXICU_API bool ReadFileIntoString<char>(const std::string&, std::string&, XmlFileType);
template OXICU_API bool ReadFileIntoString<wchar_t>(const std::string&, std::string&, XmlFileType);

void append(std::string& out, std::string_view text) {
  const std::size_t end = text.find('\0');
  out.append(text.data(), end == std::string_view::npos ? text.size() : end);
}

void append(std::string& out, std::wstring_view text) {
  for (std::size_t i = 0; i < text.size() && text[i] != L'\0'; ++i) {
    // wchar_t is signed here; a negative value lands beyond U+10FFFF.
    std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    if (IsHighSurrogate(c)) {
      const std::uint32_t next =
          i + 1 < text.size() ? static_cast<std::uint32_t>(text[i + 1]) : 0;
      if (IsLowSurrogate(next)) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (IsLowSurrogate(c) || c > 0x10FFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
}

XmlFileType XmlFileTool::getfiletype(std::string path) {
  FilePtr file(std::fopen(path.c_str(), "r"));
  if (!file) throw SystemError(errno);
  // A shorter file (or a failed read) leaves the rest of the mark zero.
  unsigned char mark[4] = {0, 0, 0, 0};
  const std::size_t got = std::fread(mark, 1, sizeof mark, file.get());
  static_cast<void>(got);
  file.reset();

  static const unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
  static const unsigned char kUtf32Le[] = {0xFF, 0xFE, 0x00, 0x00};
  static const unsigned char kUtf16Le[] = {0xFF, 0xFE};
  // FF FE 00 00 begins with FF FE, so the longer mark is tested first.
  if (std::memcmp(mark, kUtf8, sizeof kUtf8) == 0) return UTF8_WITH_BOM;
  if (std::memcmp(mark, kUtf32Le, sizeof kUtf32Le) == 0) return UTF32LE_WITH_BOM;
  if (std::memcmp(mark, kUtf16Le, sizeof kUtf16Le) == 0) return UTF16LE_WITH_BOM;
  return NO_BOM;
}

bool XmlFileTool::readfileintobuffer(std::string path, std::string& out, XmlFileType type) {
  switch (type) {
    case UTF8_WITH_BOM:
    case NO_BOM:
      return ReadFileIntoString<char>(path, out, type);
    case UTF16LE_WITH_BOM:
      return ReadFileIntoString<wchar_t>(path, out, type);
    default:
      out.clear();
      return false;
  }
}

bool XmlFileTool::GetXMLFromFile(EvDebug& log, const char* path, RkMessageBase** message) {
  static const char kFunction[] = "GetXMLFromFile";
  try {
    XMLDecoder decoder;
    if (decoder.initialize() != 0) {
      log.Debug(kFunction, "Failed to initialize XML decoder");
      return false;
    }
    if (!path) throw std::invalid_argument("no file path given");
    if (!message) throw std::invalid_argument("no place given for the message");

    const XmlFileType type = getfiletype(path);
    std::string text;
    if (!readfileintobuffer(path, text, type)) {
      log.Debug(kFunction, "Failed to read file [%s]", path);
      return false;
    }
    *message = decoder.unSerialize(text, nullptr);
    if (!*message) {
      log.Debug(kFunction, "Failed to unserialize XML");
      // The reason on a line of its own, in the compilers' form, so that the
      // failure line above stays as callers know it.
      const RkDecodeError& reason = decoder.lastError();
      log.Debug(kFunction, "%s:%zu:%zu: error: %s", path, reason.line, reason.column,
                reason.message.c_str());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    log.Debug(kFunction, "Exception caught in reading XML from file: %s", e.what());
    return false;
  }
}

}  // namespace OxInstallCommonUtils
