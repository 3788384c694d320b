// Creating directories below a root, component by component, following no links.

#include "SafeDirectories.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cachepath {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    parts.push_back(
        relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string CheckComponent(const std::string& part) {
  if (part.empty()) return "an empty name (a doubled or trailing /)";
  if (part == "." || part == "..")
    return "the name '" + part + "', which would not stay below the root";
  if (part == "*" || part == "*.*")
    return "the placeholder '" + part + "', a name the layout could not form";
  return "";
}

// Opened only to walk through and to make names in: O_PATH needs search
// permission alone, as mkdir -p does, so a directory without read permission
// (mode 0300) is no obstacle. A symbolic link still fails with ENOTDIR.
constexpr int kOpenDirectory = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

CreateResult CreateBelow(const std::string& root, const std::string& path) {
  CreateResult result;
  if (path == root) return result;
  const std::string prefix = root + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) {
    result.refusal = "it does not lie below the root " + root;
    return result;
  }
  const std::vector<std::string> parts = Components(path.substr(prefix.size()));
  for (const std::string& part : parts) {
    std::string problem = CheckComponent(part);
    if (!problem.empty()) {
      result.refusal = "it holds " + problem;
      return result;
    }
  }

  Descriptor current(open(root.c_str(), kOpenDirectory));
  if (current.get() < 0) {
    result.refusal = "the root " + root + " cannot be opened: " + std::strerror(errno);
    return result;
  }
  std::string reached = root;
  for (const std::string& part : parts) {
    reached += "/" + part;
    int next = openat(current.get(), part.c_str(), kOpenDirectory | O_NOFOLLOW);
    if (next < 0 && errno == ENOENT) {
      if (mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        result.refusal = reached + " cannot be made: " + std::strerror(errno);
        return result;
      }
      result.created.push_back(reached);
      // Opened again without following links: something put in its place
      // meanwhile is refused like anything else.
      next = openat(current.get(), part.c_str(), kOpenDirectory | O_NOFOLLOW);
    }
    if (next < 0) {
      struct stat info;
      const int error = errno;
      if (fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        result.refusal = reached + " is a symbolic link, which is not followed";
      } else if (error == ENOTDIR) {
        result.refusal = reached + " is not a directory";
      } else {
        result.refusal = reached + " cannot be opened: " + std::strerror(error);
      }
      return result;
    }
    current.reset(next);
  }
  return result;
}

}  // namespace cachepath
