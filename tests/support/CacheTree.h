#ifndef OXICU_TESTS_SUPPORT_CACHETREE_H
#define OXICU_TESTS_SUPPORT_CACHETREE_H

// A cache on disk made of a reader's own answers: every directory of every
// directory role and every file of every file role, for one OS name and one
// version at a time. For tests and benchmarks of what maps paths back or
// checks a cache.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "support/Layouts.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

/// One role's path, as the reader gave it and the cache holds it.
struct CacheEntry {
  bool directory;
  std::string role;  ///< the role's name, such as VERSION_FILE
  std::string path;
};

/// A cache below `root`, laid out by a layout text: a reader over the layout,
/// whose media root is `root`, says where each entry goes.
class CacheTree {
 public:
  /// Creates `root`. Throws std::runtime_error when the layout does not decode
  /// or no reader can be made over it.
  CacheTree(const std::string& layoutText, std::filesystem::path root)
      : hierarchy_(DecodeHierarchy(layoutText)), root_(std::move(root)) {
    std::filesystem::create_directories(root_);
    if (!hierarchy_ || CreateFolderStructReader(reader_, &log_, hierarchy_.get(),
                                                {{"MEDIAROOT", root_.string()}}, FullVersion(),
                                                "/") != 0) {
      throw std::runtime_error("no reader over the layout for a cache at " + root_.string());
    }
  }
  ~CacheTree() { DestroyFolderStructReader(reader_); }
  CacheTree(const CacheTree&) = delete;
  CacheTree& operator=(const CacheTree&) = delete;

  /// Creates what the reader locates for `os` and `version`: every role's
  /// directory, and every file of every file role (empty, where none is yet).
  /// Appends each role's path to `placed` when given, one entry per role and
  /// path, also where another role or version placed it first. Returns how
  /// many entries were new.
  std::size_t Add(const std::string& os, const FullVersion& version,
                  std::vector<CacheEntry>* placed = nullptr) const {
    namespace fs = std::filesystem;
    std::size_t added = 0;
    auto directory = [&added](const fs::path& path) {
      for (fs::path at = path; !at.empty() && !fs::exists(at); at = at.parent_path()) ++added;
      fs::create_directories(path);
    };
    const RkEnumInfo& directories = UpdatePatches::DirectoryTypeInfo();
    for (std::size_t i = 0; i < directories.count; ++i) {
      const std::string path = reader_->GetFolderLocation(
          static_cast<UpdatePatches::DirectoryType>(directories.values[i].value), os, version, false);
      if (path.empty()) continue;
      directory(path);
      if (placed != nullptr) placed->push_back({true, directories.values[i].name, path});
    }
    const RkEnumInfo& files = UpdatePatches::FileTypeInfo();
    for (std::size_t i = 0; i < files.count; ++i) {
      for (const std::string& path : reader_->GetFileLocations(
               static_cast<UpdatePatches::FileType>(files.values[i].value), os, version, false)) {
        if (placed != nullptr) placed->push_back({false, files.values[i].name, path});
        directory(fs::path(path).parent_path());
        if (fs::exists(path)) continue;
        std::ofstream file(path);
        if (!file) throw std::runtime_error("cannot create " + path);
        ++added;
      }
    }
    return added;
  }

  const OxInstallCommonUtils::IFolderStruct& reader() const { return *reader_; }
  /// The layout the reader reads (readers write into it).
  UpdatePatches::CacheHierarchy& hierarchy() { return *hierarchy_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  EvDebug log_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
  std::filesystem::path root_;
  OxInstallCommonUtils::IFolderStruct* reader_ = nullptr;
};

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_CACHETREE_H
