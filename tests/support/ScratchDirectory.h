#ifndef OXICU_TESTS_SUPPORT_SCRATCHDIRECTORY_H
#define OXICU_TESTS_SUPPORT_SCRATCHDIRECTORY_H

// A new empty directory for one test or benchmark, removed again afterwards.

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class ScratchDirectory {
 public:
  /// Makes a directory named `prefix`-XXXXXX under the build's scratch area
  /// (OXICU_TEST_TMP) or else the system's temporary directory. Throws
  /// std::runtime_error with the system's reason when it cannot.
  explicit ScratchDirectory(const std::string& prefix) {
    const char* base = std::getenv("OXICU_TEST_TMP");
    const std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  /// Removes the tree; a test that took the owner's rights away from the top
  /// directory gets them back first.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_SCRATCHDIRECTORY_H
