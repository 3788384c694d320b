// cachepath locate --explain: the folder-structure choice, the search's branches
// and the forming of each name, as read from the library's trace.

#include "Tool.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

// Two folder structures: service packs up to 11.20 use the first, 11.21 to 12.0
// the second, whose first directory admits only WinX64.
constexpr const char* kTwoStructures = R"(<UpdatePatches_CacheHierarchy>
<FolderStruct><ValidTo Major="11" Minor="20"/>
  <Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
    <Directory Name="old"><File Name="version"><CacheFileType Type="VERSION_FILE"/></File></Directory>
  </Directory>
</FolderStruct>
<FolderStruct><ValidFrom Major="11" Minor="21"/><ValidTo Major="12"/>
  <Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
    <Directory Name="Win" Variable="OSNAME" checkValue="WinX64">
      <File Name="version.txt"><CacheFileType Type="VERSION_FILE"/></File>
    </Directory>
    <Directory Name="new"><File Name="version"><CacheFileType Type="VERSION_FILE"/></File></Directory>
  </Directory>
</FolderStruct>
</UpdatePatches_CacheHierarchy>)";

// Fixture for every test below: each instance writes kTwoStructures to its own scratch file, and
// Locate only builds an argument list that the test then hands to RunJson or Run.
class Explain : public ToolTest {
 protected:
  // layout_ is initialised before this body runs, and scratch() comes from the already constructed
  // ToolTest, so the path exists when the file is written. The temporary stream is closed at the
  // end of the statement, so the layout is on disk before any test starts the program.
  Explain() { std::ofstream(layout_) << kTwoStructures; }
  // Returns the arguments without running them. "--json" is always at index 1, and
  // AFailingQueryShowsEveryBranchTried erases exactly that index to get the text output. The
  // query's own options come last, after the fixed root "/r", so every expected path here begins
  // with "/r".
  std::vector<std::string> Locate(const std::vector<std::string>& query, const std::string& os,
                                  const std::string& version) {
    std::vector<std::string> args = {"locate", "--json",    "--explain", "--layout-file",
                                     layout_,  "--root",    "/r",        "--os",
                                     os,       "--version", version};
    args.insert(args.end(), query.begin(), query.end());
    return args;
  }
  const std::string layout_ = (scratch() / "two.xml").string();
};

// Collects the "name" of each element of one found path, in order. It gives a path's components
// for comparison, e.g. {"/r", "Win", "version.txt"} for the WinX64 match.
std::vector<std::string> Names(const Json& found) {
  std::vector<std::string> names;
  for (const Json& element : found["elements"]) names.push_back(element["name"]);
  return names;
}

// Worked through the table: SP11y reads as service pack 11.25, above the first structure's ValidTo
// 11.20, so #1 is skipped and #2 (11.21 to 12.0) is chosen, giving /r/new/version. 11.20 equals
// ValidTo and is admitted by #1, so #2 is "not looked at". SP12 is 12.0, not newer than ValidTo
// 12, so #2 is chosen.
TEST_F(Explain, SaysWhichFolderStructureWasChosenAndWhy) {
  const struct {
    const char* version;
    int chosen;
    std::vector<std::string> verdicts;
    std::string firstReason;
    const char* path;
  } table[] = {
      {"SP11y",
       1,
       {"skipped", "chosen"},
       "the service pack 11.25 is newer than its ValidTo 11.20",
       "/r/new/version"},
      {"11.20",
       0,
       {"chosen", "not looked at"},
       "its range admits the service pack 11.20: not newer than ValidTo 11.20 (compared by major "
       "and minor)",
       "/r/old/version"},
      {"SP12",
       1,
       {"skipped", "chosen"},
       "the service pack 12.0 is newer than its ValidTo 11.20",
       "/r/new/version"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.version);
    // OS "linux" never passes the Win directory's WinX64 filter, so the chosen path always goes
    // through "old" or "new".
    const Json out = RunJson(Locate({"--file", "VERSION_FILE"}, "linux", row.version), 0);
    ASSERT_TRUE(out.contains("explain"));
    const Json& choice = out["explain"]["folderStruct"];
    EXPECT_EQ(choice["chosen"], row.chosen);
    ASSERT_EQ(choice["candidates"].size(), 2u);
    EXPECT_EQ(choice["candidates"][0]["verdict"], row.verdicts[0]);
    EXPECT_EQ(choice["candidates"][1]["verdict"], row.verdicts[1]);
    EXPECT_EQ(choice["candidates"][0]["reason"], row.firstReason);
    // The second structure's ValidTo gives only Major="12", yet it is reported as "12.0": a
    // missing minor reads as 0.
    EXPECT_EQ(choice["candidates"][1]["validFrom"], "11.21");
    EXPECT_EQ(choice["candidates"][1]["validTo"], "12.0");
    EXPECT_EQ(out["paths"], Json::array({row.path}));
  }
}

// The walk's root is the first top-level Directory. Its children are listed in document order,
// with an outcome and a reason for each. A skipped branch keeps an empty children array, because
// nothing below it was tried.
TEST_F(Explain, ShowsTheBranchesEnteredSkippedAndMatched) {
  const Json out = RunJson(Locate({"--file", "VERSION_FILE"}, "linux", "SP11y"), 0);
  ASSERT_TRUE(out.contains("explain"));
  const Json& walk = out["explain"]["walk"];
  EXPECT_EQ(walk["element"], "Directory Key=\"MEDIAROOT\"");
  EXPECT_EQ(walk["outcome"], "entered");
  ASSERT_EQ(walk["children"].size(), 2u);
  const Json& win = walk["children"][0];
  EXPECT_EQ(win["element"], "Directory Name=\"Win\"  [OSNAME in WinX64]");
  EXPECT_EQ(win["outcome"], "skipped");
  EXPECT_EQ(win["reason"], "its filter does not admit OSNAME 'linux' (letter case ignored)");
  EXPECT_EQ(win["children"], Json::array());
  const Json& next = walk["children"][1];
  EXPECT_EQ(next["outcome"], "entered");
  ASSERT_EQ(next["children"].size(), 1u);
  EXPECT_EQ(next["children"][0]["element"], "File Name=\"version\"");
  EXPECT_EQ(next["children"][0]["outcome"], "matched");
  EXPECT_EQ(next["children"][0]["reason"], "it carries the role VERSION_FILE");

  // For WinX64 the filtered directory is entered and its file matches.
  const Json windows = RunJson(Locate({"--file", "VERSION_FILE"}, "winx64", "SP11y"), 0);
  ASSERT_TRUE(windows.contains("explain"));
  const Json& entered = windows["explain"]["walk"]["children"];
  // For winx64 only one child is listed: after the match inside Win, the "new" branch does not
  // appear in the trace. The filter compares without letter case, so "winx64" is admitted by
  // WinX64.
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0]["outcome"], "entered");
  EXPECT_EQ(entered[0]["reason"], "its filter admits OSNAME 'winx64' (letter case ignored)");
  EXPECT_EQ(entered[0]["children"][0]["element"], "File Name=\"version.txt\"");
  ASSERT_EQ(windows["explain"]["found"].size(), 1u);
  EXPECT_EQ(Names(windows["explain"]["found"][0]),
            (std::vector<std::string>{"/r", "Win", "version.txt"}));
}

// A name that no File carries: exit 1, with no paths and no found entries. Both top-level branches
// still appear in the trace, which is what lets the user see where the search went.
TEST_F(Explain, AFailingQueryShowsEveryBranchTried) {
  const Json out = RunJson(Locate({"--name", "missing.xml"}, "linux", "SP11y"), 1);
  ASSERT_TRUE(out.contains("explain"));
  EXPECT_EQ(out["paths"], Json::array());
  EXPECT_EQ(out["explain"]["found"], Json::array());
  const Json& children = out["explain"]["walk"]["children"];
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]["outcome"], "skipped");
  EXPECT_EQ(children[1]["outcome"], "entered");
  EXPECT_EQ(children[1]["children"], Json::array());  // entered, nothing matched inside
  EXPECT_EQ(out["explain"]["notes"], Json::array());

  std::vector<std::string> text = Locate({"--name", "missing.xml"}, "linux", "SP11y");
  // Removing "--json" relies on Locate placing it at index 1. The same query then prints the
  // plain-text explanation, which must carry the same verdicts and reasons as the JSON.
  text.erase(text.begin() + 1);  // no --json
  const test_support::ProgramResult plain = Run(text);
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_EQ(plain.out,
            "Why:\n"
            "  Folder structure for the service pack 11.25 (SP11y):\n"
            "    #1 skipped: the service pack 11.25 is newer than its ValidTo 11.20\n"
            "    #2 chosen: its range admits the service pack 11.25: not older than ValidFrom "
            "11.21 and not "
            "newer than ValidTo 12.0 (compared by major and minor)\n"
            "  Search for the file named 'missing.xml' for OS 'linux':\n"
            "    entered  Directory Key=\"MEDIAROOT\": the first top-level Directory: every search "
            "starts there\n"
            "      skipped  Directory Name=\"Win\"  [OSNAME in WinX64]: its filter does not admit "
            "OSNAME 'linux' "
            "(letter case ignored)\n"
            "      entered  Directory Name=\"new\"\n"
            "    nothing matched: the lines above are every branch tried\n");
  // The failure message names the layout file the fixture wrote, so it is built from layout_
  // rather than written out in full.
  EXPECT_EQ(plain.err,
            "cachepath: no file named 'missing.xml' for OS 'linux' in " + layout_ + "\n");
}

// SP13 reads as 13.0, newer than both ValidTo values, so no structure is chosen. "walk" is null
// because no search took place, and the query fails with exit 1.
TEST_F(Explain, WithoutAnAdmissibleFolderStructureExplainsTheChoiceAlone) {
  const Json out = RunJson(Locate({"--file", "VERSION_FILE"}, "linux", "SP13"), 1);
  ASSERT_TRUE(out.contains("explain"));
  EXPECT_EQ(out["explain"]["folderStruct"]["chosen"], nullptr);
  EXPECT_EQ(out["explain"]["folderStruct"]["candidates"][1]["reason"],
            "the service pack 13.0 is newer than its ValidTo 12.0");
  EXPECT_EQ(out["explain"]["walk"], nullptr);
  EXPECT_EQ(out["paths"], Json::array());
}

// Each name with the key, its value and where it came from, the format, and
// the resulting name, for the worked example and for a query without version.
TEST_F(Explain, SaysHowEachNameWasFormed) {
  // Worked names: VERSION "11" filled into "%s.0.0" gives 11.0.0. SPMAJOR 16, an empty SPMINOR,
  // TRANSACTIONID 1234 and REVISIONID 5 go into "SP%s%s_%s_R%s" and give SP16_1234_R5. MEDIAROOT's
  // value is the --root, reported as coming from the reader keys and used without a format.
  const Json out = RunJson({"locate", "--json", "--explain", "--file", "VERSION_FILE", "--layout",
                            "local-sbs", "--root", "/var/cache", "--os", "linux-x8664", "--version",
                            "V11B80SP16_1234:UP7_0", "--revision", "5"},
                           0);
  ASSERT_TRUE(out.contains("explain"));
  ASSERT_EQ(out["explain"]["found"].size(), 1u);
  const Json& found = out["explain"]["found"][0];
  EXPECT_EQ(found["path"], "/var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/version");
  EXPECT_EQ(Names(found), (std::vector<std::string>{"/var/cache", "OxMedia", "11.0.0",
                                                    "SP16_1234_R5", "Unix", "version"}));
  const Json& elements = found["elements"];
  EXPECT_EQ(elements[0]["keys"],
            Json::parse(R"([{"key":"MEDIAROOT","value":"/var/cache","source":"reader keys"}])"));
  EXPECT_EQ(elements[0]["format"], nullptr);
  EXPECT_EQ(elements[2]["keys"],
            Json::parse(R"([{"key":"VERSION","value":"11","source":"query"}])"));
  EXPECT_EQ(elements[2]["format"], "%s.0.0");
  EXPECT_EQ(elements[2]["how"], "its key's value filled into its format");
  EXPECT_EQ(elements[3]["keys"], Json::parse(R"([{"key":"SPMAJOR","value":"16","source":"query"},
      {"key":"SPMINOR","value":"","source":"query"},{"key":"TRANSACTIONID","value":"1234","source":"query"},
      {"key":"REVISIONID","value":"5","source":"query"}])"));
  EXPECT_EQ(elements[3]["format"], "SP%s%s_%s_R%s");
  EXPECT_EQ(elements[5]["how"], "its fixed Name");

  // No --root and no --version: MEDIAROOT, set nowhere, keeps its own key name. The element none
  // of whose keys is set becomes "*".
  const Json bare = RunJson({"locate", "--json", "--explain", "--file", "VERSION_FILE", "--layout",
                             "dc-new", "--os", "WinX64"},
                            0);
  ASSERT_TRUE(bare.contains("explain"));
  const Json& elements2 = bare["explain"]["found"][0]["elements"];
  EXPECT_EQ(Names(bare["explain"]["found"][0]),
            (std::vector<std::string>{"MEDIAROOT", "OxMedia", "VERSION", "BUILD", "*", "Windows",
                                      "version.txt"}));
  EXPECT_EQ(elements2[0]["how"], "its key is set nowhere, so the key's own name stands");
  EXPECT_EQ(elements2[0]["keys"],
            Json::parse(R"([{"key":"MEDIAROOT","value":null,"source":"nowhere"}])"));
  EXPECT_EQ(elements2[4]["how"], "none of its keys is set, so \"*\" stands");
}

// An --all query made relative: the paths under "explain" must equal the plain "paths". The lambda
// below reruns the same query without --explain, so the test also shows that --explain leaves the
// paths unchanged.
TEST_F(Explain, EveryFileOfARoleMadeRelative) {
  const std::vector<std::string> query = {
      "locate",     "--all", "BINARY_INFO_FILE", "--layout",  "local-sbs",       "--root",
      "/var/cache", "--os",  "linux-x8664",      "--version", "V11B80SP16_1234", "--relative"};
  std::vector<std::string> args = query;
  args.insert(args.end(), {"--json", "--explain"});
  const Json out = RunJson(args, 0);
  ASSERT_TRUE(out.contains("explain"));
  ASSERT_EQ(out["paths"].size(), 2u);
  ASSERT_EQ(out["explain"]["found"].size(), 2u);
  EXPECT_EQ(out["explain"]["found"][0]["path"], out["paths"][0]);
  EXPECT_EQ(out["explain"]["found"][1]["path"], out["paths"][1]);
  EXPECT_EQ(Names(out["explain"]["found"][1]).back(), "BinaryInfo.xml");
  // The all-files query strips the DVD_ROOT folder resolved without a version.
  EXPECT_EQ(out["explain"]["relativeTo"], "/var/cache/OxMedia/VERSION/*/Unix");
  EXPECT_EQ(out["explain"]["notes"], Json::array());
  EXPECT_EQ(out["paths"], RunJson(
                              [&] {
                                std::vector<std::string> plain = query;
                                plain.push_back("--json");
                                return plain;
                              }(),
                              0)["paths"]);
}

// Names that cannot be formed: a format with more directives than keys, and
// elements without any identifier. The library reports each as a failure.
constexpr const char* kBrokenNames = R"(<UpdatePatches_CacheHierarchy><FolderStruct>
<Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
  <Directory Key="VERSION" formatString="%s%s">
    <Directory><File><CacheFileType Type="VERSION_FILE"/></File></Directory>
  </Directory>
</Directory></FolderStruct></UpdatePatches_CacheHierarchy>)";

TEST_F(Explain, SaysWhyANameCouldNotBeFormed) {
  const std::string broken = (scratch() / "broken.xml").string();
  std::ofstream(broken) << kBrokenNames;
  const Json out = RunJson({"locate", "--json", "--explain", "--file", "VERSION_FILE", "--layout-file",
                            broken, "--root", "/r", "--os", "x", "--version", "V11B1SP1_1"},
                           0);
  ASSERT_TRUE(out.contains("explain"));
  EXPECT_EQ(out["paths"], Json::array({"/r/*/*/*.*"}));
  const Json& elements = out["explain"]["found"][0]["elements"];
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[1]["name"], "");
  EXPECT_EQ(elements[1]["how"],
            "its key's value filled into its format; the name is empty, so \"*\" stands in the path");
  ASSERT_EQ(elements[1]["messages"].size(), 1u);
  EXPECT_NE(elements[1]["messages"][0].get<std::string>().find("format-string"), std::string::npos);
  EXPECT_EQ(elements[2]["messages"], Json::array({"No element identifier"}));
  EXPECT_EQ(elements[3]["how"],
            "it has no Name, Key or Variable; the name is empty, so \"*.*\" stands in the path");
}

// The explanation's own calls into the reader write nothing to the user's log,
// not even the failures they run into again: with --explain the log holds the
// same lines as without.
TEST_F(Explain, LeavesTheUsersLogAsTheQueryWroteIt) {
  const std::string broken = (scratch() / "broken.xml").string();
  std::ofstream(broken) << kBrokenNames;
  // Runs the query with --log at level 20, then reads the log back with each line's timestamp and
  // "[process:thread] " prefix removed, since those differ between any two runs.
  auto logged = [&](const std::string& layout, const std::string& name, bool explain) {
    const std::string file = (scratch() / name).string();
    std::vector<std::string> args = {"locate", "--file",  "VERSION_FILE", "--layout-file",
                                     layout,   "--root",  "/r",           "--os",
                                     "linux",  "--version", "SP11y",      "--log",
                                     file,     "--log-level", "20"};
    if (explain) args.push_back("--explain");
    EXPECT_EQ(Run(args).exitCode, 0);
    // Each message starts with its time and "[process:thread] "; the rest must match.
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+:\d+\] )");
    std::ifstream in(file);
    std::string line, text;
    while (std::getline(in, line)) text += std::regex_replace(line, stamp, "") + "\n";
    return text;
  };
  for (const std::string& layout : {layout_, broken}) {
    SCOPED_TRACE(layout);
    const std::string plain = logged(layout, "plain.log", false);
    // The plain log must contain a reader line, so the equality below cannot pass by comparing two
    // empty logs.
    EXPECT_NE(plain.find("GetItemByType"), std::string::npos);
    EXPECT_EQ(logged(layout, "explained.log", true), plain);
    // Both logs are deleted after each layout, so the next layout's runs start without a log file.
    std::filesystem::remove(scratch() / "plain.log");
    std::filesystem::remove(scratch() / "explained.log");
  }
}

}  // namespace
}  // namespace cachepath_test
