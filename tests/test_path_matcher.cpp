// The path matcher's rules, one group each: what a path on the built-in layouts
// maps to, names that cannot be read back, key values read twice, folder
// structure ranges, separators, and the cost of pathological formats.

#include <OxInstallCommonUtils/PathMatcher.h>

#include "test_reader_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace reader_test;
using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

const KeyMap kRoot = {{"MEDIAROOT", "/var/cache"}};

struct Over {
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
  PathMatcher matcher;
  Over(const std::string& text, const KeyMap& keys = kRoot, const std::string& separator = "/")
      : hierarchy(Decode(text)), matcher(*hierarchy, keys, separator) {}
};

// "position keys" of each match, for compact comparison.
std::vector<std::string> Describe(const std::vector<PathMatch>& matches) {
  std::vector<std::string> out;
  for (const PathMatch& match : matches) {
    std::string text = match.element->position;
    for (const auto& [key, value] : match.keys) text += " " + key + "=" + value;
    out.push_back(text);
  }
  return out;
}

TEST(PathMatcher, IssueExampleOnTheSideBySideLocalLayout) {
  const Over over(BuiltInText("local-sbs"));
  const std::vector<PathMatch> matches =
      over.matcher.Match("/var/cache/OxMedia/11.0.0/SP16a_1234_R5/Unix/pkg.xml");
  ASSERT_THAT(matches, SizeIs(1));
  const PathMatch& match = matches[0];
  EXPECT_EQ(match.element->position,
            "FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[1]/File[1]");
  EXPECT_TRUE(match.element->isFile());
  EXPECT_STREQ(match.element->file->getcstr(UpdatePatches::File::kName), "pkg.xml");
  EXPECT_EQ(match.element->folderStruct, 0);
  EXPECT_THAT(match.element->fileRoles, ElementsAre(UpdatePatches::BINARY_INFO_FILE));
  EXPECT_EQ(match.keys, (KeyMap{{"REVISIONID", "5"},
                                {"SPMAJOR", "16"},
                                {"SPMINOR", "a"},
                                {"TRANSACTIONID", "1234"},
                                {"VERSION", "11"}}));
  // The OS name is left open, narrowed to the Unix platform list.
  ASSERT_EQ(match.element->admitted.count("OSNAME"), 1u);
  EXPECT_THAT(match.element->admitted.at("OSNAME"), SizeIs(19));
  EXPECT_EQ(match.element->admitted.at("OSNAME").front(), "aix-ppc");
  EXPECT_THAT(match.element->pathKeys,
              ElementsAre(QueryKey::kRevisionId, QueryKey::kSpMajor, QueryKey::kSpMinor,
                          QueryKey::kTransactionId, QueryKey::kVersion));
  FullVersion version;
  ASSERT_TRUE(ImpliedVersion(match, version));
  EXPECT_EQ(version.formatted_str(FS_FULL), "V11B0SP16a_1234:UP0_0");
  EXPECT_EQ(version.Get(VF_REVISIONID), 5);
}

TEST(PathMatcher, PathsOfTheBuiltInLayouts) {
  struct Case {
    const char* layout;
    std::string path;
    std::vector<std::string> matches;
  };
  const std::string sp = "/var/cache/OxMedia/11.0.0/SP16_1234_R5";
  const std::string spElement = "FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]";
  const std::string spKeys = " REVISIONID=5 SPMAJOR=16 SPMINOR= TRANSACTIONID=1234 VERSION=11";
  const Case cases[] = {
      {"local-sbs", "/var/cache", {"FolderStruct[0]/Directory[0]"}},
      // Outside the media root, or a root that only begins the same way.
      {"local-sbs", "/var/other/OxMedia", {}},
      {"local-sbs", "/var/cachex/OxMedia", {}},
      {"local-sbs", "var/cache/OxMedia", {}},
      // A file's name matches without letter case, a directory's name exactly.
      {"local-sbs", (sp + "/Unix/VERSION"), {spElement + "/Directory[1]/File[0]" + spKeys}},
      {"local-sbs", (sp + "/unix/version"), {}},
      // The OS name read from its directory, and checked against the family's list.
      {"local-sbs", (sp + "/Unix/LINUX-X8664"),
       {spElement + "/Directory[1]/Directory[0] OSNAME=LINUX-X8664" + spKeys}},
      {"local-sbs", (sp + "/Unix/WinX64"), {}},
      // Numbers with a sign; a minor of two letters, or digits in a number, are not names.
      {"local-sbs", "/var/cache/OxMedia/-3.0.0/SP+16_-5_R0",
       {"FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0] REVISIONID=0 "
        "SPMAJOR=+16 SPMINOR= TRANSACTIONID=-5 VERSION=-3"}},
      {"local-sbs", "/var/cache/OxMedia/11.0.0/SP16ab_1234_R5", {}},
      {"local-sbs", "/var/cache/OxMedia/11.0.0/SP16_12a4_R5", {}},
      {"local-sbs", "/var/cache/OxMedia/11.0.0/SP16_1234_R", {}},
      // A trailing separator is an empty last name: no element has it.
      {"local-sbs", "/var/cache/OxMedia/", {}},
      // Names a query without a version forms: key names and placeholders.
      {"dc-new", "/var/cache/OxMedia/VERSION/BUILD/*/Windows/version.txt",
       {"FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/"
        "Directory[0]/File[0]"}},
      // "*" is read as the placeholder only, never as an OS name.
      {"dc-new", "/var/cache/OxUpdates/11.0.0/BUILD80/SP16_1_R2/*",
       {"FolderStruct[0]/Directory[0]/Directory[1]/Directory[0]/Directory[0]/Directory[0]/"
        "Directory[0] BUILD=80 REVISIONID=2 SPMAJOR=16 SPMINOR= TRANSACTIONID=1 VERSION=11"}},
      // The traditional download centre: the minor read before the literal DVD.
      {"dc", "/var/cache/OxMedia/11.0.0/BUILD80/SP16bDVD",
       {"FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0] "
        "BUILD=80 SPMAJOR=16 SPMINOR=b VERSION=11"}},
      {"dc", "/var/cache/OxMedia/11.0.0/BUILD80/SP16DVD",
       {"FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0] "
        "BUILD=80 SPMAJOR=16 SPMINOR= VERSION=11"}},
  };
  for (const Case& c : cases) {
    const Over over(BuiltInText(c.layout));
    EXPECT_EQ(Describe(over.matcher.Match(c.path)), c.matches) << c.layout << " " << c.path;
  }
}

TEST(PathMatcher, FiltersNarrowOrCheckTheOsName) {
  const Over over(BuiltInText("local-sbs"));
  const std::string sp = "/var/cache/OxMedia/11.0.0/SP16_1234_R5";
  const auto payload = over.matcher.Match(sp + "/Windows/BinaryPayload");
  ASSERT_THAT(payload, SizeIs(1));
  EXPECT_EQ(payload[0].keys.count("OSNAME"), 0u);
  EXPECT_THAT(payload[0].element->admitted.at("OSNAME"), ElementsAre("WinX64"));
  const auto family = over.matcher.Match(sp + "/Windows/version.txt");
  ASSERT_THAT(family, SizeIs(1));
  EXPECT_THAT(family[0].element->admitted.at("OSNAME"), ElementsAre("WinX64", "Windows"));
  // Above the families nothing narrows it.
  const auto above = over.matcher.Match(sp + "/UpdatesInfo.xml");
  ASSERT_THAT(above, SizeIs(1));
  EXPECT_THAT(above[0].element->admitted, IsEmpty());
}

// A key read in two directory names must read the same in both.
TEST(PathMatcher, KeyReadTwiceMustAgree) {
  const Over over(Document(R"(
    <Directory Key="MEDIAROOT">
      <Directory Key="VERSION" formatString="%s.0.0">
        <Directory Key="VERSION|SPMAJOR" formatString="V%sSP%s">
          <File Name="f"><CacheFileType Type="VERSION_FILE"/></File>
        </Directory>
      </Directory>
    </Directory>)"));
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/11.0.0/V11SP3/f")),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/File[0] "
                          "SPMAJOR=3 VERSION=11"));
  EXPECT_THAT(over.matcher.Match("/var/cache/11.0.0/V12SP3/f"), IsEmpty());
  // The same number written otherwise is another text.
  EXPECT_THAT(over.matcher.Match("/var/cache/11.0.0/V011SP3/f"), IsEmpty());
}

// A match in a structure with a range holds only for service packs that
// select that structure; a path without SPMAJOR is not checked.
TEST(PathMatcher, FolderStructRangesSelectByTheServicePack) {
  const std::string tree = R"(<Directory Key="MEDIAROOT">
      <File Name="top.txt"><CacheFileType Type="DVDINFO_FILE"/></File>
      <Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%s">
        <CacheDirectoryType Type="SERVICEPACK_ROOT"/>
      </Directory></Directory>)";
  const Over over("<?xml version=\"1.0\"?><UpdatePatches_CacheHierarchy>"
                  "<FolderStruct><ValidTo Major=\"11\" Minor=\"20\"/>" + tree + "</FolderStruct>"
                  "<FolderStruct>" + tree + "</FolderStruct></UpdatePatches_CacheHierarchy>");
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/SP11")),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0] SPMAJOR=11 SPMINOR="));
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/SP11t")),  // minor 20
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0] SPMAJOR=11 SPMINOR=t"));
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/SP11u")),  // minor 21
              ElementsAre("FolderStruct[1]/Directory[0]/Directory[0] SPMAJOR=11 SPMINOR=u"));
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/SP12")),
              ElementsAre("FolderStruct[1]/Directory[0]/Directory[0] SPMAJOR=12 SPMINOR="));
  EXPECT_THAT(Describe(over.matcher.Match("/var/cache/top.txt")),
              ElementsAre("FolderStruct[0]/Directory[0]/File[0]", "FolderStruct[1]/Directory[0]/File[0]"));
}

// Formats that only place their values read back, positional ones included;
// formats that change the values, or fail, do not, and say why.
TEST(PathMatcher, FormatsThatCannotBeReadBack) {
  const Over over(Document(R"(
    <Directory Key="MEDIAROOT">
      <Directory Key="VERSION|BUILD" formatString="%2%-%1%"/>
      <Directory Key="VERSION" formatString="%5s"/>
      <Directory Key="BUILD" formatString="%.2s"/>
      <Directory Key="CUNUMBER" formatString="%c"/>
      <Directory Key="SPMAJOR" formatString="%s%s"/>
      <Directory Key="PRODUCT" formatString="[%5s]"/>
      <Directory Key="TRANSACTIONID" formatString="100%%%s"/>
    </Directory>)"),
                  KeyMap{{"MEDIAROOT", "/r"}, {"PRODUCT", "ab"}});
  std::vector<std::string> unreadable;
  for (const auto& entry : over.matcher.UnreadableNames()) {
    unreadable.push_back(over.matcher.Elements()[entry.element].position + ": " + entry.reason);
  }
  const std::string changes = "its format changes the values it fills in (a width, precision or conversion)";
  ASSERT_THAT(unreadable, SizeIs(4));
  EXPECT_EQ(unreadable[0], "FolderStruct[0]/Directory[0]/Directory[1]: " + changes);
  EXPECT_EQ(unreadable[1], "FolderStruct[0]/Directory[0]/Directory[2]: " + changes);
  EXPECT_EQ(unreadable[2], "FolderStruct[0]/Directory[0]/Directory[3]: " + changes);
  EXPECT_THAT(unreadable[3], ::testing::StartsWith(
                                 "FolderStruct[0]/Directory[0]/Directory[4]: its format fails for 1 value(s): "));

  EXPECT_THAT(Describe(over.matcher.Match("/r/80-11")),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0] BUILD=80 VERSION=11"));
  EXPECT_THAT(Describe(over.matcher.Match("/r/100%7")),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[6] TRANSACTIONID=7"));
  // A width over a key from the key map is one fixed name.
  EXPECT_THAT(Describe(over.matcher.Match("/r/[   ab]")), ElementsAre("FolderStruct[0]/Directory[0]/Directory[5]"));
  // The names the unreadable formats form match nothing; their placeholder
  // matches all of them (and the readable ones).
  EXPECT_THAT(over.matcher.Match("/r/   11"), IsEmpty());
  EXPECT_THAT(over.matcher.Match("/r/80"), IsEmpty());
  EXPECT_THAT(over.matcher.Match("/r/*"), SizeIs(6));
}

// Widths no wider than a value's probe, and the flag ' ', change short values
// (the reader writes " 11" for VERSION 11 through "%3s", and " 11" through
// "% s" but "-1" for -1): they are seen, and such a name is not read back.
// Found by the matcher's fuzz target.
TEST(PathMatcher, NarrowWidthsAndTheSpaceFlagAreNotReadBack) {
  for (const char* format : {"%1s", "%2s", "%3s", "%-3s", "% s", "%|3s|"}) {
    SCOPED_TRACE(format);
    const std::string text = Document(std::string("<Directory Key=\"MEDIAROOT\"><Directory Key=\"VERSION\" "
                                                  "formatString=\"") + format + "\"><CacheDirectoryType Type=\"BUILD_ROOT\"/>"
                                      "</Directory></Directory>");
    RecordingLog log;
    ReaderOver over(text, log.get(), KeyMap{{"MEDIAROOT", "/r"}});
    const PathMatcher matcher(*over.hierarchy, KeyMap{{"MEDIAROOT", "/r"}}, "/");
    ASSERT_THAT(matcher.UnreadableNames(), SizeIs(1));
    EXPECT_EQ(matcher.UnreadableNames()[0].reason,
              "its format changes the values it fills in (a width, precision or conversion)");
    const std::string formed = over.reader->GetFolderLocation(UpdatePatches::BUILD_ROOT, "linux-x8664",
                                                              WorkedVersion(), false);
    EXPECT_THAT(matcher.Match(formed), IsEmpty()) << formed;
    EXPECT_THAT(matcher.Match("/r/11"), IsEmpty());
    EXPECT_THAT(matcher.Match("/r/*"), SizeIs(1));
  }
}

TEST(PathMatcher, SeparatorsAndRootsThatSpanComponents) {
  {
    const Over over(BuiltInText("local-sbs"), KeyMap{{"MEDIAROOT", "C::cache"}}, "::");
    EXPECT_THAT(Describe(over.matcher.Match("C::cache::OxMedia::11.0.0::SP16_1234_R5::Unix::version")),
                ElementsAre(::testing::StartsWith(
                    "FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[1]/File[0]")));
    EXPECT_THAT(over.matcher.Match("C::cache::OxMedia::11.0.0::SP16_1234_R5::Unix/version"), IsEmpty());
    // A directory walk started above the root stands inside the root's name.
    PathMatcher::Cursor above = over.matcher.Start("C");
    ASSERT_THAT(above.ways(), SizeIs(1));
    EXPECT_FALSE(above.ways()[0].complete());
    const PathMatcher::Cursor root = over.matcher.Step(above, "cache", PathMatcher::Kind::kDirectory);
    ASSERT_THAT(root.ways(), SizeIs(1));
    EXPECT_TRUE(root.ways()[0].complete());
    EXPECT_THAT(over.matcher.Step(above, "cache", PathMatcher::Kind::kFile).ways(), IsEmpty());
  }
  // No media root in the key map: the key's own name stands.
  {
    const Over over(BuiltInText("local"), KeyMap{});
    EXPECT_THAT(over.matcher.Match("MEDIAROOT/OxMedia"), SizeIs(1));
  }
  const auto hierarchy = Decode(BuiltInText("local"));
  try {
    PathMatcher matcher(*hierarchy, kRoot, "");
    ADD_FAILURE() << "an empty separator was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("the separator is empty"));
  }
}

// A query without a version sets OSNAME alone: a list of keys reads the
// version keys the key map does not set as empty text, and still forms a name
// when another of its keys is set. Found by the matcher's fuzz target.
TEST(PathMatcher, NamesAQueryWithoutAVersionForms) {
  const std::string text = Document(R"(
    <Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
      <Directory Key="OSNAME|VERSION" formatString="%s-v%s"><CacheDirectoryType Type="DVD_ROOT"/>
        <Directory Key="PRODUCT|BUILD|SPMAJOR" formatString="%s.%s.%s"><CacheDirectoryType Type="BUILD_ROOT"/>
          <Directory Key="BUILD|SPMAJOR" formatString="b%s%s"><CacheDirectoryType Type="SERVICEPACK_ROOT"/>
          </Directory>
        </Directory>
      </Directory>
    </Directory>)");
  const KeyMap keys = {{"MEDIAROOT", "/r"}, {"PRODUCT", "p"}, {"SPMAJOR", "7"}};
  RecordingLog log;
  ReaderOver over(text, log.get(), keys, ZeroVersion());
  const PathMatcher matcher(*over.hierarchy, keys, "/");
  const std::string build = over.reader->GetFolderLocation(UpdatePatches::BUILD_ROOT, "linux-x8664", ZeroVersion(), false);
  EXPECT_EQ(build, "/r/linux-x8664-v/p..7");
  EXPECT_THAT(Describe(matcher.Match(build)),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0]/Directory[0] OSNAME=linux-x8664 SPMAJOR=7"));
  // SPMAJOR from the key map, BUILD empty; and the reading of a versioned
  // query's name as ever.
  EXPECT_EQ(over.reader->GetFolderLocation(UpdatePatches::SERVICEPACK_ROOT, "WinX64", ZeroVersion(), false),
            "/r/WinX64-v/p..7/b7");
  EXPECT_THAT(matcher.Match("/r/WinX64-v/p..7/b7"), SizeIs(1));
  EXPECT_THAT(Describe(matcher.Match("/r/WinX64-v11/p.80.16")),
              ElementsAre("FolderStruct[0]/Directory[0]/Directory[0]/Directory[0] BUILD=80 OSNAME=WinX64 "
                          "SPMAJOR=16 VERSION=11"));
}

// Adjacent values over a long component: a matcher that tried each way of
// cutting the component would take a number of steps exponential in the
// number of values; reading it takes steps linear in its length.
TEST(PathMatcher, PathologicalFormatsCostLinearSteps) {
  auto repeated = [](const std::string& item, int count, const char* join) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? join : "") + item;
    return out;
  };
  constexpr int kMinors = 40;
  constexpr int kNumbers = 30;
  const Over over(Document("<Directory Key=\"MEDIAROOT\">"
                           "<Directory Key=\"" + repeated("SPMINOR", kMinors, "|") +
                           "\" formatString=\"" + repeated("%s", kMinors, "") + "x\"/>"
                           "<Directory Key=\"" + repeated("VERSION|BUILD", kNumbers / 2, "|") +
                           "\" formatString=\"" + repeated("%s", kNumbers, "") + "y\"/>"
                           "</Directory>"),
                  KeyMap{{"MEDIAROOT", "r"}});
  auto steps = [&](const std::string& component, std::size_t* found) {
    PathMatcher::Cost cost;
    const auto matches = over.matcher.Match("r/" + component, &cost);
    *found = matches.size();
    return cost.steps;
  };
  std::size_t found = 0;
  // 20 letters spread over 40 optional minors: C(40, 20), about 1.4e11 ways;
  // with a wrong last character a backtracking matcher tries them all.
  const std::uint64_t letters = steps(std::string(20, 'a') + "z", &found);
  EXPECT_EQ(found, 0u);
  EXPECT_LT(letters, 40000u);
  steps(std::string(20, 'a') + "x", &found);
  EXPECT_EQ(found, 1u);
  // Digits cut into 30 numbers: C(n-1, 29) ways, about 1e57 for 1000 digits.
  // Twice the length costs about twice the steps.
  const std::uint64_t digits1000 = steps(std::string(1000, '7') + "z", &found);
  EXPECT_EQ(found, 0u);
  const std::uint64_t digits2000 = steps(std::string(2000, '7') + "z", &found);
  EXPECT_EQ(found, 0u);
  EXPECT_LT(digits1000, 1000u * 400u);
  EXPECT_LT(digits2000, 2 * digits1000 + digits1000 / 50);
  EXPECT_GT(digits2000, 2 * digits1000 - digits1000 / 50);
  const std::uint64_t read2000 = steps(std::string(2000, '7') + "y", &found);
  EXPECT_EQ(found, 1u);
  EXPECT_LT(read2000, 2000u * 800u);
  // Every value is left open: the readings disagree on all of them.
  const auto matches = over.matcher.Match("r/" + std::string(200, '7') + "y");
  ASSERT_THAT(matches, SizeIs(1));
  EXPECT_THAT(matches[0].keys, IsEmpty());
}

// The promised cost, O(path length * layout size), dimension by dimension:
// each doubled twice, the others kept, the steps about double, never
// quadruple (and, where the work is in that dimension, do grow, so that the
// dimension is the one measured). What once cost the square: a long literal
// between values read back from a long component (its text is found once per
// reading, not stepped through state by state), and many siblings that all
// match (each way finds the one it merges with through an index).
TEST(PathMatcher, StepsGrowInProportionToEachDimension) {
  auto repeated = [](const std::string& item, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += item;
    return out;
  };
  // Steps of matching `path` under a media root "r" over `body`.
  auto steps = [](const std::string& body, const std::string& path, std::size_t* found = nullptr) {
    const Over over(Document("<Directory Key=\"MEDIAROOT\">" + body + "</Directory>"),
                    KeyMap{{"MEDIAROOT", "r"}});
    PathMatcher::Cost cost;
    const std::size_t matches = over.matcher.Match("r/" + path, &cost).size();
    if (found != nullptr) *found = matches;
    return cost.steps;
  };
  // A name of OSNAME and VERSION around `literal` letters, as in the probe
  // that once took 92 s, and a component of `length` letters that it reads.
  auto literalName = [&](std::size_t literal) {
    return "<Directory Key=\"OSNAME|VERSION\" formatString=\"%s" + std::string(literal, 'a') + "%s\"/>";
  };
  struct Dimension {
    const char* name;
    std::function<std::uint64_t(std::size_t)> steps;  // at a size
    std::size_t first;                                   // doubled twice
    bool grows = true;                                   // false: about the same
  };
  const Dimension dimensions[] = {
      {"component length, long literal",
       [&](std::size_t n) { return steps(literalName(100), std::string(n, 'a') + "7"); }, 800},
      {"literal length, long component",
       [&](std::size_t n) { return steps(literalName(n), std::string(2000, 'a') + "7"); }, 300, false},
      {"adjacent values",
       [&](std::size_t n) {
         return steps("<Directory Key=\"" + repeated("VERSION|", n - 1) + "BUILD\" formatString=\"" +
                          repeated("%s", n) + "y\"/>",
                      std::string(500, '7') + "y");
       },
       8},
      {"siblings that all match",
       [&](std::size_t n) { return steps(repeated("<Directory Key=\"OSNAME\" formatString=\"x%s\"/>", n), "xabc"); },
       500},
      {"depth and components",
       [&](std::size_t n) {
         return steps(repeated("<Directory Key=\"VERSION\" formatString=\"v%s\">", n) +
                          repeated("</Directory>", n),
                      repeated("v11/", n - 1) + "v11");
       },
       40},
  };
  for (const Dimension& dimension : dimensions) {
    SCOPED_TRACE(dimension.name);
    std::uint64_t before = dimension.steps(dimension.first);
    for (std::size_t size = 2 * dimension.first; size <= 4 * dimension.first; size *= 2) {
      const std::uint64_t now = dimension.steps(size);
      // A fixed part of the work (the first characters of a literal, read
      // while its states fill up) leaves room above twice, far below four.
      EXPECT_LE(now, 2 * before + before / 4) << "at " << size << ": " << before << " then " << now;
      if (dimension.grows) {
        EXPECT_GE(now, before + before / 2) << "at " << size << ": " << before << " then " << now;
      }
      before = now;
    }
  }

  // A component longer than any name of the element is refused at once,
  // however long; one at the bound is read.
  const std::string name = literalName(100);  // at least 102 bytes, at most 4096
  std::size_t found = 0;
  const std::uint64_t refused = steps(name, std::string(4096 - 1, 'a') + "77", &found);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(steps(name, std::string(100000, 'a') + "7", &found), refused);
  EXPECT_EQ(found, 0u);
  EXPECT_LT(refused, 100u);
  EXPECT_GT(steps(name, std::string(4096 - 1, 'a') + "7", &found), 4096u);
  EXPECT_EQ(found, 1u);
  // The probe itself: a 10,000-letter literal is never read back, and a
  // 100,000-byte component costs nothing to refuse.
  EXPECT_LT(steps(literalName(10000), std::string(100000, 'a') + "7", &found), 100u);
  EXPECT_EQ(found, 0u);
}

TEST(PathMatcher, ImpliedVersionNeedsAServicePackWrittenAsAVersionWritesIt) {
  const Over over(BuiltInText("dc-sbs"));
  struct Case {
    const char* path;
    const char* text;  // FS_FULL, or null for none
  };
  const Case cases[] = {
      {"/var/cache/OxMedia/11.0.0/BUILD80/SP16a_1234_R5/Unix/version", "V11B80SP16a_1234:UP0_0"},
      {"/var/cache/OxUpdates/11.0.0/BUILD80/SP16b/linux-x8664/CumulativeUpdatePacks/CU7",
       "V11B80SP16b_0:UP7_0"},
      {"/var/cache/OxUpdates/11.0.0/BUILD80/HotfixConfiguration.xml", nullptr},  // no service pack
      {"/var/cache/OxMedia/11.0.0/BUILD80/SP0_1_R5", nullptr},                   // major 0
      {"/var/cache/OxMedia/11.0.0/BUILD80/SP016_1_R5", nullptr},                 // leading zero
      {"/var/cache/OxMedia/11.0.0/BUILD80/SP16A_1_R5", nullptr},                 // upper-case minor
      {"/var/cache/OxMedia/11.0.0/BUILD80/SP16_+1_R5", nullptr},                 // plus sign
      {"/var/cache/OxMedia/11.0.0/BUILD99999999999/SP16_1_R5", nullptr},         // beyond int
  };
  for (const Case& c : cases) {
    // The first match is the one named in the case; a last name could also be
    // an OS name (HotfixConfiguration.xml as an OS directory).
    const auto matches = over.matcher.Match(c.path);
    ASSERT_THAT(matches, Not(IsEmpty())) << c.path;
    FullVersion version = WorkedVersion();
    const bool implied = ImpliedVersion(matches[0], version);
    EXPECT_EQ(implied, c.text != nullptr) << c.path;
    EXPECT_EQ(version.formatted_str(FS_FULL), c.text ? c.text : WorkedVersion().formatted_str(FS_FULL))
        << c.path;
  }
}

}  // namespace
