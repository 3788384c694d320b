// The base utilities: positional text formatting and one-level directory
// walking with the system's reason on failure.

#include <OxInstallCommonUtils/platform/LmUtils.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Replaces each "{N}" with N from 1 to count by args[N-1] and copies everything else as written,
// including "{0}", an N above count and an unclosed brace; with two args, "a{2}b{3}" gives "a",
// args[1], "b{3}".
std::string CLmString::Substitute(std::string_view pattern, const std::string* args,
                                  std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // "{N}" with N from 1 to the argument count takes that argument.
    if (pattern[i] == '{') {
      std::size_t j = i + 1;
      std::size_t n = 0;
      // Reads at most three digits: "{1234}" stops at '4', which is not '}', so it stays literal.
      while (j < pattern.size() && j - i <= 3 && pattern[j] >= '0' && pattern[j] <= '9') {
        n = n * 10 + static_cast<std::size_t>(pattern[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && n >= 1 && n <= count) {
        out += args[n - 1];
        // Leaves i on the '}' so the loop's increment steps past it.
        i = j;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

namespace {
CLmError WalkError(const std::string& directory, int error) {
  auto details = std::make_shared<CLmErrorDetails>();
  details->location = {"LmUtils", "CLmDirectory::Walk", __LINE__};
  details->message = directory + ": " + std::strerror(error);
  details->systemError = error;
  return CLmError(-1, std::move(details));
}
}  // namespace

// Visits only the direct entries of directory; depth and flat are unused. The first error from
// callback ends the walk and is returned as is.
CLmError CLmDirectory::Walk(const std::string& directory, void* context, int /*depth*/,
                            bool /*flat*/, CLmWalkCallback callback) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return WalkError(directory, errno);
  const int fd = dirfd(dir.get());
  for (;;) {
    // A null from readdir means either the end or a failure; only errno tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0) return WalkError(directory, errno);
      return CLmError::Success();
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems leave the type out; ask without following links.
      struct stat st;
      // A failed fstatat counts as not a directory, and so does a link to one.
      isDirectory = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    CLmError result = callback(directory.c_str(), name, isDirectory, context);
    if (result.IsError()) return result;
  }
}
