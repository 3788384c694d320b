#ifndef OXICU_TESTS_SUPPORT_CACHETREE_H
#define OXICU_TESTS_SUPPORT_CACHETREE_H

// A cache on disk made of a reader's own answers: every directory of every
// directory role and every file of every file role, for one OS name and one
// version. For tests and benchmarks of what maps paths back.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

/// Creates what `reader` locates for `os` and `version` (its media root must
/// be a writable directory); returns how many entries were new.
inline std::size_t AddToCache(const OxInstallCommonUtils::IFolderStruct& reader, const std::string& os,
                              const FullVersion& version) {
  namespace fs = std::filesystem;
  std::size_t added = 0;
  auto directory = [&added](const fs::path& path) {
    for (fs::path at = path; !at.empty() && !fs::exists(at); at = at.parent_path()) ++added;
    fs::create_directories(path);
  };
  const RkEnumInfo& directories = UpdatePatches::DirectoryTypeInfo();
  for (std::size_t i = 0; i < directories.count; ++i) {
    const std::string path = reader.GetFolderLocation(
        static_cast<UpdatePatches::DirectoryType>(directories.values[i].value), os, version, false);
    if (!path.empty()) directory(path);
  }
  const RkEnumInfo& files = UpdatePatches::FileTypeInfo();
  for (std::size_t i = 0; i < files.count; ++i) {
    for (const std::string& path : reader.GetFileLocations(
             static_cast<UpdatePatches::FileType>(files.values[i].value), os, version, false)) {
      directory(fs::path(path).parent_path());
      if (fs::exists(path)) continue;
      std::ofstream file(path);
      if (!file) throw std::runtime_error("cannot create " + path);
      ++added;
    }
  }
  return added;
}

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_CACHETREE_H
