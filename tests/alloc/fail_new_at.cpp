// Preloaded into a program (LD_PRELOAD) to make one of its allocations fail:
// with OXICU_FAIL_NEW_AT=N the N-th call of operator new from the start of
// main throws std::bad_alloc (the nothrow forms return null); every other call
// allocates. Allocations before main (static initialisers, which no program
// can survive failing) are not counted. With OXICU_COUNT_NEW set, the number
// of calls is written to stderr at exit as "allocations=<count>", so that a
// sweep knows how far to go.

#include <cstdio>
#include <cstdlib>
#include <new>

#include <dlfcn.h>

namespace {

bool armed = false;  // main has started
long calls = 0;
long failAt = 0;  // 0: none fails

using Main = int (*)(int, char**, char**);
Main realMain = nullptr;

int ArmedMain(int argc, char** argv, char** envp) {
  armed = true;
  return realMain(argc, argv, envp);
}

struct Plan {
  Plan() {
    if (const char* at = std::getenv("OXICU_FAIL_NEW_AT")) failAt = std::atol(at);
  }
  ~Plan() {
    if (std::getenv("OXICU_COUNT_NEW")) std::fprintf(stderr, "allocations=%ld\n", calls);
  }
} plan;

void* Allocate(std::size_t size) noexcept {
  if (armed && ++calls == failAt) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// glibc calls main through this function; the preloaded definition wraps main
// so that counting starts with it. (Exported whatever visibility the build
// gives by default.)
extern "C" __attribute__((visibility("default"))) int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  realMain = main;
  return start(ArmedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
