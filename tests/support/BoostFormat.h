#ifndef OXICU_TESTS_SUPPORT_BOOSTFORMAT_H
#define OXICU_TESTS_SUPPORT_BOOSTFORMAT_H

// What Boost.Format itself makes of a format and text values, for tests that
// compare the reader's key values with it. Needs Boost's headers.

#include <boost/format.hpp>

#include <string>
#include <vector>

namespace test_support {

/// Boost's rendering (ok) or the text of its format error (not ok).
struct BoostOutcome {
  bool ok;
  std::string text;
};

inline BoostOutcome AskBoost(const std::string& format, const std::vector<std::string>& values) {
  try {
    boost::format formatter(format);
    for (const std::string& value : values) formatter % value;
    return {true, formatter.str()};
  } catch (const boost::io::format_error& error) {
    return {false, error.what()};
  }
}

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_BOOSTFORMAT_H
