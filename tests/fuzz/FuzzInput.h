#ifndef OXICU_TESTS_FUZZ_FUZZINPUT_H
#define OXICU_TESTS_FUZZ_FUZZINPUT_H

// Cutting one fuzz input into texts, and failing a fuzz target's check.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

/// The texts of `data` separated by zero bytes, at most `most` of them: the
/// last one takes the rest, zero bytes included.
inline std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size, std::size_t most) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' && parts.size() < most) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

/// Ends the run as a finding: libFuzzer saves the input that got here.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz

#endif  // OXICU_TESTS_FUZZ_FUZZINPUT_H
