// Fuzz target: an arbitrary document through CreateFolderStructReader and
// every query. The first byte chooses the OS name, the query's version, the
// path separator and the log level (0 or 20); the rest is the document. For
// any document: no crash, every query gives the same answer when asked again,
// and a relative path is the absolute one without its root prefix.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "FuzzInput.h"
#include "QueryVersions.h"
#include "support/Layouts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using OxInstallCommonUtils::IFolderStruct;

// Removes `prefix` only where `path` starts with it, and otherwise returns `path` whole; for
// example, "/r/a/b" with prefix "/r/" gives "a/b", while "/x/a" stays "/x/a".
std::string Stripped(const std::string& path, const std::string& prefix) {
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// Reports a finding that names the query and both answers, but only when the repeated answer
// differs.
void Same(const std::string& what, const std::string& first, const std::string& again) {
  if (first != again) fuzz::Finding(what + ": [" + first + "] then [" + again + "]");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no choice byte, so the run returns before reading data[0].
  if (size == 0) return 0;
  // Bits 0-1 pick the OS, bits 2-3 the version, bits 4-5 the separator and bit 6 the level. For
  // example, 0x45 gives "WinX64", version 1, "/" and level 20.
  const unsigned choice = data[0];
  static const char* const kOsNames[] = {"linux-x8664", "WinX64", "", "SOL-SPARC"};
  static const char* const kSeparators[] = {"/", "\\", "", "::"};
  const std::string os = kOsNames[choice & 3];
  const FullVersion version = fuzz::QueryVersion(static_cast<int>((choice >> 2) & 3));
  const std::string separator = kSeparators[(choice >> 4) & 3];
  const int level = (choice & 0x40) != 0 ? 20 : 0;

  auto hierarchy = test_support::DecodeHierarchy(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // A document that does not decode into a hierarchy ends the run quietly, with no finding.
  if (!hierarchy) return 0;
  // Every message is expanded and handed over, as a real log would take it.
  EvDebug log(nullptr, level);
  std::size_t logged = 0;
  // The sink only adds up message lengths, so each message is still built in full without being
  // kept.
  log.setSink([&logged](const char*, int, const std::string& text) { logged += text.size(); });
  IFolderStruct* reader = nullptr;
  // A reader that cannot be made is not a finding; the run simply stops.
  if (CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/r"}, {"K", "k|%s"}},
                               version, separator) != 0) {
    return 0;
  }
  // Ties the reader to DestroyFolderStructReader, so every return after this point frees it.
  const std::unique_ptr<IFolderStruct, void (*)(IFolderStruct*)> owned(reader, DestroyFolderStructReader);

  // The media root plus the separator, so stripping it leaves no leading separator; it is asked
  // with an empty OS and service pack 0.
  const std::string root =
      reader->GetFolderLocation(UpdatePatches::MEDIA_ROOT, "", FullVersion(_SPVersion(0)), false) + separator;
  // Relative entries from GetFileLocations are checked against the DVD root, not the media root.
  const std::string dvdRoot =
      reader->GetFolderLocation(UpdatePatches::DVD_ROOT, os, FullVersion(_SPVersion(0)), false) + separator;
  const RkEnumInfo& folders = UpdatePatches::DirectoryTypeInfo();
  for (std::size_t i = 0; i < folders.count; ++i) {
    const auto type = static_cast<UpdatePatches::DirectoryType>(folders.values[i].value);
    const std::string path = reader->GetFolderLocation(type, os, version, false);
    Same(std::string("folder ") + folders.values[i].name, path, reader->GetFolderLocation(type, os, version, false));
    Same(std::string("relative folder ") + folders.values[i].name, Stripped(path, root),
         reader->GetFolderLocation(type, os, version, true));
  }
  const RkEnumInfo& files = UpdatePatches::FileTypeInfo();
  for (std::size_t i = 0; i < files.count; ++i) {
    const auto type = static_cast<UpdatePatches::FileType>(files.values[i].value);
    const std::string name = std::string("file ") + files.values[i].name;
    const std::string path = reader->GetFileLocation(type, os, version, false);
    Same(name, path, reader->GetFileLocation(type, os, version, false));
    Same("relative " + name, Stripped(path, root), reader->GetFileLocation(type, os, version, true));
    // Both lists are paired by index, so the relative list must keep the order and the count of
    // the absolute one.
    const std::vector<std::string> all = reader->GetFileLocations(type, os, version, false);
    const std::vector<std::string> relative = reader->GetFileLocations(type, os, version, true);
    if (all.size() != relative.size()) fuzz::Finding("all " + name + ": counts differ");
    for (std::size_t k = 0; k < all.size(); ++k) Same("all relative " + name, Stripped(all[k], dvdRoot), relative[k]);
  }
  // These include an empty name and "*"; only their repeatability is checked.
  for (const char* fileName : {"version", "BINARYINFO.XML", "", "*"}) {
    const std::string path = reader->GetFileLocation(std::string(fileName), os, version, false);
    Same(std::string("named ") + fileName, path, reader->GetFileLocation(std::string(fileName), os, version, false));
  }
  // After every query, the reader's keys must still hold MEDIAROOT exactly once.
  if (reader->GetKeys().count("MEDIAROOT") != 1) fuzz::Finding("the reader lost MEDIAROOT");
  return 0;
}
