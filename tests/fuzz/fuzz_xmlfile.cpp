// Fuzz target: GetXMLFromFile over arbitrary file contents, held in a memory
// file (a regular file without a disk behind it). The mark is told by the
// first bytes as documented; the text read is the bytes after the mark up to a
// zero byte, or for UTF-16 valid UTF-8; and GetXMLFromFile decodes exactly
// what readfileintobuffer reads.

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include "FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace OxInstallCommonUtils;

// True when `text` is well-formed UTF-8 (no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t point;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { length = 2; point = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { length = 3; point = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { length = 4; point = c & 0x07; }
    else return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

XmlFileType ExpectedType(const std::uint8_t* data, std::size_t size) {
  unsigned char mark[4] = {0, 0, 0, 0};
  std::memcpy(mark, data, size < 4 ? size : 4);
  if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return UTF8_WITH_BOM;
  if (mark[0] == 0xFF && mark[1] == 0xFE && mark[2] == 0 && mark[3] == 0) return UTF32LE_WITH_BOM;
  if (mark[0] == 0xFF && mark[1] == 0xFE) return UTF16LE_WITH_BOM;
  return NO_BOM;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz_xmlfile", MFD_CLOEXEC);
  if (fd < 0) fuzz::Finding("memfd_create failed");
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) fuzz::Finding("write failed");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  const XmlFileType type = XmlFileTool::getfiletype(path);
  if (type != ExpectedType(data, size)) fuzz::Finding("wrong mark: " + std::to_string(type));
  std::string text;
  const bool read = XmlFileTool::readfileintobuffer(path, text, type);
  if (read != (type != UTF32LE_WITH_BOM)) fuzz::Finding("read " + std::to_string(read) + " for type " + std::to_string(type));
  if (type == UTF8_WITH_BOM || type == NO_BOM) {
    const std::size_t skip = type == UTF8_WITH_BOM ? 3 : 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + skip, size - skip);
    if (text != bytes.substr(0, bytes.find('\0'))) fuzz::Finding("8-bit text differs from the file's bytes");
  }
  if (type == UTF16LE_WITH_BOM && !IsUtf8(text)) fuzz::Finding("UTF-16 read as invalid UTF-8");

  EvDebug log;
  RkMessageBase* decoded = nullptr;
  const bool ok = XmlFileTool::GetXMLFromFile(log, path.c_str(), &decoded);
  std::unique_ptr<RkMessageBase> message(decoded);
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> direct(read ? decoder.unSerialize(text, nullptr) : nullptr);
  if (ok != (direct != nullptr) || (ok && !(*message == *direct))) {
    fuzz::Finding("GetXMLFromFile disagrees with decoding what readfileintobuffer read");
  }
  close(fd);
  return 0;
}
