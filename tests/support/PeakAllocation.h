#ifndef OXICU_TESTS_SUPPORT_PEAKALLOCATION_H
#define OXICU_TESTS_SUPPORT_PEAKALLOCATION_H

// The bytes a work-measuring program holds through operator new, and the most
// it held at once since the measure began. Included by one file of the
// program: it replaces the global operator new and delete. Single-threaded.

#include "support/ReplacedAllocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace test_support {
namespace peak_detail {

inline std::size_t held = 0;
inline std::size_t peak = 0;
// Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace peak_detail

/// Starts a measure: the peak from now on counts from what is held now.
inline void StartPeakMeasure() { peak_detail::peak = peak_detail::held; }
/// The most held at once since StartPeakMeasure, above what was held then.
inline std::size_t PeakSince(std::size_t heldAtStart) { return peak_detail::peak - heldAtStart; }
inline std::size_t HeldBytes() { return peak_detail::held; }

}  // namespace test_support

void* test_support::Allocate(std::size_t size) {
  using namespace peak_detail;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  held += size;
  peak = std::max(peak, held);
  return block + kHeader;
}

void test_support::Free(void* memory) {
  using namespace peak_detail;
  if (memory == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(memory) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  held -= size;
  std::free(block);
}

#endif  // OXICU_TESTS_SUPPORT_PEAKALLOCATION_H
