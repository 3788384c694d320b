// The service-pack version: minor mapping, constructors, parsers, string forms,
// their round trips and the comparisons.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A record with every member set to a distinct, recognisable value.
_SPVersion Marked() {
  // The four constructor arguments are major, minor byte, transaction id and revision id, in that
  // order, as the constructor test below shows. Version, build, friendly name and timestamp have
  // no constructor slot, so they are assigned afterwards. Minor 'c' reads as number 3.
  _SPVersion v(9, 'c', 77, 5);
  v.version = 11;
  v.build = 80;
  v.friendlyName = "keep";
  v.timestamp = 42;
  return v;
}

// Compares all eight members one by one, so a parser or copy that touches the wrong field fails
// here. The minor is widened to int so a mismatch prints as a number rather than as a raw,
// possibly unprintable char.
void ExpectSameRecord(const _SPVersion& actual, const _SPVersion& expected) {
  EXPECT_EQ(actual.version, expected.version);
  EXPECT_EQ(actual.build, expected.build);
  EXPECT_EQ(actual.major, expected.major);
  EXPECT_EQ(static_cast<int>(actual.minor), static_cast<int>(expected.minor));
  EXPECT_EQ(actual.friendlyName, expected.friendlyName);
  EXPECT_EQ(actual.timestamp, expected.timestamp);
  EXPECT_EQ(actual.transactionId, expected.transactionId);
  EXPECT_EQ(actual.revisionId, expected.revisionId);
}

// Letters of either case map to 1 to 26. Any other byte is its own number, and its letter is 96
// plus that number, wrapped to a signed char. For example, stored 2 gives number 2 and letter 96 +
// 2 = 98, 'b'. Stored -1 gives 95.
TEST(SPVersionMinor, MapsLettersOfEitherCaseAndKeepsOtherValues) {
  struct Case {
    int stored;  // the minor byte
    int number;
    int letter;  // code of getMinorAlpha as a signed char
  };
  // The boundary bytes on each side of both letter ranges take the numeric path. For '@' (64) the
  // letter is 96 + 64 = 160, which reads back as -96 in a signed char. The digit '5' is byte 53,
  // not the number 5.
  const Case cases[] = {
      {0, 0, 0},
      {'A', 1, 'a'},
      {'a', 1, 'a'},
      {'B', 2, 'b'},
      {'Z', 26, 'z'},
      {'z', 26, 'z'},
      {2, 2, 'b'},
      {26, 26, 'z'},
      {'@', 64, static_cast<signed char>(96 + 64)},    // just below A
      {'[', 91, static_cast<signed char>(96 + 91)},    // just above Z
      {'`', 96, static_cast<signed char>(96 + 96)},    // just below a
      {'{', 123, static_cast<signed char>(96 + 123)},  // just above z
      {'5', 53, static_cast<signed char>(96 + 53)},    // a digit is a number, not a letter
      {-1, -1, 95},                                    // byte 0xFF
      {-96, -96, 0},                                   // 96 + -96 is 0: no letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    // The static mapper takes a char, so the int is narrowed first. For -1 this gives the byte
    // 0xFF.
    const char stored = static_cast<char>(c.stored);
    // The static mapper and the member getter are both checked because the constructor stores the
    // int through its own path. The two must agree for every row.
    EXPECT_EQ(_SPVersion::getMinorVersionNumber(stored), c.number);
    _SPVersion v(16, c.stored, 0, 0);
    EXPECT_EQ(v.getMinorNum(), c.number);
    // Both sides are taken as signed char before widening, so the expected codes above 127 compare
    // the same whether plain char is signed or not.
    EXPECT_EQ(static_cast<int>(static_cast<signed char>(v.getMinorAlpha())), c.letter);
  }
}

// One minor is given three ways, as number 1, as 'A' and as 'a', and all three must render
// identically. ToFullStr(true) ends in the transaction id after an underscore, which is 0 here.
TEST(SPVersionMinor, NumberAndLetterFormsRenderAlike) {
  const _SPVersion asNumber(16, 1, 0, 0);
  const _SPVersion asUpper(16, 'A', 0, 0);
  const _SPVersion asLower(16, 'a', 0, 0);
  for (const _SPVersion* v : {&asNumber, &asUpper, &asLower}) {
    EXPECT_EQ(v->getMinorNum(), 1);
    EXPECT_EQ(v->getMinorAlpha(), 'a');
    EXPECT_EQ(v->ToFullStr(true), "SP16a_0");
    EXPECT_EQ(v->ToNumStr(), "16.1");
  }
}

// Only major and minor decide emptiness. Major -1 counts as set, so the check is for non-zero, not
// for positive.
TEST(SPVersionRecord, IsEmptyOnlyWithoutMajorAndMinor) {
  EXPECT_TRUE(_SPVersion().IsEmpty());
  EXPECT_TRUE(_SPVersion(0, 0, 1234, 7).IsEmpty());  // the ids do not count
  EXPECT_FALSE(_SPVersion(0, 'a', 0, 0).IsEmpty());
  EXPECT_FALSE(_SPVersion(1, 0, 0, 0).IsEmpty());
  EXPECT_FALSE(_SPVersion(-1).IsEmpty());
}

// The default constructor must match the four-zero constructor member for member. The explicit
// checks then pin every one of those members to zero or empty.
TEST(SPVersionRecord, NumericConstructorsSetTheirMembersAndDefaultTheRest) {
  const _SPVersion none;
  ExpectSameRecord(none, _SPVersion(0, 0, 0, 0));
  EXPECT_EQ(none.version, 0);
  EXPECT_EQ(none.build, 0);
  EXPECT_EQ(none.major, 0);
  EXPECT_EQ(none.minor, 0);
  EXPECT_EQ(none.friendlyName, "");
  EXPECT_EQ(none.timestamp, 0);
  EXPECT_EQ(none.transactionId, 0);
  EXPECT_EQ(none.revisionId, 0);

  // The one-argument form sets only the major. The minor and the ids stay zero.
  const _SPVersion majorOnly(16);
  EXPECT_EQ(majorOnly.major, 16);
  EXPECT_EQ(majorOnly.minor, 0);
  EXPECT_EQ(majorOnly.transactionId, 0);

  // 258 is 256 + 2, so narrowing to a byte keeps 2.
  const _SPVersion four(16, 258, -4, 7);  // the minor keeps its low 8 bits
  EXPECT_EQ(four.major, 16);
  EXPECT_EQ(static_cast<int>(four.minor), 2);
  EXPECT_EQ(four.transactionId, -4);
  EXPECT_EQ(four.revisionId, 7);
  EXPECT_EQ(four.version, 0);
  EXPECT_EQ(four.build, 0);
}

// The name overloads take the name, the friendly name, the timestamp, the transaction id and the
// revision id. The name supplies only major and minor here. Its ".1234" is parsed, but the
// explicit transaction id then overwrites it.
TEST(SPVersionRecord, NameConstructorsParseTheNameAndTakeTheIdsGiven) {
  const std::string name = "SP16a.1234";
  const _SPVersion fromString(name, "Pack 16a", 100, 55, 7);
  const _SPVersion fromChars(name.c_str(), "Pack 16a", 100, 55, 7);
  for (const _SPVersion* v : {&fromString, &fromChars}) {
    EXPECT_EQ(v->major, 16);
    EXPECT_EQ(v->minor, 'a');
    EXPECT_EQ(v->transactionId, 55);  // the argument replaces the name's .1234
    EXPECT_EQ(v->revisionId, 7);
    EXPECT_EQ(v->timestamp, 100);
    EXPECT_EQ(v->friendlyName, "Pack 16a");
    EXPECT_EQ(v->version, 0);
    EXPECT_EQ(v->build, 0);
  }
  // Null name and null friendly name are read as empty rather than crashing.
  const _SPVersion nulls(static_cast<const char*>(nullptr), nullptr, 1, 2, 3);
  // The null name yields major 0 and minor 0, which makes the record empty. The explicit
  // transaction id 2 is still stored.
  EXPECT_TRUE(nulls.IsEmpty());
  EXPECT_EQ(nulls.friendlyName, "");
  EXPECT_EQ(nulls.transactionId, 2);
}

// Copy construction, assignment and self-assignment must all carry every member, including
// friendly name and timestamp.
TEST(SPVersionRecord, CopyAndAssignmentCopyEveryMember) {
  const _SPVersion source = Marked();
  const _SPVersion copy(source);
  ExpectSameRecord(copy, source);
  _SPVersion assigned;
  assigned = source;
  ExpectSameRecord(assigned, source);
  // Assigning an object to itself must leave every member as it was, not cleared or half-copied.
  assigned = assigned;  // self-assignment keeps the values
  ExpectSameRecord(assigned, source);
}

// One parser input and the three members a name can set. A minor of 0 means no minor was found.
struct NameCase {
  const char* name;  // may be null
  int major;
  int minor;  // the stored byte
  int transactionId;
};

// Each case's name parsed by `parse` into Marked(): the major, minor and
// transaction id become the case's, every other member stays as it was.
template <std::size_t N, class Parse>
void ExpectParsed(const NameCase (&cases)[N], Parse parse) {
  // The trace shows the name, or "(null)", so a failing row can be identified in the output.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    _SPVersion v = Marked();
    parse(v, c.name);
    // The expected record starts from the same Marked() values. Only the three parsed members are
    // overwritten, so a parser that touches version, build, revision, name or timestamp fails the
    // comparison.
    _SPVersion expected = Marked();
    expected.major = c.major;
    expected.minor = static_cast<char>(c.minor);
    expected.transactionId = c.transactionId;
    ExpectSameRecord(v, expected);
  }
}

// SetSPName finds the tag "ServicePack:" or "SP" anywhere in the text; without a tag, the whole
// text is read. The transaction id changes only when a dot follows the minor: "SP16a." gives 0,
// while "12.5", which has no tag, keeps 77. Numbers outside int clamp to INT_MAX or INT_MIN.
TEST(SPVersionParsers, SetSPName) {
  // Every case starts from Marked(): transaction id 77, and version, build,
  // revision id, friendly name and timestamp that no name may touch.
  const NameCase cases[] = {
      {"SP16a", 16, 'a', 77},
      {"SP16a.1234", 16, 'a', 1234},
      {"ServicePack:3B", 3, 'B', 77},
      {"ServicePack:7.42", 7, 0, 42},
      {"16a", 16, 'a', 77},
      {"SP16", 16, 0, 77},
      {"SP16A.9", 16, 'A', 9},
      {"12.5", 12, 0, 77},  // no tag: the dot is not looked at
      {"", 0, 0, 77},
      {nullptr, 0, 0, 77},
      {"SP", 0, 0, 77},      // the P belongs to the tag
      {"SP.5", 0, 0, 5},     // nothing of the name is left after the tag
      {"ServicePack:", 0, 0, 77},
      {"xSP3c", 3, 'c', 77},  // the tag may come anywhere
      {"SP 16b", 16, 'b', 77},
      {"SP-2a", -2, 'a', 77},
      {"SP+4", 4, 0, 77},
      {"SPabc", 0, 'c', 77},
      {"abc", 0, 'c', 77},
      {"sp16a.5", 0, 0, 77},  // the tag is case-sensitive
      {"SP16a.1234x", 16, 'a', 1234},
      {"SP16a.", 16, 'a', 0},
      {"SP16\xE9", 16, 0, 77},  // only ASCII letters are minors
      {"  7", 7, 0, 77},
      {"SP99999999999a", INT_MAX, 'a', 77},  // clamped, not undefined
      {"SP-99999999999", INT_MIN, 0, 77},
      {"SP2147483648", INT_MAX, 0, 77},
      {"SP-2147483648", INT_MIN, 0, 77},
      {"SP16a.99999999999", 16, 'a', INT_MAX},
  };
  // The lambda hands the raw pointer through unchanged, so the null row reaches SetSPName as null.
  ExpectParsed(cases, [](_SPVersion& v, const char* name) { v.SetSPName(name); });
}

// Unlike SetSPName, the transaction id here always comes from the text after the first underscore,
// and is 0 when there is none. The dot is not used for it: "SP16a.7_1234" gives 1234. Major and
// minor follow the SetSPName rules.
TEST(SPVersionParsers, SetSPFromRegistry) {
  const NameCase cases[] = {
      {"SP16a_1234", 16, 'a', 1234},
      {"16a_1234", 16, 'a', 1234},
      {"SP16a.1234", 16, 'a', 0},  // no underscore: transaction id 0
      {"SP16a.7_1234", 16, 'a', 1234},
      {"ServicePack:3B_8", 3, 'B', 8},
      {"16_-5", 16, 0, -5},
      {"-3b_-5", -3, 'b', -5},
      {"_5", 0, 0, 5},
      {"", 0, 0, 0},
      {"SP3b_", 3, 'b', 0},
      {"SP16a_1234_9", 16, 'a', 1234},
      {"SP16a_ 12x", 16, 'a', 12},
      {"SP16a_99999999999", 16, 'a', INT_MAX},
      {"SP16a_-99999999999", 16, 'a', INT_MIN},
      {"garbage", 0, 'e', 0},  // the library reads anything; 0 where no number is
  };
  ExpectParsed(cases, [](_SPVersion& v, const char* name) { v.SetSPFromRegistry(name); });
}

// The major is read before the dot and the minor number after it. The minor is stored as that
// number, not as a letter, and keeps its low 8 bits. An empty side leaves its field alone, while a
// non-numeric side reads 0, so "abc.xyz" gives 0 and 0.
TEST(SPVersionParsers, SetUsingDotNotation) {
  // Start: major 9, minor c; an empty side keeps its field.
  const NameCase cases[] = {
      {"16.1", 16, 1, 77},
      {"16", 16, 'c', 77},
      {".2", 9, 2, 77},
      {"16.", 16, 'c', 77},
      {"", 9, 'c', 77},
      {".", 9, 'c', 77},
      {"16.0", 16, 0, 77},
      {"16.258", 16, 2, 77},  // low 8 bits
      {"-4.-1", -4, -1, 77},
      {"abc.xyz", 0, 0, 77},
      {"16.1.5", 16, 1, 77},
      {" 16 . 2", 16, 2, 77},
      {"99999999999.3", INT_MAX, 3, 77},
      {"-99999999999.3", INT_MIN, 3, 77},
  };
  ExpectParsed(cases, [](_SPVersion& v, const char* name) { v.SetUsingDotNotation(name); });
}

// The message's dotted spVersion is parsed as in SetUsingDotNotation. When it is present, the
// transaction id and friendly name are replaced too, by 0 and "" if their fields are absent.
// Without spVersion nothing changes, even when the other fields are set.
TEST(SPVersionParsers, SetWithPatchInformationXML) {
  using Msg = OxInstallManager::PatchInformation;
  struct Case {
    const char* label;
    const char* spVersion;  // null: field absent
    bool withTransaction;
    const char* friendlyName;  // null: field absent
    bool changes;
    int major, minor, transactionId;
    const char* expectedName;
  };
  const Case cases[] = {
      {"all fields", "16.1", true, "Pack", true, 16, 1, 1234, "Pack"},
      {"dotted only", "16.2", false, nullptr, true, 16, 2, 0, ""},
      {"major only", "17", true, nullptr, true, 17, 'c', 1234, ""},
      {"empty dotted", "", false, "Name", true, 9, 'c', 0, "Name"},
      {"no spVersion", nullptr, true, "Pack", false, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Msg message;
    // Each field is set only when the row asks for it, so a missing field and an empty one are
    // tested separately.
    if (c.spVersion) message.setstring(Msg::kspVersion, c.spVersion);
    if (c.withTransaction) message.setint64(Msg::ktransactionID, 1234);
    if (c.friendlyName) message.setstring(Msg::kfriendlyName, c.friendlyName);

    _SPVersion v = Marked();
    v.SetWithPatchInformationXML(&message);
    _SPVersion expected = Marked();
    // Rows marked as unchanged keep the full Marked() record, friendly name included.
    if (c.changes) {
      expected.major = c.major;
      expected.minor = static_cast<char>(c.minor);
      expected.transactionId = c.transactionId;
      expected.friendlyName = c.expectedName;
    }
    ExpectSameRecord(v, expected);

    // The constructor starts from defaults instead.
    const _SPVersion constructed(&message);
    // Building from the message must equal default construction followed by the setter. Any record
    // the constructor leaves is therefore the default plus whatever the message sets.
    _SPVersion fromDefaults;
    fromDefaults.SetWithPatchInformationXML(&message);
    ExpectSameRecord(constructed, fromDefaults);
  }
  // A null message leaves the target untouched, and the pointer constructor then yields the
  // default record.
  _SPVersion v = Marked();
  v.SetWithPatchInformationXML(nullptr);
  ExpectSameRecord(v, Marked());
  ExpectSameRecord(_SPVersion(static_cast<const Msg*>(nullptr)), _SPVersion());
}

// Each row sets only the listed integer fields. With no version field, the version comes from the
// release id: release id 16 gives 11. When a version field is present it wins, and the release id
// is then ignored.
TEST(SPVersionMessages, ConstructionReadsOnlyTheFieldsThatAreSet) {
  using Msg = UpdatePatches::SPVersion;
  struct Field {
    RkIntField field;
    std::int64_t value;
  };
  struct Case {
    const char* label;
    std::vector<Field> ints;
    const char* friendlyName;
    _SPVersion expected;
  };
  // In the "every field" row the release id 99 has no effect, because the version field 12 is also
  // set.
  _SPVersion all(16, 'a', 1234, 7);
  all.version = 12;
  all.build = 80;
  all.friendlyName = "Pack";
  all.timestamp = 1700000000;
  _SPVersion fromRelease;
  fromRelease.version = 11;
  // Major 0x100000005 keeps its low 32 bits, 5. Minor 258 keeps its low byte, 2. Version
  // 0x80000000 keeps its bit pattern, which as an int is INT_MIN.
  _SPVersion truncated(5, 2, -1, 0);
  truncated.version = static_cast<int>(0x80000000u);
  _SPVersion releaseEdge;
  releaseEdge.version = -5;  // low word of INT64_MIN is 0

  const Case cases[] = {
      {"nothing set", {}, nullptr, _SPVersion()},
      {"release id only", {{Msg::kReleaseId, 16}}, nullptr, fromRelease},
      {"version wins over release id", {{Msg::kReleaseId, 16}, {Msg::kVersion, 12}}, nullptr,
       [] { _SPVersion v; v.version = 12; return v; }()},
      {"every field",
       {{Msg::kMajor, 16}, {Msg::kMinor, 'a'}, {Msg::kRevisionId, 7}, {Msg::kTransactionId, 1234},
        {Msg::kVersion, 12}, {Msg::kReleaseId, 99}, {Msg::kBuild, 80},
        {Msg::kTimestamp, 1700000000}},
       "Pack", all},
      {"64-bit values keep their low bits",
       {{Msg::kMajor, 0x100000005LL}, {Msg::kMinor, 258}, {Msg::kTransactionId, -1},
        {Msg::kVersion, 0x80000000LL}},
       nullptr, truncated},
      {"extreme release id", {{Msg::kReleaseId, INT64_MIN}}, nullptr, releaseEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Msg message;
    // Only the fields listed for the row are set. Every other field stays absent from the message.
    for (const Field& f : c.ints) message.setint64(f.field, f.value);
    if (c.friendlyName) message.setstring(Msg::kFriendlyName, c.friendlyName);
    // This uses the constructor taking the message by reference, not the pointer-taking setter
    // used for PatchInformation.
    ExpectSameRecord(_SPVersion(message), c.expected);
  }
}

// Of all the fields set, only major, minor and transaction id reach the result. Revision, version,
// build, timestamp and name stay at their defaults.
TEST(SPVersionMessages, PopulateSPVersionFromXMLTakesMajorMinorAndTransactionOnly) {
  using Msg = UpdatePatches::SPVersion;
  Msg message;
  message.setint64(Msg::kMajor, 16);
  message.setint64(Msg::kMinor, 1);
  message.setint64(Msg::kTransactionId, 1234);
  message.setint64(Msg::kRevisionId, 7);
  message.setint64(Msg::kVersion, 12);
  message.setint64(Msg::kBuild, 80);
  message.setint64(Msg::kTimestamp, 5);
  message.setstring(Msg::kFriendlyName, "Pack");
  ExpectSameRecord(OxInstallCommonUtils::PopulateSPVersionFromXML(&message),
                   _SPVersion(16, 1, 1234, 0));

  const Msg empty;
  ExpectSameRecord(OxInstallCommonUtils::PopulateSPVersionFromXML(&empty), _SPVersion());
  // A null message gives the default record instead of a crash.
  ExpectSameRecord(OxInstallCommonUtils::PopulateSPVersionFromXML(nullptr), _SPVersion());
}

// The expected text of each string form for one record, in the order the loop below checks them.
struct FormsCase {
  const char* label;
  _SPVersion record;
  const char* majorStr;
  const char* minorStr;
  const char* numStr;
  const char* folderName;
  const char* shortPrefixed;
  const char* shortPlain;
  const char* fullPrefixed;
  const char* fullPlain;
};

// Names the four-argument constructor at call sites, so each table row reads as major, minor,
// transaction id, revision id.
_SPVersion WithIds(int major, int minor, int transactionId, int revisionId) {
  return _SPVersion(major, minor, transactionId, revisionId);
}

// The minor letter is always written lower-case: 'Z' renders as z. The folder name is SP, major,
// transaction id and R plus the revision, with no minor. ToStr and formatStr agree. ToFullStr
// appends an underscore and the transaction id. A minor of -96 has letter code 96 - 96 = 0, so the
// letter is empty while ToNumStr prints -96.
TEST(SPVersionForms, EveryStringFormOfEachRecord) {
  const FormsCase cases[] = {
      {"16a", WithIds(16, 'a', 1234, 7), "16", "a", "16.1", "SP16_1234_R7", "SP16a", "16a",
       "SP16a_1234", "16a_1234"},
      {"no minor", WithIds(16, 0, 1234, 7), "16", "", "16.0", "SP16_1234_R7", "SP16", "16",
       "SP16_1234", "16_1234"},
      {"default", _SPVersion(), "0", "", "0.0", "SP0_0_R0", "SP0", "0", "SP0_0", "0_0"},
      {"3b", WithIds(3, 'b', 0, 0), "3", "b", "3.2", "SP3_0_R0", "SP3b", "3b", "SP3b_0", "3b_0"},
      {"upper-case minor", WithIds(16, 'Z', 1, 2), "16", "z", "16.26", "SP16_1_R2", "SP16z",
       "16z", "SP16z_1", "16z_1"},
      {"minor as number", WithIds(16, 2, 1, 2), "16", "b", "16.2", "SP16_1_R2", "SP16b", "16b",
       "SP16b_1", "16b_1"},
      {"negatives", WithIds(-2, 'z', -5, -1), "-2", "z", "-2.26", "SP-2_-5_R-1", "SP-2z", "-2z",
       "SP-2z_-5", "-2z_-5"},
      {"minor with no letter", WithIds(16, -96, 1, 0), "16", "", "16.-96", "SP16_1_R0", "SP16",
       "16", "SP16_1", "16_1"},
      {"extremes", WithIds(INT_MIN, 0, INT_MAX, INT_MIN), "-2147483648", "", "-2147483648.0",
       "SP-2147483648_2147483647_R-2147483648", "SP-2147483648", "-2147483648",
       "SP-2147483648_2147483647", "-2147483648_2147483647"},
  };
  for (const FormsCase& c : cases) {
    SCOPED_TRACE(c.label);
    const _SPVersion& v = c.record;
    EXPECT_EQ(v.getMajorStr(), c.majorStr);
    EXPECT_EQ(v.getMinorStr(), c.minorStr);
    EXPECT_EQ(v.ToNumStr(), c.numStr);
    EXPECT_EQ(v.getSPFolderNameStr(), c.folderName);
    EXPECT_EQ(v.ToStr(true), c.shortPrefixed);
    EXPECT_EQ(v.ToStr(false), c.shortPlain);
    EXPECT_EQ(v.formatStr(true), c.shortPrefixed);
    EXPECT_EQ(v.formatStr(false), c.shortPlain);
    EXPECT_EQ(v.ToFullStr(true), c.fullPrefixed);
    EXPECT_EQ(v.ToFullStr(false), c.fullPlain);
  }
}

// Records whose minor is a letter or none: the domain of the written forms.
std::vector<_SPVersion> RoundTripRecords() {
  // Every minor here is a letter or 0, since the written forms carry only those. Numeric 2 renders
  // as 'b' and parses back as 'b', so the checks compare through getMinorAlpha rather than the raw
  // byte.
  return {
      _SPVersion(), WithIds(16, 'a', 1234, 7), WithIds(16, 0, 1234, 0),
      WithIds(3, 'B', 0, 0),  WithIds(16, 2, 5, 0),       WithIds(-3, 'b', -5, 0),
      WithIds(0, 'z', -1, 0), WithIds(INT_MAX, 'A', INT_MIN, 0),
      WithIds(INT_MIN, 0, INT_MAX, 0),
  };
}

TEST(SPVersionForms, EachFormParsesBackToTheFieldsItCarries) {
  for (const _SPVersion& source : RoundTripRecords()) {
    SCOPED_TRACE(source.ToFullStr(true));
    for (bool prefixed : {true, false}) {
      SCOPED_TRACE(prefixed ? "with SP" : "without SP");
      _SPVersion fromFull = Marked();
      // The full form carries the transaction id, so the registry parser must restore it as well
      // as major and minor.
      fromFull.SetSPFromRegistry(source.ToFullStr(prefixed));
      EXPECT_EQ(fromFull.major, source.major);
      EXPECT_EQ(fromFull.getMinorAlpha(), source.getMinorAlpha());
      EXPECT_EQ(fromFull.transactionId, source.transactionId);

      _SPVersion fromShort = Marked();
      // The short form has no transaction id, so only major and minor are compared.
      fromShort.SetSPName(source.ToStr(prefixed).c_str());
      EXPECT_EQ(fromShort.major, source.major);
      EXPECT_EQ(fromShort.getMinorAlpha(), source.getMinorAlpha());
    }
    // ToNumStr carries the minor only as a number, so the comparison goes through getMinorNum.
    _SPVersion fromNum = Marked();
    fromNum.SetUsingDotNotation(source.ToNumStr());
    EXPECT_EQ(fromNum.major, source.major);
    EXPECT_EQ(fromNum.getMinorNum(), source.getMinorNum());
  }
}

// The expected results of the three comparison depths for a against b: exactly -1, 0 or 1.
struct CompareCase {
  const char* label;
  _SPVersion a;
  _SPVersion b;
  int majorMinor;
  int withTransaction;
  int full;
};

// Builds a record by parsing the name, with an empty friendly name, timestamp 0 and revision 0.
// Only the transaction id can be chosen.
_SPVersion Named(const char* name, int transactionId = 0) {
  return _SPVersion(name, "", 0, transactionId, 0);
}

// Sets version and build on top of a parsed name, to exercise the depth that only CompareSPVersion
// reaches.
_SPVersion WithProduct(int version, int build, const char* name) {
  _SPVersion v = Named(name);
  v.version = version;
  v.build = build;
  return v;
}

// CompareSPVersionMajorMinor orders by major, then by minor number, so 'A', 'a' and 1 tie and 'z'
// (26) comes before 27. The transaction depth adds the transaction id. CompareSPVersion ranks
// version, then build, ahead of major: version 12 over 11 wins even with major 1 against 2.
// Revision, name and timestamp never count.
TEST(SPVersionCompare, ThreeWayComparisonsAtEachDepth) {
  _SPVersion named = Named("SP16a", 3);
  named.friendlyName = "one";
  named.timestamp = 1;
  _SPVersion otherName = Named("SP16a", 3);
  otherName.friendlyName = "two";
  otherName.timestamp = 2;

  const CompareCase cases[] = {
      {"no minor before a", Named("SP16"), Named("SP16a"), -1, -1, -1},
      {"a before b", Named("SP16a"), Named("SP16b"), -1, -1, -1},
      {"z before next major", Named("SP16z"), Named("SP17"), -1, -1, -1},
      {"A equals a", Named("SP16A"), Named("SP16a"), 0, 0, 0},
      {"number 1 equals a", WithIds(16, 1, 0, 0), Named("SP16a"), 0, 0, 0},
      {"defaults", _SPVersion(), _SPVersion(), 0, 0, 0},
      {"major 1 after default", _SPVersion(1), _SPVersion(), 1, 1, 1},
      {"transaction only", Named("SP16a", 1), Named("SP16a", 2), 0, -1, -1},
      {"revision is not compared", WithIds(16, 'a', 1, 1), WithIds(16, 'a', 1, 2), 0, 0, 0},
      {"version only", WithProduct(11, 80, "SP16a"), WithProduct(12, 80, "SP16a"), 0, 0, -1},
      {"build only", WithProduct(11, 81, "SP16a"), WithProduct(11, 80, "SP16a"), 0, 0, 1},
      {"version before build", WithProduct(12, 1, "SP16"), WithProduct(11, 99, "SP16"), 0, 0, 1},
      {"version before major", WithProduct(12, 0, "SP1"), WithProduct(11, 0, "SP2"), -1, -1, 1},
      {"names and timestamps", named, otherName, 0, 0, 0},
      {"negative major", _SPVersion(-1), _SPVersion(0), -1, -1, -1},
      {"extreme majors", _SPVersion(INT_MIN), _SPVersion(INT_MAX), -1, -1, -1},
      {"extreme transactions", WithIds(1, 0, INT_MAX, 0), WithIds(1, 0, INT_MIN, 0), 0, 1, 1},
      {"z before number 27", Named("SP16Z"), WithIds(16, 27, 0, 0), -1, -1, -1},
      {"negative minor", WithIds(16, -1, 0, 0), _SPVersion(16), -1, -1, -1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The expected values are exactly -1, 0 or 1, so any other sign-carrying result fails the
    // check.
    EXPECT_EQ(_SPVersion::CompareSPVersionMajorMinor(c.a, c.b), c.majorMinor);
    EXPECT_EQ(_SPVersion::CompareSPVersionWithTransactionId(c.a, c.b), c.withTransaction);
    EXPECT_EQ(_SPVersion::CompareSPVersion(c.a, c.b), c.full);
    // Swapped arguments give the opposite answer.
    EXPECT_EQ(_SPVersion::CompareSPVersionMajorMinor(c.b, c.a), -c.majorMinor);
    EXPECT_EQ(_SPVersion::CompareSPVersionWithTransactionId(c.b, c.a), -c.withTransaction);
    EXPECT_EQ(_SPVersion::CompareSPVersion(c.b, c.a), -c.full);
    // The operators see major and minor only.
    EXPECT_EQ(c.a < c.b, c.majorMinor < 0);
    EXPECT_EQ(c.a > c.b, c.majorMinor > 0);
    EXPECT_EQ(c.a == c.b, c.majorMinor == 0);
    EXPECT_EQ(c.a != c.b, c.majorMinor != 0);
    EXPECT_EQ(c.b < c.a, c.majorMinor > 0);
    EXPECT_EQ(c.b > c.a, c.majorMinor < 0);
  }
}

}  // namespace
