// Directory search, checked against find(1) on generated trees, plus the path
// arithmetic tables.

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/DeepChain.h"
#include "support/RecordingLog.h"
#include "support/ScratchDirectory.h"
#include "support/Unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

// Runs a shell command through popen and returns its standard output split at newlines, without
// the newline characters.
std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  char buffer[4096];
  std::string line;
  // fgets returns at most 4095 characters at a time, so a longer line arrives in pieces that
  // accumulate in `line` until a piece ends with a newline; a final line with no newline is not
  // returned.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  // pclose yields the command's exit status, so a nonzero status from find is reported as a
  // failure, while the lines read so far are still returned.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

// Paths of `find DIR -mindepth N -maxdepth N -name NAME`: the oracle for a
// search at level N.
std::vector<std::string> Find(const std::string& dir, int depth, const std::string& name) {
  // The directory and name are wrapped in single quotes so the shell passes them to find as one
  // argument each.
  return RunLines("find '" + dir + "' -mindepth " + std::to_string(depth) + " -maxdepth " +
                  std::to_string(depth) + " -name '" + name + "'");
}

using test_support::LogLine;

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::string Touch(const std::string& relative) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream writes one byte and is closed at the end of the statement, so the file
    // exists with size 1 before Touch returns.
    std::ofstream(path) << "x";
    return path.string();
  }
  std::string MakeDir(const std::string& relative) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path);
    return path.string();
  }

  // A tree of up to four levels with the names the searches look for spread
  // over it: files in both letter cases, a directory and symbolic links named
  // like the file, and links to directories (which are not walked into).
  void Generate(unsigned seed) {
    std::mt19937 random(seed);
    GenerateLevel(dir_, 0, random);
  }
  void GenerateLevel(const fs::path& dir, int depth, std::mt19937& random) {
    // chance(p) is true when random() % 100 falls below p, so chance(55) holds for about 55 values
    // in 100.
    auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    const char* files[] = {"a.xml", "A.xml", "b.xml", "a.xml.bak", "readme"};
    for (const char* name : files) {
      if (chance(55)) std::ofstream(dir / name) << name;
    }
    // The a.xml directory and the a.xml link are created only when nothing named a.xml exists yet
    // at this level; the link points at readme, which may not exist, so it can dangle.
    if (chance(15) && !fs::exists(dir / "a.xml")) fs::create_directory(dir / "a.xml");
    if (chance(10) && !fs::exists(dir / "a.xml")) fs::create_symlink("readme", dir / "a.xml");
    // "up" points to the parent, a cycle that find does not follow by default; the search must
    // likewise match it by name without walking into it.
    if (chance(20)) fs::create_directory_symlink("..", dir / "up");
    if (depth == 4) return;
    // The root gets 0 to 4 subdirectories and deeper levels 0 to 3; directories at depth 4 still
    // receive files, and those files sit at find depth 5.
    const int subdirectories = static_cast<int>(random() % (depth == 0 ? 5 : 4));
    for (int i = 0; i < subdirectories; ++i) {
      const fs::path sub = dir / ("d" + std::to_string(depth) + std::to_string(i));
      fs::create_directory(sub);
      GenerateLevel(sub, depth + 1, random);
    }
  }

  // Checks that the returned flag equals expectFound and hands back the collected paths for
  // matching.
  std::vector<std::string> Search(const std::string& name, const std::string& dir, int levels,
                                  bool expectFound) {
    std::vector<std::string> paths;
    EXPECT_EQ(SearchDirectoryForFile(*log_, paths, name, dir, levels), expectFound);
    return paths;
  }

  test_support::ScratchDirectory scratch_{"search"};
  // dir_ reads scratch_ while being initialized, which works because members are initialized in
  // declaration order and scratch_ is declared first.
  const fs::path dir_ = scratch_.path();
  test_support::RecordingLog log_;
};

TEST_F(SearchTest, SearchAtEachDepthFindsWhatFindFinds) {
  const unsigned seeds[] = {1, 7, 42};
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed starts from an empty directory, so files from an earlier tree cannot leak into the
    // comparison.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    Generate(seed);
    const std::string root = dir_.string();
    bool someFound = false;
    for (const char* name : {"a.xml", "A.xml", "readme", "up", "nothing"}) {
      // The range includes levels below 1, which search only the top directory, and level 6, which
      // lies past the deepest generated file at find depth 5 and so expects nothing.
      for (int levels = -2; levels <= 6; ++levels) {
        SCOPED_TRACE(std::string(name) + " at level " + std::to_string(levels));
        // 1 or less: the directory itself, which find calls depth 1.
        const std::vector<std::string> expected = Find(root, std::max(levels, 1), name);
        someFound = someFound || !expected.empty();
        // With or without the trailing separator, the paths are the same.
        for (const std::string& dir : {root, root + "/"}) {
          const std::vector<std::string> found = Search(name, dir, levels, !expected.empty());
          EXPECT_THAT(found, UnorderedElementsAreArray(expected)) << dir;
        }
      }
    }
    EXPECT_TRUE(someFound);  // the tree is not trivial
  }
}

TEST_F(SearchTest, ListingsMatchTheDirectoriesThatExist) {
  Generate(3);
  // Every directory in the tree, root included; find does not follow the "up" links, so they are
  // not listed as directories.
  for (const std::string& dir : RunLines("find '" + dir_.string() + "' -type d")) {
    SCOPED_TRACE(dir);
    std::vector<std::string> expected;
    for (const std::string& sub :
         RunLines("find '" + dir + "' -mindepth 1 -maxdepth 1 -type d")) {
      // GetListOfDirectories returns each subdirectory with a trailing separator, so one is
      // appended to find's output.
      expected.push_back(sub + "/");
    }
    std::vector<std::string> directories;
    EXPECT_EQ(GetListOfDirectories(*log_, directories, dir + "/"), !expected.empty());
    EXPECT_THAT(directories, UnorderedElementsAreArray(expected));

    // Every entry, with the directory flag matching find's type letter.
    std::vector<std::string> expectedEntries;
    for (const std::string& entry :
         RunLines("find '" + dir + "' -mindepth 1 -maxdepth 1 -printf '%f %y\\n'")) {
      expectedEntries.push_back(entry);
    }
    std::vector<filedata> files;
    EXPECT_TRUE(GetListOfFiles(*log_, files, dir));
    std::vector<std::string> entries;
    for (const filedata& file : files) {
      entries.push_back(file.name + (file.isDirectory ? " d" : ""));
    }
    for (std::string& entry : expectedEntries) {
      // The type letter is dropped for anything but a directory, so "a.xml f" becomes "a.xml"
      // while "d01 d" stays; a link to a directory ("up l") must therefore come back from
      // GetListOfFiles without the directory flag.
      if (entry.back() != 'd') entry.erase(entry.rfind(' '));
    }
    EXPECT_THAT(entries, UnorderedElementsAreArray(expectedEntries));
  }
}

TEST_F(SearchTest, ListingsAppendToWhatTheVectorsHold) {
  MakeDir("x");
  Touch("f");
  std::vector<filedata> files{{"earlier", false}};
  EXPECT_TRUE(GetListOfFiles(*log_, files, dir_.string()));
  // The earlier entry plus the directory x and the file f make three.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "earlier");

  std::vector<std::string> directories{"earlier/"};
  EXPECT_TRUE(GetListOfDirectories(*log_, directories, dir_.string() + "/"));
  EXPECT_THAT(directories, ElementsAre("earlier/", dir_.string() + "/x/"));

  // Without the trailing separator the name is glued on, as callers are told.
  directories.clear();
  EXPECT_TRUE(GetListOfDirectories(*log_, directories, dir_.string()));
  // Without a trailing separator, e.g. "/tmp/s" plus "x/" gives "/tmp/sx/", with no separator in
  // between.
  EXPECT_THAT(directories, ElementsAre(dir_.string() + "x/"));

  // No subdirectory: false, nothing added.
  directories.clear();
  // x has no subdirectories, so the call reports false and appends nothing.
  EXPECT_FALSE(GetListOfDirectories(*log_, directories, dir_.string() + "/x/"));
  EXPECT_THAT(directories, IsEmpty());
}

TEST_F(SearchTest, DepthRules) {
  Touch("a.xml");
  Touch("x/a.xml");
  Touch("x/y/a.xml");
  Touch("z/a.xml");
  const std::string root = dir_.string();
  // At levels 1 or below only the top directory is searched; level 2 finds the direct children x
  // and z, level 3 finds x/y, and level 4 finds nothing since no a.xml lies that deep.
  const struct {
    int levels;
    std::vector<std::string> paths;
  } cases[] = {
      {1, {root + "/a.xml"}},
      {0, {root + "/a.xml"}},
      {-1, {root + "/a.xml"}},
      {-100, {root + "/a.xml"}},
      {2, {root + "/x/a.xml", root + "/z/a.xml"}},
      {3, {root + "/x/y/a.xml"}},
      {4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    EXPECT_THAT(Search("a.xml", root, c.levels, !c.paths.empty()),
                UnorderedElementsAreArray(c.paths));
  }
}

TEST_F(SearchTest, TrailingSeparatorRules) {
  Touch("d/a.xml");
  const std::string root = dir_.string();
  EXPECT_THAT(Search("a.xml", root + "/d", 1, true), ElementsAre(root + "/d/a.xml"));
  EXPECT_THAT(Search("a.xml", root + "/d/", 1, true), ElementsAre(root + "/d/a.xml"));
  // A doubled separator is kept as given.
  EXPECT_THAT(Search("a.xml", root + "//d//", 1, true), ElementsAre(root + "//d//a.xml"));

  // A one-letter relative directory gets its separator too.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // chdir changes the working directory of the whole process; only non-fatal expectations run
  // before it is restored, so the restore is always reached.
  ASSERT_EQ(chdir(root.c_str()), 0);
  const std::vector<std::string> relative = Search("a.xml", "d", 1, true);
  // "." with two levels reaches d, and the result keeps the "./" prefix as given.
  const std::vector<std::string> dot = Search("a.xml", ".", 2, true);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_THAT(relative, ElementsAre("d/a.xml"));
  EXPECT_THAT(dot, ElementsAre("./d/a.xml"));

  // The root directory is not given a second separator.
  std::string first;
  // The first entry of "/" is a name known to exist there, and the expected result is "/name", not
  // "//name".
  for (const auto& entry : fs::directory_iterator("/")) {
    first = entry.path().filename().string();
    break;
  }
  ASSERT_FALSE(first.empty());
  EXPECT_THAT(Search(first, "/", 1, true), ElementsAre("/" + first));
}

TEST_F(SearchTest, NamesCompareExactlyAndMatchDirectoriesToo) {
  Touch("A.xml");
  Touch("a.XML");
  MakeDir("sub");
  const std::string root = dir_.string();
  // Matching is exact and case-sensitive: "a.xml" matches neither A.xml nor a.XML, and the prefix
  // "a.xm" matches nothing.
  EXPECT_THAT(Search("a.xml", root, 1, false), IsEmpty());
  EXPECT_THAT(Search("A.xml", root, 1, true), ElementsAre(root + "/A.xml"));
  EXPECT_THAT(Search("sub", root, 1, true), ElementsAre(root + "/sub"));
  EXPECT_THAT(Search("a.xm", root, 1, false), IsEmpty());
}

TEST_F(SearchTest, PathsAlreadyFoundAreNotAddedAgain) {
  const std::string root = dir_.string();
  Touch("a.xml");
  std::vector<std::string> paths;
  EXPECT_TRUE(SearchDirectoryForFile(*log_, paths, "a.xml", root, 1));
  // A repeated search returns false because it adds no path; with the trailing separator it builds
  // the same path string, which is also already held.
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "a.xml", root, 1));
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "a.xml", root + "/", 1));
  EXPECT_THAT(paths, ElementsAre(root + "/a.xml"));

  // Many matches, with a vector that already holds unrelated paths and some of
  // them: only the missing ones are added, each once.
  const int kDirectories = 60;
  std::vector<std::string> all;
  for (int i = 0; i < kDirectories; ++i) {
    all.push_back(Touch("many/d" + std::to_string(i) + "/b.xml"));
  }
  std::vector<std::string> found;
  for (int i = 0; i < 40; ++i) found.push_back("/unrelated/" + std::to_string(i));
  // The 30 even-indexed matches are preloaded, so exactly the 30 odd-indexed ones should be
  // appended.
  for (int i = 0; i < kDirectories; i += 2) found.push_back(all[static_cast<std::size_t>(i)]);
  const std::vector<std::string> before = found;

  EXPECT_TRUE(SearchDirectoryForFile(*log_, found, "b.xml", root + "/many", 2));
  ASSERT_EQ(found.size(), before.size() + kDirectories / 2);
  // The preloaded entries must stay at the front, unchanged and in their original order.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), found.begin()));  // kept, in order
  std::vector<std::string> added(found.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                 found.end());
  std::vector<std::string> odd;
  for (int i = 1; i < kDirectories; i += 2) odd.push_back(all[static_cast<std::size_t>(i)]);
  EXPECT_THAT(added, UnorderedElementsAreArray(odd));

  // Every match is now present, so a further search adds nothing and reports false.
  EXPECT_FALSE(SearchDirectoryForFile(*log_, found, "b.xml", root + "/many", 2));
  EXPECT_EQ(found.size(), before.size() + kDirectories / 2);
}

TEST_F(SearchTest, MissingOrUnusableDirectoriesFindNothing) {
  const std::string file = Touch("plain");
  const struct {
    const char* name;
    std::string dir;
  } cases[] = {
      {"missing", (dir_ / "missing").string()},
      {"missing parent", (dir_ / "missing" / "deeper").string()},
      {"a file given as directory", file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<filedata> files{{"kept", false}};
    // On failure GetListOfFiles leaves the vector as it was, so the preloaded "kept" entry is
    // still its only element.
    EXPECT_FALSE(GetListOfFiles(*log_, files, c.dir));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "kept");

    std::vector<std::string> directories;
    EXPECT_FALSE(GetListOfDirectories(*log_, directories, c.dir + "/"));
    EXPECT_THAT(directories, IsEmpty());
    for (int levels : {1, 2}) {
      EXPECT_THAT(Search("plain", c.dir, levels, false), IsEmpty());
    }
  }
}

// Checks in a child process, which gtest's expectations do not reach: each
// failure is said on stderr and counted, and the count is the exit code.
struct ChildChecks {
  int failed = 0;
  void operator()(bool held, const char* what) {
    if (held) return;
    std::fprintf(stderr, "failed: %s\n", what);
    ++failed;
  }
};

// Permissions do not keep root out: the searches run as nobody then, in a
// child process.
TEST_F(SearchTest, UnreadableDirectoryFindsNothing) {
  Touch("locked/a.xml");
  const std::string locked = (dir_ / "locked").string();
  // Mode 0 removes every permission on locked, and the checks run as the unprivileged user, so
  // listing it fails.
  test_support::GiveToUnprivileged(dir_);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const int failures = test_support::RunUnprivileged([&] {
    ChildChecks check;
    std::vector<filedata> files;
    check(!GetListOfFiles(*log_, files, locked), "GetListOfFiles of the locked directory is false");
    std::vector<std::string> paths;
    check(!SearchDirectoryForFile(*log_, paths, "a.xml", locked, 1) && paths.empty(),
          "nothing found in the locked directory");
    // A two-level search from dir_ would reach locked/a.xml if locked were readable.
    check(!SearchDirectoryForFile(*log_, paths, "a.xml", dir_.string(), 2) && paths.empty(),
          "nothing found below it");
    return check.failed;
  });
  // Permissions are restored so that locked can be listed and removed along with the scratch
  // directory afterwards.
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(failures, 0);
}

// The variant that tells what it could not read finds what the search finds
// and logs what it logs, and names each directory it could not list with the
// reason: one without read permission, and one whose path passes PATH_MAX.
TEST_F(SearchTest, TheReportingSearchNamesTheDirectoriesItCouldNotRead) {
  Touch("open/a.xml");
  Touch("locked/a.xml");
  const std::string locked = (dir_ / "locked").string();
  test_support::GiveToUnprivileged(dir_);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const int failures = test_support::RunUnprivileged([&] {
    test_support::RecordingLog plainLog(16);
    test_support::RecordingLog reportingLog(16);
    std::vector<std::string> plain;
    std::vector<std::string> reporting;
    std::vector<UnreadableDirectory> unreadable;
    const bool a = SearchDirectoryForFile(*plainLog, plain, "a.xml", dir_.string(), 2);
    const bool b =
        SearchDirectoryForFile(*reportingLog, reporting, "a.xml", dir_.string(), 2, unreadable);
    ChildChecks check;
    check(a && b && plain == reporting &&
              plain == std::vector<std::string>{(dir_ / "open/a.xml").string()},
          "both searches find open/a.xml alone");
    check(plainLog.lines() == reportingLog.lines(), "both searches log the same lines");
    // The reported path carries a trailing separator, locked + "/", and the errno value EACCES.
    check(unreadable.size() == 1 && unreadable[0].path == locked + "/" &&
              unreadable[0].error == EACCES,
          "the locked directory is reported, with EACCES");
    return check.failed;
  });
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(failures, 0);

  // 17 names of 250 letters: the path passes PATH_MAX (4096 bytes with its
  // zero byte) on the way down, wherever the scratch directory lies.
  const std::string name(250, 'd');
  const test_support::DeepChain chain(MakeDir("deep"), 17, name, "a.xml");
  std::string tooLong = dir_.string() + "/deep/";
  while (tooLong.size() < 4096) tooLong += name + "/";
  std::vector<std::string> paths;
  std::vector<UnreadableDirectory> unreadable;
  // 19 levels reach a.xml exactly: deep is level 1, the 17 chain directories are levels 2 to 18,
  // and the file is level 19.
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "a.xml", dir_.string(), 19, unreadable));
  EXPECT_THAT(paths, IsEmpty());
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].path, tooLong);
  EXPECT_EQ(unreadable[0].error, ENAMETOOLONG);
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "a.xml", dir_.string(), 19));
}

TEST_F(SearchTest, EmptyArgumentsAreRefusedButLogged) {
  Touch("a.xml");
  // Level 16 makes the entry line visible: each refused call still logs its arguments before
  // returning false and leaving paths unchanged.
  log_.setLevel(16);
  std::vector<std::string> paths{"kept"};
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "", dir_.string(), 1));
  EXPECT_FALSE(SearchDirectoryForFile(*log_, paths, "a.xml", "", 3));
  EXPECT_THAT(paths, ElementsAre("kept"));
  EXPECT_THAT(log_.lines(),
              ElementsAre(LogLine{"SearchDirectoryForFile", 16,
                                  "Called function with filename [], currentDirectory [" +
                                      dir_.string() + "], levelsToSearch [1]"},
                          LogLine{"SearchDirectoryForFile", 16,
                                  "Called function with filename [a.xml], currentDirectory [], "
                                  "levelsToSearch [3]"}));
}

TEST_F(SearchTest, SearchLogsEachStepAtLevel16Only) {
  Touch("x/a.xml");
  const std::string root = dir_.string();
  // The recursive call for x runs with levelsToSearch 1, so it lists only the files of x and never
  // calls GetListOfDirectories.
  const std::vector<LogLine> expected = {
      {"SearchDirectoryForFile", 16,
       "Called function with filename [a.xml], currentDirectory [" + root +
           "], levelsToSearch [2]"},
      {"GetListOfDirectories", 16, "Called function with currentDirectory [" + root + "/]"},
      {"GetListOfFiles", 16, "Called function with currentDirectory [" + root + "/]"},
      {"GetListOfDirectories", 16, "Directory found: " + root + "/x/"},
      {"SearchDirectoryForFile", 16,
       "Called function with filename [a.xml], currentDirectory [" + root +
           "/x/], levelsToSearch [1]"},
      {"GetListOfFiles", 16, "Called function with currentDirectory [" + root + "/x/]"},
      {"SearchDirectoryForFile", 16, "Path found: [" + root + "/x/a.xml]"},
  };
  const struct {
    int level;
    bool logged;
  } cases[] = {{15, false}, {16, true}, {30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    log_.setLevel(c.level);
    log_.clear();
    EXPECT_THAT(Search("a.xml", root, 2, true), ElementsAre(root + "/x/a.xml"));
    if (c.logged) {
      EXPECT_THAT(log_.lines(), ElementsAreArray(expected));
    } else {
      EXPECT_THAT(log_.lines(), IsEmpty());
    }
  }

  // The directory list is written in full, including what the vector held.
  log_.setLevel(16);
  log_.clear();
  std::vector<std::string> directories{"earlier/"};
  // The "Directory found" lines cover the whole vector, including the entry it held before the
  // call.
  GetListOfDirectories(*log_, directories, root + "/");
  EXPECT_THAT(log_.lines(),
              ElementsAre(LogLine{"GetListOfDirectories", 16,
                                  "Called function with currentDirectory [" + root + "/]"},
                          LogLine{"GetListOfFiles", 16,
                                  "Called function with currentDirectory [" + root + "/]"},
                          LogLine{"GetListOfDirectories", 16, "Directory found: earlier/"},
                          LogLine{"GetListOfDirectories", 16, "Directory found: " + root + "/x/"}));
}

TEST_F(SearchTest, LevelsToFileFromRoot) {
  const struct {
    const char* path;
    const char* filename;
    const char* root;
    bool result;
    // Cases with a trailing separator after the root count 0, and a doubled separator counts once,
    // e.g. "/cache/a//b/file.xml" gives 3, like the single-separator path.
    int levels;  // 99: left untouched
  } cases[] = {
      {"/cache/a/b/file.xml", "file.xml", "/cache/", true, 3},
      {"/cache/a//b/file.xml", "file.xml", "/cache/", true, 3},
      {"/cache/", "file.xml", "/cache/", true, 0},
      {"/cache/a/b/file.xml", "file.xml", "/cache", true, 3},
      {"/cache/a/b/", "file.xml", "/cache/", true, 2},
      {"/cache///", "file.xml", "/cache/", true, 0},
      {"/cache/file.xml", "other.xml", "/cache/", true, 1},  // the name takes no part
      {"/other/a/file.xml", "file.xml", "/cache/", true, 2},  // the prefix is not checked
      {"relative/path", "f", "r", true, 2},
      // A root longer than the path leaves nothing to count.
      {"/cache", "file.xml", "/cache/", true, 0},
      {"/c", "file.xml", "/cache/longer/than/the/path", true, 0},
      {"", "file.xml", "/cache/", false, 99},
      {"/cache/a", "", "/cache/", false, 99},
      {"/cache/a", "file.xml", "", false, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.filename + " | " + c.root);
    int levels = 99;
    // Only empty arguments make the call return false, and then levels keeps its sentinel 99.
    EXPECT_EQ(GetLevelsToFileFromRoot(*log_, levels, c.path, c.filename, c.root), c.result);
    EXPECT_EQ(levels, c.levels);
  }

  log_.setLevel(16);
  log_.clear();
  int levels = 0;
  // "/cache/a/f" under "/cache/" counts a and f, giving 2, which the second log line reports.
  GetLevelsToFileFromRoot(*log_, levels, "/cache/a/f", "f", "/cache/");
  EXPECT_THAT(log_.lines(), ElementsAre(LogLine{"GetLevelsToFileFromRoot", 16,
                                          "Called function with path [/cache/a/f], filename [f], "
                                          "root [/cache/]"},
                                  LogLine{"GetLevelsToFileFromRoot", 16, "Levels to file is [2]"}));
}

TEST_F(SearchTest, LastPathElement) {
  const struct {
    const char* path;
    bool result;
    // One trailing separator is skipped ("/a/b/c/" gives "c"), but "/a/b//" and "/" give an empty
    // element; an empty path returns false and leaves element as it was.
    const char* element;  // "untouched": left as it was
  } cases[] = {
      {"/a/b/c", true, "c"},      {"/a/b/c/", true, "c"},  {"abc", true, "abc"},
      {"abc/", true, "abc"},      {"/", true, ""},         {"/abc", true, "abc"},
      {"a", true, "a"},           {"//", true, ""},        {"/a/b//", true, ""},
      {"", false, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string element = "untouched";
    EXPECT_EQ(GetLastPathElement(*log_, element, c.path), c.result);
    EXPECT_EQ(element, c.element);
  }

  log_.setLevel(16);
  log_.clear();
  std::string element;
  GetLastPathElement(*log_, element, "/a/b/");
  EXPECT_THAT(log_.lines(),
              ElementsAre(LogLine{"GetLastPathElement", 16, "Called function with path [/a/b/]"},
                          LogLine{"GetLastPathElement", 16, "Last element is [b]"}));
}

TEST(PopulateData, AppendsEntriesAndRefusesMissingArguments) {
  std::vector<filedata> entries;
  // The entry name and directory flag are appended to the vector passed as the context; the
  // directory argument does not appear in the stored name.
  EXPECT_FALSE(populateData("/d", "f", false, &entries).IsError());
  EXPECT_FALSE(populateData("/d", "sub", true, &entries).IsError());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "f");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "sub");
  EXPECT_TRUE(entries[1].isDirectory);

  const struct {
    const char* name;
    const char* directory;
    const char* entry;
    void* context;
  } cases[] = {
      {"no directory", nullptr, "f", &entries},
      {"no name", "/d", nullptr, &entries},
      {"no context", "/d", "f", nullptr},
      {"nothing", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Any null argument yields an error with code -1, a fixed message and a fixed source location,
    // and nothing is appended, which the final size check confirms.
    const CLmError error = populateData(c.directory, c.entry, false, c.context);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.Code(), -1);
    EXPECT_EQ(error.Message(), "Invalid input param detected.");
    ASSERT_NE(error.Details(), nullptr);
    EXPECT_EQ(error.Details()->location.file, "OxInstallFileSearcher");
    EXPECT_EQ(error.Details()->location.function,
              "CLmError OxInstallCommonUtils::populateData(const char*, const char*, bool, void*)");
    EXPECT_EQ(error.Details()->location.line, 20);
  }
  EXPECT_EQ(entries.size(), 2u);
}

TEST_F(SearchTest, AccessAndStatForwardToTheSystem) {
  const std::string file = Touch("f");
  const std::string missing = (dir_ / "missing").string();
  for (const std::string& path : {file, missing, dir_.string()}) {
    SCOPED_TRACE(path);
    for (int mode : {F_OK, R_OK, W_OK, X_OK}) {
      // errno is reset before each call, so both calls set errno from the same starting value and
      // their values can be compared.
      errno = 0;
      const int expected = access(path.c_str(), mode);
      const int expectedErrno = errno;
      errno = 0;
      EXPECT_EQ(OxInstallAccess(path.c_str(), mode), expected);
      EXPECT_EQ(errno, expectedErrno);
    }
    // Zero-initialized so that fields left unset by a failed stat compare equal.
    struct stat mine {};
    struct stat theirs {};
    const int expected = stat(path.c_str(), &theirs);
    EXPECT_EQ(OxInstallmystat(path.c_str(), &mine), expected);
    if (expected == 0) {
      EXPECT_EQ(mine.st_ino, theirs.st_ino);
      EXPECT_EQ(mine.st_size, theirs.st_size);
      EXPECT_EQ(mine.st_mode, theirs.st_mode);
    } else {
      // The only path that fails here is the missing one, so stat must report ENOENT.
      EXPECT_EQ(errno, ENOENT);
    }
  }
}

}  // namespace
