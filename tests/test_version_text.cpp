// The cachepath tool's reader of version texts. The tool has no library of its
// own, so its source file is built into this test.

#include "VersionText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using cachepath::ParseVersionText;
using cachepath::VersionTextForm;

// One text that must be read, with the form it must be reported as and every field value expected
// after reading it.
struct Accepted {
  const char* text;
  VersionTextForm form;
  // Only the full form carries version and build, so they are zero in every other case; the UP
  // pair comes from a ":UP<n>_<id>" suffix and is zero without one.
  int version, build, major;
  // Compared as a string against GetStr, so an empty string means no minor letter was set.
  const char* minorLetter;
  int transactionId, upNumber, upTransactionId;
};

// The cases show that the "SP" or "ServicePack:" prefix is optional, an upper-case letter is
// stored in lower case ("3B" gives "b"), outer blanks are trimmed and INT_MAX still fits.
TEST(VersionText, ReadsEveryWrittenForm) {
  // In the dotted form the minor number counts letters: "16.1" gives "a", "3.26" gives "z", and
  // "16.0" gives no letter.
  const Accepted cases[] = {
      {"SP16a_1234", VersionTextForm::kSettings, 0, 0, 16, "a", 1234, 0, 0},
      {"16a_1234", VersionTextForm::kSettings, 0, 0, 16, "a", 1234, 0, 0},
      {"16_0", VersionTextForm::kSettings, 0, 0, 16, "", 0, 0, 0},
      {"ServicePack:3B_8", VersionTextForm::kSettings, 0, 0, 3, "b", 8, 0, 0},
      {"SP16a_1234:UP2_5678", VersionTextForm::kSettings, 0, 0, 16, "a", 1234, 2, 5678},
      {"16.1", VersionTextForm::kDotted, 0, 0, 16, "a", 0, 0, 0},
      {"16.0", VersionTextForm::kDotted, 0, 0, 16, "", 0, 0, 0},
      {"3.26", VersionTextForm::kDotted, 0, 0, 3, "z", 0, 0, 0},
      {"SP16a", VersionTextForm::kServicePackName, 0, 0, 16, "a", 0, 0, 0},
      {"SP16", VersionTextForm::kServicePackName, 0, 0, 16, "", 0, 0, 0},
      {"SP16a.1234", VersionTextForm::kServicePackName, 0, 0, 16, "a", 1234, 0, 0},
      {"ServicePack:3B", VersionTextForm::kServicePackName, 0, 0, 3, "b", 0, 0, 0},
      {"16a", VersionTextForm::kServicePackName, 0, 0, 16, "a", 0, 0, 0},
      {"16", VersionTextForm::kServicePackName, 0, 0, 16, "", 0, 0, 0},
      {"V11B80SP16a_1234:UP2_5678", VersionTextForm::kFull, 11, 80, 16, "a", 1234, 2, 5678},
      {"V11B80SP16a_1234", VersionTextForm::kFull, 11, 80, 16, "a", 1234, 0, 0},
      {"V11B80ServicePack:16_7", VersionTextForm::kFull, 11, 80, 16, "", 7, 0, 0},
      {"V0B0SP0_0:UP0_0", VersionTextForm::kFull, 0, 0, 0, "", 0, 0, 0},
      {"  SP16a_1234\t", VersionTextForm::kSettings, 0, 0, 16, "a", 1234, 0, 0},
      {"V2147483647B0SP1_2147483647", VersionTextForm::kFull, INT_MAX, 0, 1, "", INT_MAX, 0, 0},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    FullVersion v;
    std::string error;
    // The form starts as kFull, so for the kFull cases the check below cannot tell a written form
    // from an untouched one.
    VersionTextForm form = VersionTextForm::kFull;
    // ASSERT ends the test at the first refusal and prints the reason it gave.
    ASSERT_TRUE(ParseVersionText(c.text, v, error, &form)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(form, c.form);
    EXPECT_EQ(v.Get(VF_VERSION), c.version);
    EXPECT_EQ(v.Get(VF_BUILD), c.build);
    EXPECT_EQ(v.Get(VF_SPMAJOR), c.major);
    EXPECT_EQ(v.GetStr(VF_SPMINOR), c.minorLetter);
    EXPECT_EQ(v.Get(VF_TRANSACTIONID), c.transactionId);
    // No accepted form sets a revision id, so it must stay zero.
    EXPECT_EQ(v.Get(VF_REVISIONID), 0);
    EXPECT_EQ(v.Get(VF_CUNUMBER), c.upNumber);
    EXPECT_EQ(v.Get(VF_UP_TRANSACTIONID), c.upTransactionId);
  }
}

// The cases cover a lower-case tag, two minor letters, three dotted parts, a missing number after
// "_" or ":UP", inner blanks, values above INT_MAX and a dotted minor above 26.
TEST(VersionText, RefusesTextsThatAreNoVersion) {
  struct Refused {
    const char* text;
    // Searched for as a substring of the error, not compared whole.
    const char* reason;  // part of the message
  };
  const Refused cases[] = {
      {"", "is not a version; expected"},
      {"   ", "is not a version; expected"},
      {"banana", "is not a version; expected"},
      {"SP", "is not a version; expected"},
      {"sp16a", "is not a version; expected"},
      {"SP16ab", "is not a version; expected"},
      {"16.a", "is not a version; expected"},
      {"16.", "is not a version; expected"},
      {".2", "is not a version; expected"},
      {"16.1.5", "is not a version; expected"},
      {"12.5a", "is not a version; expected"},
      {"SP16a_", "is not a version; expected"},
      {"SP16a_12x", "is not a version; expected"},
      {"SP-3a_1", "is not a version; expected"},
      {"SP16a_1234:UP2", "is not a version; expected"},
      {"SP16a_1234:UP2_", "is not a version; expected"},
      {"SP16a_1234:up2_3", "is not a version; expected"},
      {"V11", "is not a version; expected"},
      {"V11B80", "is not a version; expected"},
      {"V11B80SP16a", "is not a version; expected"},
      {"V11B8016_7", "is not a version; expected"},  // no tag: where would the build end?
      {"SP16a.", "is not a version; expected"},
      {"SP 16a", "is not a version; expected"},
      {"SP99999999999a", "the number 99999999999 is larger than 2147483647"},
      {"V1B2147483648SP1_1", "the number 2147483648 is larger than 2147483647"},
      {"16.27", "the minor number 27 is above 26"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    FullVersion v;
    // The outputs are preset so that a refused text can be shown to leave both the version and the
    // form as they were.
    v.Set(VF_SPMAJOR, 42);
    VersionTextForm form = VersionTextForm::kDotted;
    std::string error;
    EXPECT_FALSE(ParseVersionText(c.text, v, error, &form));
    // The message must quote the whole text in single quotes, so an empty text must appear as
    // "''".
    EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(v.Get(VF_SPMAJOR), 42);  // untouched
    EXPECT_EQ(form, VersionTextForm::kDotted);
  }
}

// Each library format of one version must read back and format again to the same text.
TEST(VersionText, ReadsBackWhatTheLibraryWrites) {
  // Built with the same values as the first full-form case among the accepted texts.
  _SPVersion sp(16, 'a', 1234, 0);
  sp.version = 11;
  sp.build = 80;
  const FullVersion source(sp, _UPVersion(2, 5678, ""));
  for (FormatString format : {FS_SP_DOTTED, FS_SP_SHORT, FS_SP_SHORT_PREFIXED, FS_SP_FULL,
                              FS_SP_FULL_PREFIXED, FS_SP_FULL_UP, FS_SP_FULL_PREFIXED_UP,
                              FS_SP_REGISTRY, FS_FULL}) {
    SCOPED_TRACE(format);
    const std::string text = source.formatted_str(format);
    FullVersion v;
    std::string error;
    // The form pointer is left out, so it must be optional.
    ASSERT_TRUE(ParseVersionText(text, v, error)) << error;
    // The texts are compared rather than the fields, since a format that omits a field cannot
    // bring it back.
    EXPECT_EQ(v.formatted_str(format), text);
  }
}

// Each form has its own name, so a message can tell the forms apart.
TEST(VersionText, FormNamesAreDistinct) {
  EXPECT_STREQ(cachepath::VersionTextFormName(VersionTextForm::kSettings),
               "service-pack settings form");
  EXPECT_STREQ(cachepath::VersionTextFormName(VersionTextForm::kDotted), "dotted form");
  EXPECT_STREQ(cachepath::VersionTextFormName(VersionTextForm::kServicePackName),
               "service-pack name");
  EXPECT_STREQ(cachepath::VersionTextFormName(VersionTextForm::kFull), "full form");
}

}  // namespace
