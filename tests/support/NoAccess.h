#ifndef OXICU_TESTS_SUPPORT_NOACCESS_H
#define OXICU_TESTS_SUPPORT_NOACCESS_H

// A real object that must not be read or written: it lives in pages of its own
// whose access is taken away once it is built, so any use of it stops the
// process with SIGSEGV. Tests check "not read" with it inside EXPECT_EXIT, where
// a read is a failed expectation rather than undefined behaviour.

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace test_support {

template <class T>
class NoAccess {
 public:
  NoAccess() {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = (sizeof(T) + page - 1) / page * page;
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory_ == MAP_FAILED) throw std::runtime_error(std::string("mmap: ") + std::strerror(errno));
    object_ = new (memory_) T();
    if (mprotect(memory_, size_, PROT_NONE) != 0) {
      const int error = errno;
      object_->~T();
      munmap(memory_, size_);
      throw std::runtime_error(std::string("mprotect: ") + std::strerror(error));
    }
  }
  ~NoAccess() {
    mprotect(memory_, size_, PROT_READ | PROT_WRITE);
    object_->~T();
    munmap(memory_, size_);
  }
  NoAccess(const NoAccess&) = delete;
  NoAccess& operator=(const NoAccess&) = delete;

  const T* get() const { return object_; }

 private:
  std::size_t size_ = 0;
  void* memory_ = nullptr;
  T* object_ = nullptr;
};

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_NOACCESS_H
