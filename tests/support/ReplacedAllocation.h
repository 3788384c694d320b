#ifndef OXICU_TESTS_SUPPORT_REPLACEDALLOCATION_H
#define OXICU_TESTS_SUPPORT_REPLACEDALLOCATION_H

// The global operator new and delete of a test program that watches its own
// allocations, each routed to test_support::Allocate and test_support::Free,
// which the program defines (the XML parser's allocations take the same way).
// Included by one file of the program: it defines the
// operators.

#include <cstddef>
#include <new>

namespace test_support {

/// A block of `size` bytes, or null when the allocation fails.
void* Allocate(std::size_t size);
/// Gives back a block from Allocate; null does nothing.
void Free(void* memory);

}  // namespace test_support

void* operator new(std::size_t size) {
  if (void* memory = test_support::Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test_support::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test_support::Allocate(size); }
void operator delete(void* memory) noexcept { test_support::Free(memory); }
void operator delete[](void* memory) noexcept { test_support::Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { test_support::Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { test_support::Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { test_support::Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { test_support::Free(memory); }

#endif  // OXICU_TESTS_SUPPORT_REPLACEDALLOCATION_H
