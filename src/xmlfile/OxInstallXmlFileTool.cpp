// Reading XML files: the byte-order mark, the content after it as 8-bit text
// (UTF-16 converted to UTF-8), and decoding it into a message. Only regular
// files are read, and opening one never blocks.

#include <OxInstallCommonUtils/XmlFileTool.h>

#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OxInstallCommonUtils {
namespace {

std::runtime_error SystemError(int error) { return std::runtime_error(std::strerror(error)); }

// An open file descriptor, closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens `path` for reading when it is a regular file. The open does not wait
// (a FIFO without a writer would block it); what it opened is checked before
// anything is read: a directory throws the system's text for EISDIR, anything
// else that is not a regular file "<path> is not a regular file". `info`
// receives the file's status.
Descriptor OpenRegularFile(const std::string& path, struct stat& info) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) throw SystemError(errno);
  if (::fstat(file.get(), &info) != 0) throw SystemError(errno);
  if (S_ISDIR(info.st_mode)) throw SystemError(EISDIR);
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(path + " is not a regular file");
  // Reads wait for the data again, as a plain open would.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw SystemError(errno);
  return file;
}

// Reads into `buffer` up to `size` bytes; fewer only at the end of the file.
std::size_t ReadFully(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The content of a file after its mark: a zero-padded array (at least 4 zero
// bytes after the content, the file's size plus 4 bytes in all) and the
// content's length. The file is read to its end, whatever size it reports:
// files of /proc report 0 and have content.
struct FileContent {
  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;
};

FileContent ReadContent(const std::string& path, XmlFileType type) {
  constexpr std::size_t kTail = 4;
  struct stat info;
  const Descriptor file = OpenRegularFile(path, info);
  const auto reported = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
  if (reported > std::numeric_limits<std::size_t>::max() / 2) throw SystemError(EFBIG);
  // Room for the reported size and one byte more, which finds the end at once.
  std::size_t capacity = reported + kTail + 1;
  if (reported == 0) capacity = 4096;
  std::unique_ptr<char[]> bytes(new char[capacity]);
  std::size_t got = 0;
  for (;;) {
    const std::size_t room = capacity - kTail - got;
    const std::size_t n = ReadFully(file.get(), bytes.get() + got, room);
    got += n;
    if (n < room) break;
    if (capacity > std::numeric_limits<std::size_t>::max() / 2) throw SystemError(EFBIG);
    std::unique_ptr<char[]> grown(new char[capacity * 2]);
    std::memcpy(grown.get(), bytes.get(), got);
    bytes = std::move(grown);
    capacity *= 2;
  }
  // The mark goes; the tail after the content is zero, as is the mark's room.
  const auto skip = static_cast<std::size_t>(GetOffsetForFileType(type));
  FileContent content;
  content.length = got > skip ? got - skip : 0;
  std::memmove(bytes.get(), bytes.get() + (got - content.length), content.length);
  std::memset(bytes.get() + content.length, 0, capacity - content.length);
  content.bytes = std::move(bytes);
  return content;
}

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
  return ReadContent(path, type).bytes.release();
}

template <class CharT>
bool ReadFileIntoString(const std::string& path, std::string& out, XmlFileType type) {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, wchar_t>,
                "ReadFileIntoString reads 8-bit or wide text");
  const FileContent content = ReadContent(path, type);
  if constexpr (std::is_same_v<CharT, char>) {
    append(out, std::string_view(content.bytes.get(), content.length));
  } else {
    // The file holds UTF-16 LE units whatever the width of wchar_t; widen each
    // unit and let append() join the surrogate pairs. A zero unit ends the
    // text; an odd byte at the end is no unit at all and becomes U+FFFD.
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.bytes.get());
    const std::size_t whole = content.length / 2;
    std::size_t units = 0;
    while (units < whole && (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0)) ++units;
    std::wstring wide(units, L'\0');
    for (std::size_t i = 0; i < units; ++i) {
      wide[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    if (units == whole && content.length % 2 != 0) wide.push_back(static_cast<wchar_t>(kReplacement));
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
  struct stat info;
  const Descriptor file = OpenRegularFile(path, info);
  // A shorter file leaves the rest of the mark zero; a failed read counts as
  // one, and the reading step reports it.
  unsigned char mark[4] = {0, 0, 0, 0};
  for (std::size_t got = 0; got < sizeof mark;) {
    const ssize_t n = ::read(file.get(), mark + got, sizeof mark - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }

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
