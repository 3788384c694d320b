// The per-query context, key lookup, "|" lists, OS filters, key values through
// format strings (and their errors), and element names.

#include "test_reader_support.h"

#include "support/BoostFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace reader_test;
using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The query context builds its key map from the OS name and the version. OSNAME is always present,
// even when empty. The seven version keys appear only together, and only for a version whose major
// is set and not negative.
TEST(ReaderContext, KeysFromOsNameAndVersion) {
  {
    // A default FullVersion adds no version keys. The dirs stack and the collected paths also
    // start empty, so every query begins from a clean walk state.
    sPathCalculation context("linux-x8664", FullVersion());
    EXPECT_EQ(context.keys, (KeyMap{{"OSNAME", "linux-x8664"}}));
    EXPECT_TRUE(context.dirs.empty());
    EXPECT_TRUE(context.paths.empty());
  }
  {
    // A version built from a major alone shows the numeric fields as "0". SPMINOR, though, becomes
    // the empty text, so a format such as "SP%s%s" later renders "SP1" rather than "SP10".
    sPathCalculation context("", FullVersion(_SPVersion(1)));
    EXPECT_EQ(context.keys, (KeyMap{{"OSNAME", ""},
                                    {"VERSION", "0"},
                                    {"BUILD", "0"},
                                    {"SPMAJOR", "1"},
                                    {"SPMINOR", ""},
                                    {"TRANSACTIONID", "0"},
                                    {"REVISIONID", "0"},
                                    {"CUNUMBER", "0"}}));
  }
  {
    // The worked version with SPMINOR set to 2 shows the minor as the letter "b", while the other
    // fields keep their decimal form.
    FullVersion version = WorkedVersion();
    version.Set(VF_SPMINOR, 2);
    sPathCalculation context("WinX64", version);
    EXPECT_EQ(context.keys, (KeyMap{{"OSNAME", "WinX64"},
                                    {"VERSION", "11"},
                                    {"BUILD", "80"},
                                    {"SPMAJOR", "16"},
                                    {"SPMINOR", "b"},
                                    {"TRANSACTIONID", "1234"},
                                    {"REVISIONID", "5"},
                                    {"CUNUMBER", "7"}}));
  }
  {
    // A negative major counts as no version.
    sPathCalculation context("x", FullVersion(_SPVersion(-3)));
    // Only OSNAME is left, so a query with such a version falls back to the reader's own map for
    // every version key.
    EXPECT_EQ(context.keys.size(), 1u);
  }
  // A default-constructed context holds no keys at all, not even OSNAME. The lookups below use it
  // to ask the reader's map alone.
  sPathCalculation empty;
  EXPECT_TRUE(empty.keys.empty());
}

// Two maps are consulted: the query context first, then the reader's map.
TEST(ReaderKeys, LookupInBothMaps) {
  const KeyMap readerKeys = {{"VERSION", "9"}, {"MEDIAROOT", "/m"}, {"EMPTY", ""}};
  sPathCalculation context("os", WorkedVersion());
  // Without a context, every lookup falls through to readerKeys. This shows which values come only
  // from the query.
  const sPathCalculation none;
  const struct {
    const char* key;
    bool set;
    const char* value;
    const char* valueWithoutContext;
  } table[] = {
      {"VERSION", true, "11", "9"},      // both hold it: the query wins
      {"MEDIAROOT", true, "/m", "/m"},   // the reader's map only
      {"SPMAJOR", true, "16", ""},       // the query only
      {"EMPTY", true, "", ""},           // set to the empty text
      {"version", false, "", ""},        // names compare exactly
      {"", false, "", ""},
  };
  // Each row is checked three ways: whether the key is set, its value with the worked context, and
  // its value with the empty context. An unset key reads as the empty text here; the "*"
  // placeholder belongs to GetKeyValue, not to this lookup.
  for (const auto& row : table) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(IsKeySet(readerKeys, context, row.key), row.set);
    EXPECT_EQ(GetUnformattedKeyValue(readerKeys, context, row.key), row.value);
    EXPECT_EQ(GetUnformattedKeyValue(readerKeys, none, row.key), row.valueWithoutContext);
  }
  // AreKeysSet holds when any one listed key is set. MEDIAROOT alone is enough here, although
  // SPMAJOR is unset without a context.
  EXPECT_TRUE(AreKeysSet(readerKeys, none, {"SPMAJOR", "MEDIAROOT"}));
  EXPECT_FALSE(AreKeysSet(readerKeys, none, {"SPMAJOR", "SPMINOR"}));
  EXPECT_TRUE(AreKeysSet(readerKeys, context, {"SPMAJOR", "SPMINOR"}));
  // An empty key list is never satisfied, even though every listed key would trivially be set.
  EXPECT_FALSE(AreKeysSet(readerKeys, context, {}));
  sPathCalculation minorOnly;
  minorOnly.keys["SPMINOR"] = "";
  // A key set to the empty text still counts as set, so an empty SPMINOR satisfies the pair.
  EXPECT_TRUE(AreKeysSet({}, minorOnly, {"SPMAJOR", "SPMINOR"}));
}

// Splitting rules: each character of the separator string splits, empty tokens are dropped, and
// spaces stay inside tokens. An empty or null separator string leaves the text whole as one token.
TEST(ReaderKeys, Tokens) {
  const struct {
    std::string text;
    const char* separators;
    std::vector<std::string> tokens;
  } table[] = {
      {"A||B|", "|", {"A", "B"}},
      {"|", "|", {}},
      {"", "|", {}},
      {"SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID", "|",
       {"SPMAJOR", "SPMINOR", "TRANSACTIONID", "REVISIONID"}},
      {" a | b", "|", {" a ", " b"}},
      {"a,b|c", ",|", {"a", "b", "c"}},
      {"a b", "|", {"a b"}},
      {"a|b", "", {"a|b"}},
      {"a|b", nullptr, {"a|b"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    EXPECT_THAT(GetTokens(row.text, row.separators), ElementsAreArray(row.tokens));
  }
}

// OS filters compare whole "|"-separated tokens without regard to case. "Win" does not match
// "WinX64", and "linux" does not match "linux-x8664".
TEST(ReaderKeys, OsFilter) {
  const std::string unixList =
      "aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|"
      "linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|"
      "linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64";
  // In the last rows, an empty OS name matches nothing, not even an empty list or "|". An OS name
  // that itself contains "|" is not split, so "a|b" fails against "a|b".
  const struct {
    const char* os;
    const std::string checkValue;
    bool match;
  } table[] = {
      {"WinX64", "WinX64|Windows", true},   {"Windows", "WinX64|Windows", true},
      {"winx64", "WinX64|Windows", true},   {"Win", "WinX64|Windows", false},
      {"linux-x8664", "WinX64|Windows", false},
      {"WINX64", "WinX64", true},           {"Windows", "WinX64", false},
      {"linux-x8664", unixList, true},      {"sol-sparc", unixList, true},
      {"aix52-32", unixList, true},         {"linux-arm64", unixList, true},
      {"linux", unixList, false},           {"", unixList, false},
      {"", "", false},                      {"", "|", false},
      {"a", "||a||", true},                 {"a|b", "a|b", false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.os) + " in " + row.checkValue);
    // The version is left default so that OSNAME is the only key the filter can see.
    sPathCalculation context(row.os, FullVersion());
    // IsVariableValueMatch reads the variable from the query context. Its checkValue is the list
    // to find it in.
    EXPECT_EQ(IsVariableValueMatch("OSNAME", row.checkValue, context), row.match);
    // CheckVariable of a Directory and a File with the same attributes agrees.
    const std::string attributes = " Variable=\"OSNAME\" checkValue=\"" + row.checkValue + "\"";
    // One document per row puts the same Variable and checkValue on a Directory and on its File.
    // This lets both element kinds be checked against the same expected result.
    auto hierarchy = Decode(Document("<Directory Name=\"d\"" + attributes + "><File Name=\"f\"" +
                                     attributes + "/></Directory>"));
    const auto& folder = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
                             .front()
                             .getlistobject(UpdatePatches::FolderStruct::kDirectory)
                             .front();
    const auto& file = folder.getlistobject(UpdatePatches::Folder::kFile).front();
    // Both element kinds reach the same answer as the direct IsVariableValueMatch call, so the
    // filter depends only on the two attributes.
    EXPECT_EQ(CheckVariable(folder, context), row.match);
    EXPECT_EQ(CheckVariable(file, context), row.match);
  }
  // A variable the context does not hold fails; the reader's map is not asked.
  sPathCalculation context("x", FullVersion());
  // VERSION is absent from this context because the version is default. The filter therefore
  // fails, even though "11" would match a worked version.
  EXPECT_FALSE(IsVariableValueMatch("VERSION", "11", context));
  // No Variable, or no checkValue: the element passes.
  auto hierarchy = Decode(Document(R"(<Directory Name="a" checkValue="zzz"/>
                                      <Directory Name="b" Variable="NOTSET"/>)"));
  // Elements with only a checkValue or only a Variable (here one the context lacks) skip filtering
  // entirely, so both Directories pass.
  for (const auto& folder : hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
                                .front()
                                .getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
    EXPECT_TRUE(CheckVariable(folder, context));
  }
}

// One key through an optional format, with the lines the log receives.
TEST(ReaderKeyValue, OneKey) {
  // The log records level 20. Every GetKeyValue call writes one trace line at that level naming
  // the key and format before anything else, which is why each row expects it first.
  RecordingLog log(20);
  // The reader's map holds VERSION as "9". The query's "11" must win, as the first row shows.
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(),
                  {{"MEDIAROOT", "/m"}, {"EMPTY", ""}, {"VERSION", "9"}});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context("os", WorkedVersion());
  const struct {
    const char* key;
    const char* format;
    const char* result;
    std::vector<LogLine> extra;  // lines after the first
  } table[] = {
      {"VERSION", "%s.0.0", "11.0.0", {}},
      {"MEDIAROOT", nullptr, "/m", {}},
      {"EMPTY", nullptr, "", {}},
      {"EMPTY", "CU%s", "CU", {}},
      {"CUNUMBER", "CU%s", "CU7", {}},
      {"SPMINOR", "[%s]", "[]", {}},
      {"UNSET", nullptr, "*", {{"GetKeyValue", -1, "Key UNSET is not set"}}},
      {"UNSET", "%s.0.0", "*", {{"GetKeyValue", -1, "Key UNSET is not set"}}},
      {"VERSION", "%5s|%-4s|", "", {}},  // logged by Boost: checked below
      {"VERSION", "%1$s-%1$s", "11-11", {}},
      {"VERSION", "%%%s%%", "%11%", {}},
      {"VERSION", "%5s", "   11", {}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.key) + " " + (row.format ? row.format : "(null)"));
    log.clear();
    // An unset key gives "*" with or without a format, along with a level -1 "not set" line. A set
    // but empty key goes through the format, so "CU%s" with EMPTY gives "CU".
    EXPECT_EQ(reader.GetKeyValue(row.key, context, row.format), row.result);
    std::vector<LogLine> expected = {
        {"GetKeyValue", 20,
         std::string("Getting values for key [") + row.key + "] and format string [" +
             (row.format ? row.format : "(null)") + "]"}};
    expected.insert(expected.end(), row.extra.begin(), row.extra.end());
    const auto lines = log.lines();
    // A format error is recognised by an empty result with a format given. For example,
    // "%5s|%-4s|" with the single value "11" lacks an argument, so the reader returns "". Boost's
    // exception text is the second line, and its exact words are left to Boost.
    if (std::string(row.result).empty() && row.format != nullptr) {
      ASSERT_EQ(lines.size(), 2u);  // a format error: Boost's own text
      EXPECT_EQ(lines[0], expected[0]);
      EXPECT_EQ(lines[1].function, "GetKeyValue");
      EXPECT_EQ(lines[1].level, -1);
      EXPECT_THAT(lines[1].text, ::testing::StartsWith("boost::"));
    } else {
      EXPECT_EQ(lines, expected);
    }
  }
}

using test_support::AskBoost;
using test_support::BoostOutcome;

// Every format gives what Boost.Format gives (or logs Boost's error text and
// gives the empty string), whichever way the reader renders it.
TEST(ReaderKeyValue, SameRenderingAsBoostFormat) {
  // Every row is rendered both by the reader and directly by Boost.Format over the same values.
  // Any difference in text or in error outcome fails the row.
  RecordingLog log;
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(), {});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context("", FullVersion());
  context.keys = {{"A", "16"}, {"B", "a"}, {"C", "1234"}, {"D", "5"}, {"E", ""},
                  {"P", "%s"}, {"N", std::string("x\0y", 3)}};
  const struct {
    const char* format;
    std::vector<std::string> keys;
  } table[] = {
      {"SP%s%s_%s_R%s", {"A", "B", "C", "D"}},
      {"SP%s%s_%s_R%s", {"A", "E", "C", "D"}},
      {"SP%s%s_%s_R%s", {"A", "B", "C", "D", "A"}},  // too many keys
      {"SP%s%s_%s_R%s", {"A"}},                      // too few
      {"SP%s%s", {"A", "UNSET"}},
      {"%s%s", {"E", "UNSET"}},                      // renders empty
      {"plain", {"A", "B"}},                         // no directive at all
      {"", {"A", "B"}},
      {"%s", {"P", "B"}},
      {"%s-%s", {"P", "P"}},                         // values are never formats
      {"%s.%s", {"N", "N"}},                         // zero bytes kept
      {"%s%", {"A", "B"}},                           // trailing %
      {"%s%q", {"A", "B"}},                          // unknown conversion
      {"%1%-%2%", {"A", "B"}},
      {"%2%-%1%", {"A", "B"}},
      {"%1%-%s", {"A", "B"}},                        // positional mixed with plain
      {"%s%%%s", {"A", "B"}},
      {"%3s|%-3s", {"A", "B"}},
      {"%.1s%s", {"C", "B"}},
      {"%|5|%s", {"A", "B"}},
      {"%|10t|%s", {"A", "B"}},
      {"%x%s", {"A", "B"}},
      {"s%s%ss", {"A", "B"}},
      {"%ss", {"A", "B"}},
      {"%%s%s", {"A", "B"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.format);
    std::vector<std::string> values;
    for (const std::string& key : row.keys) {
      // Values are fetched with an empty reader map. Unset keys such as UNSET contribute the empty
      // text to Boost's argument list, just as the reader's multi-key form feeds them.
      values.push_back(GetUnformattedKeyValue({}, context, key));
    }
    const BoostOutcome boost = AskBoost(row.format, values);
    log.clear();
    const std::string result = reader.GetKeyValue(row.keys, context, row.format);
    if (boost.ok) {
      // When Boost renders the empty text, the reader returns "*" instead. So "%s%s" over E and
      // UNSET gives "*", and nothing is logged.
      EXPECT_EQ(result, boost.text.empty() ? "*" : boost.text);
      EXPECT_EQ(log.lines().size(), 0u);
    } else {
      EXPECT_EQ(result, "");
      // When Boost fails, the reader returns "" and writes exactly one level -1 line: Boost's own
      // error text.
      EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"GetKeyValue", -1, boost.text}}));
    }
    // The one-key form agrees for a single key.
    if (row.keys.size() == 1 || (row.keys.size() > 1 && row.keys[0] == row.keys[1])) {
      // The single-key form is compared against Boost given one value only. It is checked where
      // the row has one key, or where its first two keys are the same.
      const BoostOutcome single = AskBoost(row.format, {values[0]});
      EXPECT_EQ(reader.GetKeyValue(row.keys[0], context, row.format),
                single.ok ? single.text : "");
    }
  }
  // The worked values, letter for letter.
  EXPECT_EQ(reader.GetKeyValue(std::vector<std::string>{"A", "B", "C", "D"}, context,
                               "SP%s%s_%s_R%s"),
            "SP16a_1234_R5");
  // The empty E drops out of the result: "SP" + "16" + "" + "_1234_R" + "5" gives "SP16_1234_R5".
  EXPECT_EQ(reader.GetKeyValue(std::vector<std::string>{"A", "E", "C", "D"}, context,
                               "SP%s%s_%s_R%s"),
            "SP16_1234_R5");
  // Unset keys in the multi-key form become the empty text, not "*". So X, Y and Z vanish, leaving
  // "SP16__R".
  EXPECT_EQ(reader.GetKeyValue(std::vector<std::string>{"A", "X", "Y", "Z"}, context,
                               "SP%s%s_%s_R%s"),
            "SP16__R");
}

// Widths, precisions and argument numbers above the bound are format errors,
// found before the formatter would allocate them.
TEST(ReaderKeyValue, OversizedFieldsAreFormatErrors) {
  // The bound is 4096. Every number in a directive is checked against it: width, precision and
  // argument position, including a width after the "|" form or after a zero flag.
  RecordingLog log;
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(), {{"V", "11"}});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context;
  const char* rejected[] = {
      "%99999999999s",  "%4097s",          "%.99999999999s", "%1$99999999s",
      "%-99999s",       "%|99999s|",       "%099999s",       "%99999999999999999999999s",
      "%99999999999%",  "%2$s%99999$s",    "CU%s%.5000s",    "%|99999t|%s",
      "%0.99999s",      "%+#99999x",       "%s%5000s",
  };
  for (const char* format : rejected) {
    SCOPED_TRACE(format);
    log.clear();
    // Each refused format is logged once per call form. That gives two identical lines for the
    // one-key call and the vector call together.
    EXPECT_EQ(reader.GetKeyValue("V", context, format), "");
    EXPECT_EQ(reader.GetKeyValue(std::vector<std::string>{"V", "V"}, context, format), "");
    const std::string message = std::string("Format string [") + format +
                                "] rejected: a width, precision or argument number exceeds 4096";
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"GetKeyValue", -1, message},
                                                  {"GetKeyValue", -1, message}}));
  }
  // At the bound, and digits in literal text, are fine.
  EXPECT_EQ(reader.GetKeyValue("V", context, "%4096s"), std::string(4094, ' ') + "11");
  // Exactly at the bound, "%4096s" pads "11" to 4096 characters with 4094 leading spaces.
  // Precision 4096 simply cuts nothing.
  EXPECT_EQ(reader.GetKeyValue("V", context, "%.4096s"), "11");
  // Digits outside a directive are literal text and are never measured against the bound.
  EXPECT_EQ(reader.GetKeyValue("V", context, "99999999999_%s_99999"), "99999999999_11_99999");
  // After %T the next character is taken as the fill. The digits here are therefore not refused by
  // the bound check, and the result is whatever Boost renders.
  EXPECT_EQ(reader.GetKeyValue("V", context, "%T99999%s"), AskBoost("%T99999%s", {"11"}).text);
}

// FormatStringValues says how many keys a format fits: exactly the counts for
// which the reader fills it (GetKeyValue renders something rather than ""),
// and -1 with the reader's own reason for a format it refuses whatever the keys.
TEST(ReaderKeyValue, FormatStringValuesIsTheCountTheReaderFills) {
  // FormatStringValues counts the arguments a format consumes. A positional argument used twice,
  // as in "%1$s-%1$s", counts once, and "%%" is no argument. It returns -1, with the error text,
  // for formats refused regardless of keys.
  RecordingLog log;
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(), {{"V", "v"}});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context;
  const struct {
    const char* format;
    long values;
    const char* error;
  } cases[] = {
      {"", 0, ""},
      {"%s.0.0", 1, ""},
      {"SP%s%s_%s_R%s", 4, ""},
      {"%1$s-%1$s", 1, ""},
      {"%2%/%1%", 2, ""},
      {"%%s %s", 1, ""},
      {"%-5s|%05d", 2, ""},
      {"%s.%", -1, "boost::bad_format_string: format-string is ill-formed"},
      {"%5000s", -1,
       "Format string [%5000s] rejected: a width, precision or argument number exceeds 4096"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    std::string error;
    // The error string is written only on -1. Accepted formats leave it empty.
    EXPECT_EQ(FormatStringValues(c.format, error), c.values);
    EXPECT_EQ(error, c.error);
    for (std::size_t keys = 0; keys <= 4; ++keys) {
      SCOPED_TRACE(keys);
      const std::string filled =
          reader.GetKeyValue(std::vector<std::string>(keys, "V"), context, c.format);
      // A non-empty result means the key count fits. For "" with zero keys, Boost renders the
      // empty text and the reader turns it into "*". That counts as filled, which matches the
      // count of 0.
      EXPECT_EQ(!filled.empty(), static_cast<long>(keys) == c.values);
    }
  }
}

// Formats Boost.Format 1.74 mishandles never reach it: "%T%" takes the '%' as
// its fill, so Boost's quick count of directives (which saw an escaped "%%")
// is one short and its parser writes past its table; '0' with both '-' and '_'
// trips an assertion of Debug builds (Release renders on); internal padding
// with ' ' and precision 0 throws std::length_error for a value that does not
// start with a sign. Their neighbours that Boost handles render as Boost
// renders them.
TEST(ReaderKeyValue, FormatsTheFormatterMishandlesAreRefused) {
  // The reader refuses three patterns before calling Boost. Each refusal gives the empty result
  // and one level -1 line naming the format and the reason. Neighbouring formats are still passed
  // to Boost.
  RecordingLog log;
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(), {});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context;
  // S starts with a sign. It shows that internal space padding with precision 0 only fails for
  // values that do not.
  context.keys = {{"V", "/r/v"}, {"W", "w"}, {"S", "+5"}};
  const std::string miscount =
      "a %T directive whose fill character is '%' makes the formatter miscount the directives "
      "that follow";
  const std::string clash =
      "a directive with the flag '0' has both '-' and '_', which the formatter cannot align";
  const std::string fails =
      "a directive with internal padding, a width, the flag ' ' and precision 0 makes the "
      "formatter fail on this value";
  const struct {
    const char* format;
    std::vector<std::string> keys;
    // An empty reason means the format must be accepted and must match Boost. ASSERT_TRUE below
    // stops the run if Boost itself rejects such a neighbour.
    std::string why;  // empty: rendered as Boost renders it
  } table[] = {
      {"%T%%s", {"V"}, miscount},
      {"%T%%s%s", {"V", "W"}, miscount},
      {"%_-0s", {"V"}, clash},
      {"%0-_5s", {"V"}, clash},
      {"%|-0_|", {"V"}, clash},
      {"%1$_-0s%1$s", {"V"}, clash},
      {"%-_0n%s", {"V"}, clash},  // asserted before %n is dropped
      {"%0n%-s", {"V"}, clash},   // the directive after %n inherits its zero padding
      {"%_ 1.0s", {"V"}, fails},
      {"%|_ 9.0s|", {"W"}, fails},
      {"%|_ 9.0|", {"W"}, ""},  // no "s": the precision cuts nothing
      {"%1$_ 3.0s", {"S"}, fails},  // shorter than the width: the fill comes first
      {"%T%x%s", {"V"}, ""},      // the quick count overcounts: harmless
      {"%T%%%s", {}, ""},
      {"%T*%s", {"V"}, ""},
      {"%_-s", {"V"}, ""},
      {"%-05s", {"V"}, ""},
      {"%_05s", {"V"}, ""},
      {"%_ 1.0s", {"S"}, ""},  // a sign first: no space, nothing to fail
      {"%0 3.0s", {"V"}, ""},  // zero padding drops the space
      {"%_ 3.1s", {"V"}, ""},
      {"%5n%s", {"W"}, ""},  // the width of %n carries over: "    w"
      {"%-9n%=n%s|", {"W"}, ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.format);
    log.clear();
    const std::string result = reader.GetKeyValue(row.keys, context, row.format);
    if (row.why.empty()) {
      std::vector<std::string> values;
      for (const std::string& key : row.keys) values.push_back(context.keys[key]);
      const BoostOutcome boost = AskBoost(row.format, values);
      ASSERT_TRUE(boost.ok) << boost.text;
      EXPECT_EQ(result, boost.text);
      EXPECT_EQ(log.lines().size(), 0u);
    } else {
      EXPECT_EQ(result, "");
      // The expected line joins "Format string [", the format, "] rejected: " and the reason. This
      // is the same message shape the bound check uses.
      EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"GetKeyValue", -1,
                                                    std::string("Format string [") + row.format +
                                                        "] rejected: " + row.why}}));
    }
  }
  // From a layout: the directory's name fails, the query goes on with "*".
  for (const char* format : {"%T%%s", "%_-0s"}) {
    SCOPED_TRACE(format);
    RecordingLog queryLog;
    // The inner Directory is named by a Key whose formatString is refused. The outer MEDIAROOT
    // supplies "/r" as the path's first part.
    ReaderOver layout(Document(std::string("<Directory Key=\"MEDIAROOT\"><CacheDirectoryType "
                                           "Type=\"MEDIA_ROOT\"/><Directory Key=\"K\" formatString=\"") +
                               format + "\"><CacheDirectoryType Type=\"DVD_ROOT\"/></Directory></Directory>"),
                      queryLog.get(), {{"MEDIAROOT", "/r"}, {"K", "/r/v"}});
    EXPECT_EQ(layout.reader->GetFolderLocation(UpdatePatches::DVD_ROOT, "", ZeroVersion(), false),
              "/r/*");
    const auto lines = queryLog.lines();
    ASSERT_FALSE(lines.empty());
    // The refusal is the last line the query writes, so it is checked through the log's back
    // entry.
    EXPECT_THAT(lines.back().text, ::testing::HasSubstr("rejected: "));
  }
}

// Every format of up to three characters from the directive alphabet, and
// every directive built from flags, widths, precisions and conversions, over
// values that exercise padding, truncation and sign handling: the reader's
// result and error are Boost's (or a refusal of what Boost mishandles).
TEST(ReaderKeyValue, ShortFormatsAndDirectivesAsBoostFormat) {
  // Formats run against Boost in bulk. Only refusals whose text names a clash or a failing value
  // are skipped. Every other outcome, including errors, must match Boost exactly.
  RecordingLog log;
  ReaderOver over(Document("<Directory Name=\"x\"/>"), log.get(), {});
  const XmlCacheReader& reader = over.impl();
  sPathCalculation context;
  context.keys = {{"A", "16"}, {"B", "a"}, {"E", ""}, {"P", "+5"}, {"M", "-"}, {"L", "abcdefghij"}};
  const std::vector<std::vector<std::string>> keySets = {
      {}, {"A"}, {"E"}, {"P"}, {"L"}, {"A", "B"}, {"L", "M"}, {"E", "P", "L"}};
  std::vector<std::string> formats;
  // The alphabet has 23 characters, so lengths one to three give 23 + 529 + 12167 = 12719 formats.
  const std::string alphabet = "%sT1$-_0|.5 +=tnc2#*xI3";
  // Starting from one empty prefix makes the first pass produce the single characters. Each later
  // pass extends every previous string by one character.
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 3; ++length) {
    std::vector<std::string> longer;
    for (const std::string& prefix : shorter) {
      for (char c : alphabet) longer.push_back(prefix + c);
    }
    formats.insert(formats.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  // There are 18 flag sets. Together with 2 positions, 4 widths, 5 precisions, 6 conversions and
  // both directive forms, they give 2·18·4·5·6·2 = 8640 formats.
  const std::vector<std::string> flagSets = {"", "-", "_", "0", " ", "+", "=", "- ", "_ ", "0 ",
                                             "=0", "= ", "+ ", "_=", "-=", "0+", "#", "-_"};
  for (const char* position : {"", "1$"}) {
    for (const std::string& flags : flagSets) {
      for (const char* width : {"", "1", "3", "12"}) {
        for (const char* precision : {"", ".", ".0", ".1", ".4"}) {
          for (const char* conversion : {"s", "c", "d", "t", "T*", "n"}) {
            // Angle brackets surround each directive, so any padding or truncation shows against
            // fixed text on both sides.
            formats.push_back(std::string("<%") + position + flags + width + precision + conversion +
                              ">");
            formats.push_back(std::string("<%|") + position + flags + width + precision +
                              conversion + "|>");
          }
        }
      }
    }
  }
  // After %n the next directive starts from what the %n set (Boost reuses its
  // record): flags, width and fill carry over.
  for (const char* first : {"", "-", "_", "0", " ", "=", "+", "5", "-3", "_4", "03", " 2", "=6", "1$", "T*"}) {
    // 15 first directives times 11 second ones add 165 formats that test what %n leaves for the
    // directive after it.
    for (const char* second : {"s", "-s", "_s", "0s", " s", "=s", "3s", "2.1s", "1$s", "t", "n%s"}) {
      formats.push_back(std::string("<%") + first + "n%" + second + ">");
    }
  }
  int compared = 0;
  for (const std::string& format : formats) {
    for (const auto& keys : keySets) {
      log.clear();
      const std::string result = reader.GetKeyValue(keys, context, format.c_str());
      const auto lines = log.lines();
      // Only the "cannot align" and "fail on this value" refusals are skipped. A miscount refusal
      // is still compared with Boost's outcome.
      if (!lines.empty() && (lines.front().text.find("cannot align") != std::string::npos ||
                             lines.front().text.find("fail on this value") != std::string::npos)) {
        continue;  // what Boost mishandles (checked above)
      }
      std::vector<std::string> values;
      for (const std::string& key : keys) values.push_back(context.keys[key]);
      const BoostOutcome boost = AskBoost(format, values);
      ++compared;
      if (boost.ok) {
        // As in the single-row test, Boost's empty rendering appears from the reader as "*".
        ASSERT_EQ(result, boost.text.empty() ? "*" : boost.text) << format << " over " << keys.size();
        ASSERT_TRUE(lines.empty()) << format;
      } else {
        ASSERT_EQ(result, "") << format;
        ASSERT_EQ(lines, (std::vector<LogLine>{{"GetKeyValue", -1, boost.text}})) << format;
      }
    }
  }
  // About 21524 formats over 8 key sets run about 172000 comparisons. The bound of 100000 confirms
  // the skips did not swallow most of them.
  EXPECT_GT(compared, 100000);
}

// Element names: Name, then Key (through formatString), then Variable.
TEST(ReaderElementString, Precedence) {
  const struct {
    const char* attributes;
    KeyMap readerKeys;
    bool queryVersion;  // the worked version, else a zero one
    const char* name;
    std::vector<LogLine> debugLines;  // lines written with Debug (level -1)
  } table[] = {
      {R"(Name="n" Key="VERSION" Variable="OSNAME")", {}, true, "n", {}},
      {R"(Name="" Key="VERSION")", {}, true, "", {}},
      {R"(Key="VERSION" Variable="OSNAME")", {}, true, "11", {}},
      {R"(Key="VERSION" formatString="%s.0.0")", {}, true, "11.0.0", {}},
      {R"(Key="VERSION" formatString="%s.0.0")", {}, false, "VERSION", {}},
      {R"(Key="VERSION" formatString="%s.0.0")", {{"VERSION", "9"}}, false, "9.0.0", {}},
      {R"(Key="EMPTY")", {{"EMPTY", ""}}, false, "", {}},
      {R"(Key="SPMAJOR|SPMINOR" formatString="SP%s%s")", {}, true, "SP16", {}},
      {R"(Key="SPMAJOR|SPMINOR" formatString="SP%s%s")", {}, false, "*", {}},
      {R"(Key="SPMAJOR|SPMINOR")", {}, true, "SPMAJOR|SPMINOR", {}},
      {R"(Key="SPMAJOR|SPMINOR")", {}, false, "*", {}},
      {R"(Key="A|B")", {{"A|B", "whole"}}, false, "*", {}},
      {R"(Key="A|B")", {{"A|B", "whole"}, {"A", "a"}}, false, "whole", {}},
      {R"(Key="|VERSION|" formatString="V%s")", {}, true, "V11", {}},
      {R"(Key="SPMAJOR|SPMINOR" formatString="%s")", {}, true, "",
       {{"GetKeyValue", -1, AskBoost("%s", {"16", ""}).text}}},
      {R"(Key="SPMINOR|SPMINOR" formatString="%s%s")", {}, true, "*", {}},
      {R"(Key="VERSION" formatString="SP%s%s_%s_R%s")", {}, true, "",
       {{"GetKeyValue", -1, AskBoost("SP%s%s_%s_R%s", {"11"}).text}}},
      {R"(Key="VERSION" formatString="CU%99999999999s")", {}, true, "",
       {{"GetKeyValue", -1,
         "Format string [CU%99999999999s] rejected: a width, precision or argument number "
         "exceeds 4096"}}},
      {R"(Variable="OSNAME")", {}, true, "linux-x8664", {}},
      {R"(Variable="OSNAME" checkValue="zzz")", {}, true, "linux-x8664", {}},
      {R"(Variable="VERSION")", {{"VERSION", "9"}}, false, "VERSION", {}},
      {R"(formatString="%s" checkValue="a")", {}, true, "",
       {{"GetElementString", -1, "No element identifier"}}},
      {R"()", {}, true, "", {{"GetElementString", -1, "No element identifier"}}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.attributes);
    // Each row gets its own log, so the level -1 lines compared below belong to that row alone.
    RecordingLog log;
    // The same attributes on a Directory and on a File give the same name.
    ReaderOver over(Document(std::string("<Directory ") + row.attributes + "><File " +
                             row.attributes + "/></Directory>"),
                    log.get(), row.readerKeys);
    const XmlCacheReader& reader = over.impl();
    // The zero version adds no version keys, so rows using it test what the reader's map alone
    // supplies.
    sPathCalculation context("linux-x8664", row.queryVersion ? WorkedVersion() : ZeroVersion());
    const auto& folder = over.top();
    const auto& file = folder.getlistobject(UpdatePatches::Folder::kFile).front();
    for (int which = 0; which < 2; ++which) {
      log.clear();
      const std::string name = which == 0 ? reader.GetElementString(&folder, context)
                                          : reader.GetElementString(&file, context);
      EXPECT_EQ(name, row.name) << (which == 0 ? "Directory" : "File");
      std::vector<LogLine> debugLines;
      for (const LogLine& line : log.lines()) {
        // Only level -1 lines are compared. The level-20 trace lines that GetKeyValue writes would
        // otherwise differ between rows.
        if (line.level == -1) debugLines.push_back(line);
      }
      EXPECT_EQ(debugLines, row.debugLines);
    }
  }
}

// stripHeadingPath removes the prefix only when the path starts with the whole prefix, trailing
// separator included. So "/var/cache" is kept whole and "/a" loses only its leading "/".
TEST(ReaderPaths, JoiningAndStripping) {
  const struct {
    std::string path;
    std::string prefix;
    std::string result;
  } table[] = {
      {"/cache/media/11.0.0", "/cache/", "media/11.0.0"},
      {"x/var/cache/a", "/var/cache/", "x/var/cache/a"},
      {"/var/cache", "/var/cache/", "/var/cache"},
      {"/var/cache/", "/var/cache/", ""},
      {"/a/b", "", "/a/b"},
      {"", "/", ""},
      {"/a", "/", "a"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.path + " - " + row.prefix);
    std::string path = row.path;
    stripHeadingPath(path, row.prefix);
    EXPECT_EQ(path, row.result);
  }
  // GetReversedStack lists the entries bottom first, from the first push to the top, and leaves
  // the stack's size and top as they were.
  UpdatePatches::Folder a, b, c;
  DirStack stack;
  EXPECT_THAT(GetReversedStack(stack), IsEmpty());
  stack.push(&a);
  stack.push(&b);
  stack.push(&c);
  EXPECT_THAT(GetReversedStack(stack), ElementsAre(&a, &b, &c));
  EXPECT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack.top(), &c);
}

TEST(ReaderPaths, BuildPathStringChangesTheCallersString) {
  RecordingLog log;
  ReaderOver over(BuiltInText("local"), log.get(), {{"MEDIAROOT", "/cache"}});
  const XmlCacheReader& reader = over.impl();
  std::string path = "/cache/media/11.0.0";
  EXPECT_EQ(reader.BuildPathString(path, false), "/cache/media/11.0.0");
  EXPECT_EQ(path, "/cache/media/11.0.0");
  // With stripping, the reader's MEDIAROOT "/cache" and the following separator are removed. The
  // stripped text is also written back into the caller's string.
  EXPECT_EQ(reader.BuildPathString(path, true), "media/11.0.0");
  EXPECT_EQ(path, "media/11.0.0");
  std::string empty;
  // An empty path stays empty when stripped.
  EXPECT_EQ(reader.BuildPathString(empty, true), "");
}

TEST(ReaderKeys, GetAndSetKeys) {
  RecordingLog log;
  // The reader's map starts as the keys passed at construction. The built-in layout's own default
  // values are not merged into GetKeys here.
  ReaderOver over(BuiltInText("local-sbs"), log.get(), {{"MEDIAROOT", "/a"}});
  XmlCacheReader& reader = over.impl();
  EXPECT_EQ(reader.GetKeys(), (KeyMap{{"MEDIAROOT", "/a"}}));
  reader.SetKeyValue("MEDIAROOT", "/b");
  // SetKeyValue overwrites an existing key and adds a new one.
  reader.SetKeyValue("VERSION", "12");
  EXPECT_EQ(reader.GetKeys(), (KeyMap{{"MEDIAROOT", "/b"}, {"VERSION", "12"}}));
  // The zero version gives the query no VERSION, so the reader's "12" is used and rendered as
  // "12.0.0". The "*" stands for a name whose key stays unset, and "/b" is the new MEDIAROOT.
  EXPECT_EQ(reader.GetFileLocation(UpdatePatches::HOTFIXES_CONFIG_FILE, "", ZeroVersion(), false),
            "/b/OxMedia/12.0.0/*/HotfixConfiguration.xml");
  // Later changes are not written back into the document.
  const auto& entries = over.folderStruct()
                            .getObjectAccessor(UpdatePatches::FolderStruct::kDefaultValues)
                            ->getlistobject(UpdatePatches::KeyValueList::kKeyValue);
  // The document's DefaultValues list still has its one entry with the original "/a". SetKeyValue
  // changes only the reader's map.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries.front().getcstr(UpdatePatches::KeyValuePair::kresult), "/a");
}

}  // namespace
