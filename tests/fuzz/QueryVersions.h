#ifndef OXICU_TESTS_FUZZ_QUERYVERSIONS_H
#define OXICU_TESTS_FUZZ_QUERYVERSIONS_H

// The versions the reader and matcher targets ask their queries for, chosen by
// two bits of the input: the worked example, none, and two at the edges of
// the fields.

#include <OxInstallCommonUtils/FullVersion.h>

#include "support/Layouts.h"

namespace fuzz {

inline FullVersion QueryVersion(int which) {
  switch (which) {
    case 0: return test_support::WorkedVersion();
    case 1: return FullVersion();  // major 0: every key from the reader's map
    case 2: {
      FullVersion version(_SPVersion(16, 1, 1234, 5), _UPVersion(2, 5678, "UP2"));
      version.Set(VF_VERSION, -1);
      version.Set(VF_BUILD, 2147483647);
      return version;
    }
    default: {
      FullVersion version(_SPVersion(-2147483647 - 1, 26, -1, 2147483647));
      version.Set(VF_SPMAJOR, 2147483647);
      return version;
    }
  }
}

}  // namespace fuzz

#endif  // OXICU_TESTS_FUZZ_QUERYVERSIONS_H
