// The full version and the update pack: field access, ownership, construction
// from messages, the named text forms with their parsers, and comparison.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>  // myfile's type
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Out-of-range fields such as 11 and -1 are built from plain ints in the tests below.
constexpr int kFieldCount = 11;  // VersionFields 0 to 10

// FullVersion holds its two parts through pointers, so both are asserted non-null before any
// member is read. An ASSERT failure returns from this helper only, and the calling test goes on.
void ExpectSameRecord(const FullVersion& actual, const FullVersion& expected) {
  ASSERT_NE(actual.sp, nullptr);
  ASSERT_NE(actual.up, nullptr);
  EXPECT_EQ(actual.sp->version, expected.sp->version);
  EXPECT_EQ(actual.sp->build, expected.sp->build);
  EXPECT_EQ(actual.sp->major, expected.sp->major);
  EXPECT_EQ(static_cast<int>(actual.sp->minor), static_cast<int>(expected.sp->minor));
  EXPECT_EQ(actual.sp->friendlyName, expected.sp->friendlyName);
  EXPECT_EQ(actual.sp->timestamp, expected.sp->timestamp);
  EXPECT_EQ(actual.sp->transactionId, expected.sp->transactionId);
  EXPECT_EQ(actual.sp->revisionId, expected.sp->revisionId);
  EXPECT_EQ(actual.up->number, expected.up->number);
  EXPECT_EQ(actual.up->transactionId, expected.up->transactionId);
  EXPECT_EQ(actual.up->friendlyName, expected.up->friendlyName);
}

// Arguments are version, build, major, minor byte, transaction id and revision id for the service
// pack, then number and transaction id for the update pack. The update pack's friendly name is
// left empty.
FullVersion Make(int version, int build, int major, int minor, int transactionId, int revisionId,
                 int upNumber, int upTransactionId) {
  _SPVersion sp(major, minor, transactionId, revisionId);
  sp.version = version;
  sp.build = build;
  return FullVersion(sp, _UPVersion(upNumber, upTransactionId, std::string()));
}

// Every member distinct and non-zero, so a write to the wrong one shows.
FullVersion Marked() {
  // Minor 'a' reads as 1 through Get(VF_SPMINOR) and as 97 through Get(VF_SPMINOR_ALPHA).
  FullVersion v = Make(11, 80, 16, 'a', 1234, 7, 2, 5678);
  v.sp->friendlyName = "SP name";
  v.sp->timestamp = 99;
  v.up->friendlyName = "UP name";
  return v;
}

// Default construction must equal construction from two default parts. Every field reads 0 through
// Get. As text, the minor is "" while the minor letter code is "0".
TEST(FullVersionRecord, DefaultHasEveryNumberZeroAndCountsAsNotSet) {
  const FullVersion v;
  ExpectSameRecord(v, FullVersion(_SPVersion(), _UPVersion()));
  for (int field = 0; field < kFieldCount; ++field) {
    SCOPED_TRACE(field);
    EXPECT_EQ(v.Get(static_cast<VersionFields>(field)), 0);
  }
  EXPECT_EQ(v.GetStr(VF_SPMINOR), "");
  EXPECT_EQ(v.GetStr(VF_VERSION), "0");
  EXPECT_EQ(v.GetStr(VF_SPMINOR_ALPHA), "0");
  EXPECT_EQ(v.GetStr(VF_SP_FRIENDLYNAME), "");
  EXPECT_EQ(v.GetStr(VF_UP_FRIENDLYNAME), "");
  // A default record reads as not set, because its major is not positive.
  EXPECT_FALSE(v.Get(VF_SPMAJOR) > 0);
}

// The expected Get result and GetStr text for one field value.
struct GetCase {
  int field;
  int get;
  const char* text;
};

// Get returns numbers only, so text fields read 0 through it. VF_SPMINOR gives the number through
// Get and the letter through GetStr. VF_SPMINOR_ALPHA gives the letter code in both, as a decimal
// string in GetStr. Unknown fields such as 11, -1 and 1000 read 0 and "0".
TEST(FullVersionFields, GetAndGetStrReadTheirMember) {
  const FullVersion v = Marked();
  const GetCase cases[] = {
      {VF_VERSION, 11, "11"},          {VF_BUILD, 80, "80"},
      {VF_SPMAJOR, 16, "16"},          {VF_SPMINOR, 1, "a"},
      {VF_SPMINOR_ALPHA, 97, "97"},    {VF_TRANSACTIONID, 1234, "1234"},
      {VF_REVISIONID, 7, "7"},         {VF_SP_FRIENDLYNAME, 0, "SP name"},
      {VF_CUNUMBER, 2, "2"},           {VF_UP_TRANSACTIONID, 5678, "5678"},
      {VF_UP_FRIENDLYNAME, 0, "UP name"}, {11, 0, "0"},
      {-1, 0, "0"},                    {1000, 0, "0"},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(v.Get(static_cast<VersionFields>(c.field)), c.get);
    EXPECT_EQ(v.GetStr(static_cast<VersionFields>(c.field)), c.text);
  }
}

TEST(FullVersionFields, MinorReadsAsNumberAndLetter) {
  struct Case {
    int stored;
    int number;
    const char* letter;
    int alpha;
  };
  // Stored 'B' and stored 2 read alike. Negative minors have no letter in GetStr, yet their code
  // is still 96 plus the number: 95 for -1, and 0 for -96.
  const Case cases[] = {
      {2, 2, "b", 98},     {'B', 2, "b", 98}, {'z', 26, "z", 122}, {0, 0, "", 0},
      {-1, -1, "", 95},    // a negative number has no letter in GetStr
      {-96, -96, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    FullVersion v;
    v.sp->minor = static_cast<char>(c.stored);
    EXPECT_EQ(v.Get(VF_SPMINOR), c.number);
    EXPECT_EQ(v.GetStr(VF_SPMINOR), c.letter);
    EXPECT_EQ(v.Get(VF_SPMINOR_ALPHA), c.alpha);
    EXPECT_EQ(v.GetStr(VF_SPMINOR_ALPHA), std::to_string(c.alpha));
  }
}

// One write and its expected effect. It is shared by the Set, SetStr and set_formatted_str tables,
// so field holds either a VersionFields or a FormatString value. A null expectedEdit means the
// record must stay exactly as Marked().
struct WriteCase {
  const char* label;
  int field;
  int value;     // for Set
  const char* text;  // for SetStr
  std::function<void(FullVersion&)> expectedEdit;  // what the write must change, nothing else
};

// Each write starts from a fresh Marked() record and is compared member for member. A write that
// lands on the wrong member fails even when the intended one is right.
void RunWriteCases(const std::vector<WriteCase>& cases, bool byText) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    FullVersion v = Marked();
    if (byText) {
      v.SetStr(static_cast<VersionFields>(c.field), c.text);
    } else {
      v.Set(static_cast<VersionFields>(c.field), c.value);
    }
    FullVersion expected = Marked();
    if (c.expectedEdit) c.expectedEdit(expected);
    ExpectSameRecord(v, expected);
  }
}

// Each writable field changes exactly its own member. Minor 258 keeps its low byte, 2. The letter
// code is read-only, the names take text only, and unknown fields are ignored.
TEST(FullVersionFields, SetWritesExactlyOneMember) {
  const std::vector<WriteCase> cases = {
      {"version", VF_VERSION, 12, nullptr, [](FullVersion& v) { v.sp->version = 12; }},
      {"build", VF_BUILD, -3, nullptr, [](FullVersion& v) { v.sp->build = -3; }},
      {"major", VF_SPMAJOR, 0, nullptr, [](FullVersion& v) { v.sp->major = 0; }},
      {"minor 2", VF_SPMINOR, 2, nullptr, [](FullVersion& v) { v.sp->minor = 2; }},
      {"minor 258", VF_SPMINOR, 258, nullptr, [](FullVersion& v) { v.sp->minor = 2; }},
      {"minor -1", VF_SPMINOR, -1, nullptr, [](FullVersion& v) { v.sp->minor = -1; }},
      {"transaction", VF_TRANSACTIONID, INT_MIN, nullptr,
       [](FullVersion& v) { v.sp->transactionId = INT_MIN; }},
      {"revision", VF_REVISIONID, 8, nullptr, [](FullVersion& v) { v.sp->revisionId = 8; }},
      {"update pack", VF_CUNUMBER, 3, nullptr, [](FullVersion& v) { v.up->number = 3; }},
      {"update transaction", VF_UP_TRANSACTIONID, INT_MAX, nullptr,
       [](FullVersion& v) { v.up->transactionId = INT_MAX; }},
      {"minor letter is read-only", VF_SPMINOR_ALPHA, 98, nullptr, nullptr},
      {"sp name is text only", VF_SP_FRIENDLYNAME, 5, nullptr, nullptr},
      {"up name is text only", VF_UP_FRIENDLYNAME, 5, nullptr, nullptr},
      {"value 11", 11, 5, nullptr, nullptr},
      {"value -1", -1, 5, nullptr, nullptr},
  };
  RunWriteCases(cases, false);
}

// Numbers are read the way atoi reads them: leading blanks and one sign are skipped, reading stops
// at the first non-digit, and no digits gives 0. Out-of-range values clamp instead of wrapping.
// Thirty digits of leading zeros still give 42. Names are stored verbatim, the empty one included.
TEST(FullVersionFields, SetStrReadsNumbersWithClampedAtoi) {
  const std::vector<WriteCase> cases = {
      {"80abc", VF_BUILD, 0, "80abc", [](FullVersion& v) { v.sp->build = 80; }},
      {"abc", VF_BUILD, 0, "abc", [](FullVersion& v) { v.sp->build = 0; }},
      {"empty", VF_VERSION, 0, "", [](FullVersion& v) { v.sp->version = 0; }},
      {"-3", VF_BUILD, 0, "-3", [](FullVersion& v) { v.sp->build = -3; }},
      {"blanks and plus", VF_SPMAJOR, 0, " \t\n+17", [](FullVersion& v) { v.sp->major = 17; }},
      {"sign alone", VF_SPMAJOR, 0, "-", [](FullVersion& v) { v.sp->major = 0; }},
      {"too large", VF_TRANSACTIONID, 0, "99999999999",
       [](FullVersion& v) { v.sp->transactionId = INT_MAX; }},
      {"too small", VF_TRANSACTIONID, 0, "-99999999999",
       [](FullVersion& v) { v.sp->transactionId = INT_MIN; }},
      {"one above int", VF_REVISIONID, 0, "2147483648",
       [](FullVersion& v) { v.sp->revisionId = INT_MAX; }},
      {"int minimum", VF_REVISIONID, 0, "-2147483648",
       [](FullVersion& v) { v.sp->revisionId = INT_MIN; }},
      {"many digits", VF_CUNUMBER, 0, "000000000000000000000000000042",
       [](FullVersion& v) { v.up->number = 42; }},
      {"minor 2", VF_SPMINOR, 0, "2", [](FullVersion& v) { v.sp->minor = 2; }},
      {"minor 258", VF_SPMINOR, 0, "258", [](FullVersion& v) { v.sp->minor = 2; }},
      {"update transaction", VF_UP_TRANSACTIONID, 0, "12x",
       [](FullVersion& v) { v.up->transactionId = 12; }},
      {"sp name", VF_SP_FRIENDLYNAME, 0, "Pack 16a",
       [](FullVersion& v) { v.sp->friendlyName = "Pack 16a"; }},
      {"up name", VF_UP_FRIENDLYNAME, 0, "", [](FullVersion& v) { v.up->friendlyName = ""; }},
      {"minor letter is read-only", VF_SPMINOR_ALPHA, 0, "97", nullptr},
      {"value 11", 11, 0, "5", nullptr},
  };
  RunWriteCases(cases, true);

  // A text written with SetStr reads back unchanged through GetStr. The name field still reads 0
  // through Get.
  FullVersion v;
  v.SetStr(VF_BUILD, "-3");
  EXPECT_EQ(v.GetStr(VF_BUILD), "-3");
  v.SetStr(VF_SP_FRIENDLYNAME, "name");
  EXPECT_EQ(v.Get(VF_SP_FRIENDLYNAME), 0);
  EXPECT_EQ(v.GetStr(VF_SP_FRIENDLYNAME), "name");
}

// Set stores minor 1 as a number, while SetSPName stores the letter 'a'. Both must read as 1 and
// as "a".
TEST(FullVersionRecord, SetMinorAndParsedNameReadTheSame) {
  FullVersion bySet;
  bySet.Set(VF_SPMINOR, 1);
  FullVersion byName;
  byName.sp->SetSPName("SP16a");
  EXPECT_EQ(bySet.Get(VF_SPMINOR), 1);
  EXPECT_EQ(byName.Get(VF_SPMINOR), 1);
  EXPECT_EQ(bySet.GetStr(VF_SPMINOR), "a");
  EXPECT_EQ(byName.GetStr(VF_SPMINOR), "a");
}

// Copies must get their own sp and up objects. Later changes to the source, and its destruction
// through reset, must leave every copied value intact.
TEST(FullVersionRecord, CopiesOwnTheirParts) {
  auto source = std::make_unique<FullVersion>(Marked());
  const FullVersion copy(*source);
  FullVersion assigned;
  assigned = *source;
  EXPECT_NE(copy.sp, source->sp);
  EXPECT_NE(copy.up, source->up);
  EXPECT_NE(assigned.sp, source->sp);
  EXPECT_NE(assigned.up, source->up);

  source->Set(VF_SPMAJOR, 99);
  source->SetStr(VF_UP_FRIENDLYNAME, "changed");
  ExpectSameRecord(copy, Marked());
  ExpectSameRecord(assigned, Marked());
  // After the source is destroyed, reading the copies must still give the Marked() values, so the
  // copies share no storage with it.
  source.reset();
  ExpectSameRecord(copy, Marked());
  ExpectSameRecord(assigned, Marked());

  FullVersion self = Marked();
  FullVersion& alias = self;
  // Assigning through a reference to itself must keep the parts and their values.
  self = alias;
  ExpectSameRecord(self, Marked());
}

// Both part constructors copy their arguments, so changing sp and up afterwards has no effect. The
// sp-only form pairs the service pack with a default update pack.
TEST(FullVersionRecord, PartConstructorsCopyTheirArguments) {
  _SPVersion sp(16, 'a', 1234, 7);
  _UPVersion up(2, 5678, "UP");
  const FullVersion spOnly(sp);
  const FullVersion both(sp, up);
  sp.major = 1;
  up.number = 9;
  EXPECT_EQ(spOnly.Get(VF_SPMAJOR), 16);
  EXPECT_EQ(spOnly.Get(VF_CUNUMBER), 0);
  EXPECT_EQ(spOnly.GetStr(VF_UP_FRIENDLYNAME), "");
  EXPECT_EQ(both.Get(VF_SPMAJOR), 16);
  EXPECT_EQ(both.Get(VF_CUNUMBER), 2);
  EXPECT_EQ(both.GetStr(VF_UP_FRIENDLYNAME), "UP");
}

// Converting to a bare service pack turns minor 'B' into the number 2. Version, build and both ids
// carry over, while the friendly name and timestamp come out empty and 0.
TEST(FullVersionRecord, ServicePackConversionTakesTheMinorAsNumber) {
  FullVersion v = Marked();
  v.sp->minor = 'B';
  const _SPVersion sp(v);
  _SPVersion expected(16, 2, 1234, 7);  // minor number, not the letter
  expected.version = 11;
  expected.build = 80;
  EXPECT_EQ(sp.version, expected.version);
  EXPECT_EQ(sp.build, expected.build);
  EXPECT_EQ(sp.major, expected.major);
  EXPECT_EQ(static_cast<int>(sp.minor), 2);
  EXPECT_EQ(sp.transactionId, expected.transactionId);
  EXPECT_EQ(sp.revisionId, expected.revisionId);
  EXPECT_EQ(sp.friendlyName, "");
  EXPECT_EQ(sp.timestamp, 0);
}

// A missing child and an empty child both give the default record. With both children set, the
// result is Marked() except for the minor, stored as number 1 rather than 'a'. The version 11
// there comes from release id 16, since no version field is set.
TEST(FullVersionMessages, ConstructionFromTheFullVersionMessage) {
  using Msg = UpdatePatches::FullVersion;
  {
    SCOPED_TRACE("neither child");
    const Msg message;
    ExpectSameRecord(FullVersion(message), FullVersion());
  }
  {
    SCOPED_TRACE("empty children");
    Msg message;
    // Passing true creates the child if it is absent, so the message holds two empty children.
    message.getObjectAccessor(Msg::kspVersion, true);
    message.getObjectAccessor(Msg::kcumulativeUpdatePackVersion, true);
    ExpectSameRecord(FullVersion(message), FullVersion());
  }
  {
    SCOPED_TRACE("both children");
    Msg message;
    UpdatePatches::SPVersion* sp = message.getObjectAccessor(Msg::kspVersion, true);
    sp->setint64(UpdatePatches::SPVersion::kMajor, 16);
    sp->setint64(UpdatePatches::SPVersion::kMinor, 1);
    sp->setint64(UpdatePatches::SPVersion::kTransactionId, 1234);
    sp->setint64(UpdatePatches::SPVersion::kRevisionId, 7);
    sp->setint64(UpdatePatches::SPVersion::kReleaseId, 16);
    sp->setint64(UpdatePatches::SPVersion::kBuild, 80);
    sp->setint64(UpdatePatches::SPVersion::kTimestamp, 99);
    sp->setstring(UpdatePatches::SPVersion::kFriendlyName, "SP name");
    UpdatePatches::UpdatePack* up = message.getObjectAccessor(Msg::kcumulativeUpdatePackVersion, true);
    up->setint64(UpdatePatches::UpdatePack::kNumber, 2);
    up->setint64(UpdatePatches::UpdatePack::kTransactionId, 5678);
    up->setstring(UpdatePatches::UpdatePack::kFriendlyName, "UP name");
    FullVersion expected = Marked();
    expected.sp->minor = 1;
    ExpectSameRecord(FullVersion(message), expected);
  }
  {
    SCOPED_TRACE("update pack only");
    Msg message;
    UpdatePatches::UpdatePack* up = message.getObjectAccessor(Msg::kcumulativeUpdatePackVersion, true);
    // The number keeps only its low 32 bits, 3. The service pack stays at its defaults.
    up->setint64(UpdatePatches::UpdatePack::kNumber, 0x100000003LL);  // low 32 bits
    FullVersion expected;
    expected.up->number = 3;
    ExpectSameRecord(FullVersion(message), expected);
  }
}

// The update pack's default, its three-argument constructor, its copies, and construction from an
// empty or filled UpdatePack message.
TEST(UPVersion, ConstructorsAndCopies) {
  const _UPVersion none;
  EXPECT_EQ(none.number, 0);
  EXPECT_EQ(none.transactionId, 0);
  EXPECT_EQ(none.friendlyName, "");

  const _UPVersion given(2, 5678, "UP");
  _UPVersion copy(given);
  _UPVersion assigned;
  assigned = given;
  for (const _UPVersion* v : {&copy, &assigned}) {
    EXPECT_EQ(v->number, 2);
    EXPECT_EQ(v->transactionId, 5678);
    EXPECT_EQ(v->friendlyName, "UP");
  }

  using Msg = UpdatePatches::UpdatePack;
  const Msg empty;
  const _UPVersion fromEmpty(empty);
  EXPECT_EQ(fromEmpty.number, 0);
  EXPECT_EQ(fromEmpty.transactionId, 0);
  EXPECT_EQ(fromEmpty.friendlyName, "");
  Msg message;
  message.setint64(Msg::kNumber, 2);
  message.setint64(Msg::kTransactionId, -0x100000001LL);  // low 32 bits: -1
  message.setstring(Msg::kFriendlyName, "Pack");
  const _UPVersion fromMessage(message);
  EXPECT_EQ(fromMessage.number, 2);
  EXPECT_EQ(fromMessage.transactionId, -1);
  EXPECT_EQ(fromMessage.friendlyName, "Pack");
}

// Text is accepted only when it holds an underscore with at least one character after it, so "3_"
// and "_" are refused while "__" is accepted as 0 and 0. On acceptance, the number comes from
// before the first underscore and the transaction id from after it, each read with clamping atoi
// rules. The friendly name is never touched.
TEST(UPVersion, SetUPFromRegistry) {
  struct Case {
    const char* text;
    bool accepted;
    int number;
    int transactionId;
  };
  // Start: number 7, transaction id 8; a refused text keeps them.
  const Case cases[] = {
      {"2_5678", true, 2, 5678},
      {"3_", false, 7, 8},
      {"3", false, 7, 8},
      {"", false, 7, 8},
      {"_", false, 7, 8},
      {"_5", true, 0, 5},
      {"3_x", true, 3, 0},
      {"1_2_3", true, 1, 2},
      {"__", true, 0, 0},
      {"-2_-5", true, -2, -5},
      {" 4_ 6", true, 4, 6},
      {"99999999999_-99999999999", true, INT_MAX, INT_MIN},
      {"0_0", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    _UPVersion v(7, 8, "name");
    // The return value reports acceptance. The field checks then show that a refused text leaves
    // both numbers at 7 and 8.
    EXPECT_EQ(v.SetUPFromRegistry(c.text), c.accepted);
    EXPECT_EQ(v.number, c.number);
    EXPECT_EQ(v.transactionId, c.transactionId);
    EXPECT_EQ(v.friendlyName, "name");
  }
}

// Every decimal text is what a stream writes for the int, at every length and
// at both ends of the range.
TEST(FullVersionFields, DecimalTextsAreWhatAStreamWrites) {
  // One value on each side of every digit-count step, plus both ends of the int range. INT_MIN has
  // no positive counterpart and needs its own case.
  const int values[] = {0,          1,          -1,         9,        10,      -10,
                        99,         100,        12345,      -678901,  999999999, 1000000000,
                        -999999999, -1000000000, INT_MAX - 1, INT_MAX, INT_MIN + 1, INT_MIN};
  for (int value : values) {
    SCOPED_TRACE(value);
    std::ostringstream stream;
    stream << value;
    FullVersion v;
    for (VersionFields field : {VF_VERSION, VF_BUILD, VF_SPMAJOR, VF_TRANSACTIONID, VF_REVISIONID,
                                VF_CUNUMBER, VF_UP_TRANSACTIONID}) {
      SCOPED_TRACE(field);
      // The same value goes into each numeric field in turn, so by the end of the inner loop every
      // field holds it. The composed forms below therefore repeat one string.
      v.Set(field, value);
      EXPECT_EQ(v.GetStr(field), stream.str());
    }
    EXPECT_EQ(v.sp->getMajorStr(), stream.str());
    // The folder name is built from major, transaction id and revision, which all hold the value
    // by now.
    EXPECT_EQ(v.sp->getSPFolderNameStr(), "SP" + stream.str() + "_" + stream.str() + "_R" + stream.str());
    // FS_UP_REGISTRY is update-pack number, underscore and transaction id. FS_VERSION_SP is
    // version, a dot, then major.
    EXPECT_EQ(v.formatted_str(FS_UP_REGISTRY), stream.str() + "_" + stream.str());
    EXPECT_EQ(v.formatted_str(FS_VERSION_SP), stream.str() + "." + stream.str());
  }
}

// forms holds the expected text of each FormatString, indexed by its value.
struct FormsCase {
  const char* label;
  FullVersion record;
  std::vector<const char*> forms;  // FormatString 0 to 10
};

// The forms are: 0 dotted, 1 short, 2 short with SP, 3 full, 4 full with SP, 5 and 6 those two
// followed by ":UP" and the update pack, 7 the update pack alone, 8 the same as 3, 9 "V" version
// "B" build then form 6, and 10 version dot major. Out-of-range formats give "".
TEST(FullVersionFormat, EveryFormOfEachRecord) {
  FullVersion noMinor = Make(11, 80, 16, 0, 1234, 7, 2, 5678);
  FullVersion minorB = Make(11, 80, 16, 'b', 1234, 7, 0, 0);
  FullVersion negative = Make(-1, -2, -3, 'a', -5, 0, -6, -7);
  const FormsCase cases[] = {
      {"example",
       Marked(),
       {"16.1", "16a", "SP16a", "16a_1234", "SP16a_1234", "16a_1234:UP2_5678",
        "SP16a_1234:UP2_5678", "2_5678", "16a_1234", "V11B80SP16a_1234:UP2_5678", "11.16"}},
      {"default",
       FullVersion(),
       {"0.0", "0", "SP0", "0_0", "SP0_0", "0_0:UP0_0", "SP0_0:UP0_0", "0_0", "0_0",
        "V0B0SP0_0:UP0_0", "0.0"}},
      {"no minor",
       noMinor,
       {"16.0", "16", "SP16", "16_1234", "SP16_1234", "16_1234:UP2_5678", "SP16_1234:UP2_5678",
        "2_5678", "16_1234", "V11B80SP16_1234:UP2_5678", "11.16"}},
      {"minor b",
       minorB,
       {"16.2", "16b", "SP16b", "16b_1234", "SP16b_1234", "16b_1234:UP0_0", "SP16b_1234:UP0_0",
        "0_0", "16b_1234", "V11B80SP16b_1234:UP0_0", "11.16"}},
      {"negatives",
       negative,
       {"-3.1", "-3a", "SP-3a", "-3a_-5", "SP-3a_-5", "-3a_-5:UP-6_-7", "SP-3a_-5:UP-6_-7",
        "-6_-7", "-3a_-5", "V-1B-2SP-3a_-5:UP-6_-7", "-1.-3"}},
  };
  for (const FormsCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Checked first so the indexed reads below cannot run past the vector.
    ASSERT_EQ(c.forms.size(), 11u);
    for (int format = 0; format <= 10; ++format) {
      SCOPED_TRACE(format);
      EXPECT_EQ(c.record.formatted_str(static_cast<FormatString>(format)), c.forms[format]);
    }
    EXPECT_EQ(c.record.formatted_str(static_cast<FormatString>(11)), "");
    EXPECT_EQ(c.record.formatted_str(static_cast<FormatString>(-1)), "");
    // Form 0 is the service pack's ToNumStr; form 8 repeats form 3.
    EXPECT_EQ(c.record.formatted_str(FS_SP_DOTTED), c.record.sp->ToNumStr());
    EXPECT_EQ(c.record.formatted_str(FS_SP_REGISTRY), c.record.formatted_str(FS_SP_FULL));
  }
  // A negative transaction id is written after the underscore with its minus sign: SP16a_-5.
  FullVersion negativeTransaction = Marked();
  negativeTransaction.Set(VF_TRANSACTIONID, -5);
  EXPECT_EQ(negativeTransaction.formatted_str(FS_SP_FULL_PREFIXED), "SP16a_-5");
}

// Only three forms are parsed. FS_UP_REGISTRY uses the same acceptance rule as SetUPFromRegistry,
// so refused text changes nothing. FS_SP_REGISTRY sets major, minor and transaction id.
// FS_SP_DOTTED sets major and minor, and an empty side keeps its field: ".3" changes only the
// minor.
TEST(FullVersionFormat, SetFormattedStrParsesThreeForms) {
  const std::vector<WriteCase> cases = {
      {"update pack 3_9", FS_UP_REGISTRY, 0, "3_9",
       [](FullVersion& v) { v.up->number = 3; v.up->transactionId = 9; }},
      {"update pack 3_ refused", FS_UP_REGISTRY, 0, "3_", nullptr},
      {"update pack without underscore", FS_UP_REGISTRY, 0, "39", nullptr},
      {"service pack 16b_42", FS_SP_REGISTRY, 0, "16b_42",
       [](FullVersion& v) { v.sp->major = 16; v.sp->minor = 'b'; v.sp->transactionId = 42; }},
      {"service pack SP3_0", FS_SP_REGISTRY, 0, "SP3_0",
       [](FullVersion& v) { v.sp->major = 3; v.sp->minor = 0; v.sp->transactionId = 0; }},
      {"dotted 17.2", FS_SP_DOTTED, 0, "17.2",
       [](FullVersion& v) { v.sp->major = 17; v.sp->minor = 2; }},
      {"dotted .3", FS_SP_DOTTED, 0, ".3", [](FullVersion& v) { v.sp->minor = 3; }},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    FullVersion v = Marked();
    v.set_formatted_str(static_cast<FormatString>(c.field), c.text);
    FullVersion expected = Marked();
    if (c.expectedEdit) c.expectedEdit(expected);
    ExpectSameRecord(v, expected);
  }
  // Forms without a parser change nothing, whatever the text.
  for (int format : {1, 2, 3, 4, 5, 6, 9, 10, 11, -1}) {
    SCOPED_TRACE(format);
    for (const char* text : {"SP17b_42", "3_9", "17.2", "V1B2SP3_4:UP5_6"}) {
      FullVersion v = Marked();
      v.set_formatted_str(static_cast<FormatString>(format), text);
      ExpectSameRecord(v, Marked());
    }
  }
}

// Writing a form, parsing it into a different record and writing it again must give the same text.
// Fields the form does not carry must stay at the target's own values.
TEST(FullVersionFormat, ParsableFormsRoundTrip) {
  const FullVersion records[] = {
      FullVersion(),
      Marked(),
      Make(11, 80, 16, 0, 1234, 7, 2, 5678),
      Make(0, 0, 3, 'B', 0, 0, 0, 1),
      Make(1, 2, 16, 2, -5, 3, -6, -7),
      Make(0, 0, -3, 'z', INT_MIN, 0, INT_MAX, INT_MIN),
      Make(0, 0, INT_MAX, 'A', INT_MAX, 0, INT_MIN, INT_MAX),
  };
  for (const FullVersion& source : records) {
    SCOPED_TRACE(source.formatted_str(FS_FULL));
    for (FormatString format : {FS_SP_DOTTED, FS_UP_REGISTRY, FS_SP_REGISTRY}) {
      SCOPED_TRACE(format);
      const std::string text = source.formatted_str(format);
      // Every target value differs from every source value, so a field that was copied can be told
      // apart from one that was left alone.
      FullVersion target = Make(5, 6, 7, 'q', 8, 9, 10, 11);
      target.set_formatted_str(format, text);
      EXPECT_EQ(target.formatted_str(format), text);
      switch (format) {
        case FS_SP_DOTTED:
          EXPECT_EQ(target.Get(VF_SPMAJOR), source.Get(VF_SPMAJOR));
          EXPECT_EQ(target.Get(VF_SPMINOR), source.Get(VF_SPMINOR));
          EXPECT_EQ(target.Get(VF_TRANSACTIONID), 8);  // not carried, not touched
          break;
        case FS_UP_REGISTRY:
          EXPECT_EQ(target.Get(VF_CUNUMBER), source.Get(VF_CUNUMBER));
          EXPECT_EQ(target.Get(VF_UP_TRANSACTIONID), source.Get(VF_UP_TRANSACTIONID));
          EXPECT_EQ(target.Get(VF_SPMAJOR), 7);
          break;
        default:
          EXPECT_EQ(target.Get(VF_SPMAJOR), source.Get(VF_SPMAJOR));
          // 'B' and 'b' both write as "b", so the minor is compared through its text rather than
          // its stored byte.
          EXPECT_EQ(target.GetStr(VF_SPMINOR), source.GetStr(VF_SPMINOR));
          EXPECT_EQ(target.Get(VF_TRANSACTIONID), source.Get(VF_TRANSACTIONID));
          EXPECT_EQ(target.Get(VF_REVISIONID), 9);
          EXPECT_EQ(target.Get(VF_CUNUMBER), 10);
          break;
      }
    }
  }
}

// The expected result for each CompareType from 0 to 3, each exactly -1, 0 or 1.
struct CompareCase {
  const char* label;
  FullVersion a;
  FullVersion b;
  int byType[4];  // CompareType 0 to 3
};

// Type 0 compares major and minor number. Type 1 adds the transaction id. Type 2 adds the revision
// after the transaction id. Type 3 adds the update-pack number after the transaction id but skips
// the revision. Version, build, names, timestamp and update transaction id count at no depth. The
// INT_MIN/INT_MAX row requires -1, not an overflowed difference.
TEST(FullVersionCompare, EachDepthComparesItsFields) {
  FullVersion minorUpper = Marked();
  minorUpper.sp->minor = 'A';
  FullVersion minorNumber = Marked();
  minorNumber.sp->minor = 1;
  FullVersion otherExtras = Make(12, 81, 16, 'a', 1234, 7, 2, 5679);
  otherExtras.sp->friendlyName = "x";
  otherExtras.up->friendlyName = "y";
  otherExtras.sp->timestamp = 1;

  const CompareCase cases[] = {
      {"defaults", FullVersion(), FullVersion(), {0, 0, 0, 0}},
      {"major 1 after default", Make(0, 0, 1, 0, 0, 0, 0, 0), FullVersion(), {1, 1, 1, 1}},
      {"SP16 before SP16a", Make(0, 0, 16, 0, 9, 9, 9, 0), Make(0, 0, 16, 'a', 0, 0, 0, 0),
       {-1, -1, -1, -1}},
      {"A, a and 1 are equal", minorUpper, minorNumber, {0, 0, 0, 0}},
      {"transaction only", Make(0, 0, 16, 'a', 1, 0, 0, 0), Make(0, 0, 16, 'a', 2, 0, 0, 0),
       {0, -1, -1, -1}},
      {"revision only", Make(0, 0, 16, 'a', 1, 5, 0, 0), Make(0, 0, 16, 'a', 1, 4, 0, 0),
       {0, 0, 1, 0}},
      {"update pack only", Make(0, 0, 16, 'a', 1, 0, 2, 0), Make(0, 0, 16, 'a', 1, 0, 3, 0),
       {0, 0, 0, -1}},
      {"transaction before revision", Make(0, 0, 16, 'a', 2, 1, 0, 0),
       Make(0, 0, 16, 'a', 1, 9, 0, 0), {0, 1, 1, 1}},
      {"version, build, names, update transaction", Marked(), otherExtras, {0, 0, 0, 0}},
      {"negative major", Make(0, 0, -1, 0, 0, 0, 0, 0), FullVersion(), {-1, -1, -1, -1}},
      {"extremes", Make(0, 0, 1, 0, 1, INT_MIN, INT_MIN, 0),
       Make(0, 0, 1, 0, 1, INT_MAX, INT_MAX, 0), {0, 0, -1, -1}},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (int type = 0; type < 4; ++type) {
      SCOPED_TRACE(type);
      const CompareType t = static_cast<CompareType>(type);
      EXPECT_EQ(FullVersion::Compare(t, c.a, c.b), c.byType[type]);
      // Swapping the operands must negate every result.
      EXPECT_EQ(FullVersion::Compare(t, c.b, c.a), -c.byType[type]);
    }
    // Comparison types outside 0 to 3 report equal for any pair.
    for (int unknown : {4, -1, 100}) {
      EXPECT_EQ(FullVersion::Compare(static_cast<CompareType>(unknown), c.a, c.b), 0);
    }
  }
}

TEST(FullVersionParsers, GeneratedTextsNeverThrow) {
  // Texts from the characters the forms use plus blanks, signs and a high byte,
  // so that long digit runs, stray tags and separators all occur.
  const std::string alphabet = "SP_.:UVBServicePack0123456789999-+ \t\xff" "aAzZ";
  // The generator is seeded with a fixed value, so every run produces the same 5000 texts and a
  // failing text can be reproduced.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  // The distribution's upper bound is inclusive, hence size minus one.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 5000; ++round) {
    // Lengths run from 0 to 40, so the empty text is among the inputs.
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    SCOPED_TRACE(text);
    FullVersion v = Marked();
    EXPECT_NO_THROW(v.sp->SetSPName(text.c_str()));
    EXPECT_NO_THROW(v.sp->SetSPFromRegistry(text));
    EXPECT_NO_THROW(v.sp->SetUsingDotNotation(text));
    // Every field and every format from -1 to 11 is hit, including the out-of-range values on both
    // sides.
    for (int field = -1; field <= 11; ++field) {
      EXPECT_NO_THROW(v.SetStr(static_cast<VersionFields>(field), text));
    }
    for (int format = -1; format <= 11; ++format) {
      EXPECT_NO_THROW(v.set_formatted_str(static_cast<FormatString>(format), text));
      EXPECT_NO_THROW((void)v.formatted_str(static_cast<FormatString>(format)));
    }
    _UPVersion up(7, 8, "");
    const std::size_t underscore = text.find('_');
    // The expected acceptance rule for SetUPFromRegistry: an underscore exists and at least one
    // character follows the first one.
    const bool parsable = underscore != std::string::npos && underscore + 1 < text.size();
    EXPECT_EQ(up.SetUPFromRegistry(text), parsable);
    // A refused text must leave the number and transaction id at their starting 7 and 8.
    if (!parsable) {
      EXPECT_EQ(up.number, 7);
      EXPECT_EQ(up.transactionId, 8);
    }
  }
}

// The global stream must be closed before, and still closed after, a text write and a formatted
// read on a record.
TEST(FullVersionGlobals, MyfileExistsAndIsNeverOpened) {
  EXPECT_FALSE(myfile.is_open());
  FullVersion v = Marked();
  v.SetStr(VF_SP_FRIENDLYNAME, "x");
  (void)v.formatted_str(FS_FULL);
  EXPECT_FALSE(myfile.is_open());
}

}  // namespace
