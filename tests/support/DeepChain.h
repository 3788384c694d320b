#ifndef OXICU_TESTS_SUPPORT_DEEPCHAIN_H
#define OXICU_TESTS_SUPPORT_DEEPCHAIN_H

// A chain of nested directories whose path passes PATH_MAX, with a file at its
// bottom. Such paths cannot be used, so the chain is made and removed through
// descriptors, one directory relative to the one above.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

class DeepChain {
 public:
  /// `levels` directories, each named `name`, one inside the other below `top`,
  /// and an empty file `file` in the last.
  DeepChain(const std::filesystem::path& top, std::size_t levels, std::string name, std::string file)
      : name_(std::move(name)), file_(std::move(file)) {
    descriptors_.push_back(Open(AT_FDCWD, top.c_str()));
    try {
      for (std::size_t i = 0; i < levels; ++i) {
        if (mkdirat(descriptors_.back(), name_.c_str(), 0755) != 0) Throw("mkdirat");
        descriptors_.push_back(Open(descriptors_.back(), name_.c_str()));
      }
      const int made = openat(descriptors_.back(), file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (made < 0) Throw("openat " + file_);
      close(made);
    } catch (...) {
      Remove();
      throw;
    }
  }
  ~DeepChain() { Remove(); }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

 private:
  // From the bottom up: the file, then each directory from the one above it.
  void Remove() {
    unlinkat(descriptors_.back(), file_.c_str(), 0);
    for (std::size_t i = descriptors_.size() - 1; i > 0; --i) {
      close(descriptors_[i]);
      unlinkat(descriptors_[i - 1], name_.c_str(), AT_REMOVEDIR);
    }
    close(descriptors_.front());
  }
  static int Open(int at, const char* name) {
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Throw(std::string("openat ") + name);
    return fd;
  }
  [[noreturn]] static void Throw(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
  }

  std::string name_;
  std::string file_;
  std::vector<int> descriptors_;
};

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_DEEPCHAIN_H
