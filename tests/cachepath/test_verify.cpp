// cachepath verify against cache trees built from a layout through the library
// and then damaged, and --create-dirs against names that would leave the root.

#include "Tool.h"

#include "support/CacheTree.h"
#include "support/Layouts.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;

// The worked version as the command line writes it, and as the library takes it.
const std::vector<std::string> kWorked = {
    "--os", "linux-x8664", "--version", "V11B80SP16_1234:UP7_0", "--revision", "5"};

using Placed = test_support::CacheEntry;

// Every directory and file of `layout` for `os` and `version` below `root`, as
// the library's reader places them, made on disk.
std::vector<Placed> BuildCache(const std::string& layout, const fs::path& root,
                               const std::string& os, const FullVersion& version) {
  std::vector<Placed> placed;
  test_support::CacheTree(test_support::BuiltInText(layout), root).Add(os, version, &placed);
  return placed;
}

std::string PathOf(const std::vector<Placed>& placed, const std::string& role) {
  for (const Placed& p : placed) {
    if (p.role == role) return p.path;
  }
  ADD_FAILURE() << "no path for " << role;
  return {};
}

bool Below(const std::string& path, const std::string& top) {
  return path == top || path.rfind(top + "/", 0) == 0;
}

// Every entry below `top` but outside the `skip` trees (links not followed), for
// checking that nothing appeared there.
std::set<std::string> Listing(const fs::path& top, const std::set<fs::path>& skip) {
  std::set<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    if (skip.count(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    entries.insert(it->path().string());
  }
  return entries;
}

class Verify : public ToolTest {
 protected:
  Json VerifyJson(const fs::path& root, std::vector<std::string> extra, int expectedExit) {
    std::vector<std::string> args = {"verify",    "--json", "--layout",
                                     "local-sbs", "--root", root.string()};
    args.insert(args.end(), kWorked.begin(), kWorked.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return RunJson(args, expectedExit);
  }
};

// Each damage, done to a fresh cache, and the status verify must then give
// every entry: the damaged one's own, "missing" below it, "present" elsewhere.
TEST_F(Verify, ReportsExactlyWhatWasDoneToTheCache) {
  struct Damage {
    const char* name;
    const char* role;    // whose path is damaged; null: none
    const char* status;  // of that path afterwards
    const char* found;   // what verify finds there, for wrong-kind
    std::function<void(const fs::path& root, const std::string& path)> apply;
  };
  const Damage damages[] = {
      {"nothing", nullptr, nullptr, nullptr, [](const fs::path&, const std::string&) {}},
      {"a missing file", "VERSION_FILE", "missing", nullptr,
       [](const fs::path&, const std::string& path) { fs::remove(path); }},
      {"a missing directory", "OS_BINARIES_ROOT", "missing", nullptr,
       [](const fs::path&, const std::string& path) { fs::remove_all(path); }},
      {"a file in place of a directory", "HOTFIXES_INSTALLER_ROOT", "wrong-kind", "file",
       [](const fs::path&, const std::string& path) {
         fs::remove_all(path);
         std::ofstream(path) << "not a directory\n";
       }},
      {"a directory in place of a file", "HOTFIXES_CONFIG_FILE", "wrong-kind", "directory",
       [](const fs::path&, const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       }},
      {"stray entries", nullptr, nullptr, nullptr,
       [](const fs::path& root, const std::string&) {
         std::ofstream(root / "OxMedia" / "stray.txt") << "stray\n";
         fs::create_directories(root / "OxMedia" / "11.0.0" / "SP99_1_R1" / "Unix");
       }},
      {"a second complete version beside it", nullptr, nullptr, nullptr,
       [](const fs::path& root, const std::string&) {
         FullVersion other(_SPVersion(17, 2, 99, 1), _UPVersion(3, 0, std::string()));
         other.Set(VF_VERSION, 11);
         BuildCache("local-sbs", root, "linux-x8664", other);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const fs::path root = scratch() / (std::string("cache-") + std::to_string(&damage - damages));
    const std::vector<Placed> placed =
        BuildCache("local-sbs", root, "linux-x8664", test_support::WorkedVersion());
    const std::string damaged = damage.role ? PathOf(placed, damage.role) : std::string();
    damage.apply(root, damaged);

    const Json out = VerifyJson(root, {}, damage.role ? 1 : 0);
    ASSERT_TRUE(out.contains("entries"));
    // The entries are the cache that was built, one per role and path.
    std::multiset<std::string> expected, seen;
    for (const Placed& p : placed) expected.insert(p.role + " " + p.path);
    int notPresent = 0;
    for (const Json& entry : out["entries"]) {
      const std::string path = entry["path"].get<std::string>();
      seen.insert(entry["role"].get<std::string>() + " " + path);
      std::string status = "present";
      Json found = nullptr;
      if (damage.role && path == damaged) {
        status = damage.status;
        if (damage.found) found = damage.found;
      } else if (damage.role && Below(path, damaged)) {
        status = "missing";
      }
      notPresent += status != "present";
      EXPECT_EQ(entry["status"], status) << path;
      EXPECT_EQ(entry["found"], found) << path;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(out["summary"]["present"], placed.size() - notPresent);
    EXPECT_EQ(out["summary"]["missing"].get<int>() + out["summary"]["wrong-kind"].get<int>(),
              notPresent);
    EXPECT_EQ(out["created"], Json::array());
  }
}

TEST_F(Verify, CreateDirsMakesTheMissingDirectoriesAndNoFile) {
  const fs::path root = scratch() / "cache";
  const std::vector<Placed> placed =
      BuildCache("local-sbs", root, "linux-x8664", test_support::WorkedVersion());
  const std::string servicePack = PathOf(placed, "SERVICEPACK_ROOT");
  fs::remove_all(servicePack);

  const Json out = VerifyJson(root, {"--create-dirs"}, 1);
  ASSERT_TRUE(out.contains("entries"));
  std::set<std::string> madeDirectories;
  for (const Json& entry : out["entries"]) {
    const std::string path = entry["path"].get<std::string>();
    SCOPED_TRACE(path);
    if (!Below(path, servicePack)) {
      EXPECT_EQ(entry["status"], "present");
    } else if (entry["kind"] == "directory") {
      EXPECT_EQ(entry["status"], "created");
      EXPECT_TRUE(fs::is_directory(path));
    } else {
      EXPECT_EQ(entry["status"], "missing");
      EXPECT_FALSE(fs::exists(path));                               // never a file
      EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));  // but its directory
    }
  }
  ASSERT_FALSE(out["created"].empty());
  EXPECT_EQ(out["created"][0], servicePack);  // outermost first
  for (const Json& made : out["created"])
    EXPECT_TRUE(Below(made.get<std::string>(), servicePack)) << made;

  // Run again: the directories are there now, the files still are not.
  const Json again = VerifyJson(root, {}, 1);
  for (const Json& entry : again["entries"]) {
    EXPECT_EQ(entry["status"],
              entry["kind"] == "directory" || !Below(entry["path"].get<std::string>(), servicePack)
                  ? "present"
                  : "missing");
  }
}

// Like mkdir -p, --create-dirs needs search and write permission on its way,
// not read permission: it makes directories inside one of mode 0300.
TEST_F(Verify, CreateDirsNeedsNoReadPermission) {
  const fs::path root = scratch() / "cache";
  const std::vector<Placed> placed =
      BuildCache("local-sbs", root, "linux-x8664", test_support::WorkedVersion());
  const std::string servicePack = PathOf(placed, "SERVICEPACK_ROOT");
  const fs::path parent = fs::path(servicePack).parent_path();
  fs::remove_all(servicePack);
  test_support::GiveToUnprivileged(scratch());
  fs::permissions(parent, fs::perms::owner_write | fs::perms::owner_exec);

  std::vector<std::string> args = {"verify", "--json", "--layout", "local-sbs", "--root",
                                   root.string(), "--create-dirs"};
  args.insert(args.end(), kWorked.begin(), kWorked.end());
  const test_support::ProgramResult result = RunUnprivileged(args);
  fs::permissions(parent, fs::perms::owner_all);
  EXPECT_EQ(result.exitCode, 1) << result.err;  // the files are still missing
  const Json out = Json::parse(result.out, nullptr, false);
  ASSERT_TRUE(out.is_object()) << result.out << result.err;
  ASSERT_FALSE(out["created"].empty()) << out.dump(2);
  EXPECT_EQ(out["created"][0], servicePack);
  for (const Json& made : out["created"]) EXPECT_TRUE(fs::is_directory(made.get<std::string>())) << made;
  for (const Json& entry : out["entries"]) {
    if (entry["kind"] == "directory") EXPECT_NE(entry["status"], "missing") << entry.dump();
  }
}

// A layout whose names come from a key the command line sets, and a directory
// the layout cannot name at all.
constexpr const char* kKeyedLayout =
    "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
    "<CacheDirectoryType Type=\"MEDIA_ROOT\"/>"
    "<Directory Key=\"CHANNEL\"><CacheDirectoryType Type=\"DVD_ROOT\"/>"
    "<File Name=\"version\"><CacheFileType Type=\"VERSION_FILE\"/></File></Directory>"
    "<Directory><CacheDirectoryType Type=\"HOTFIXES_ROOT\"/></Directory>"
    "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>";

// Key values and OS names reach paths verbatim; --create-dirs must make nothing
// outside the root whatever they hold, and must not go through a link.
TEST_F(Verify, CreateDirsNeverLeavesTheRoot) {
  const fs::path layoutFile = scratch() / "keyed.xml";
  std::ofstream(layoutFile) << kKeyedLayout;
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after --root
    const char* refusal;            // expected in the detail of some entry
    bool linkInRoot;                // root/OxMedia is a link to `outside`
  };
  const std::vector<std::string> dcNew = {"--layout", "dc-new", "--version",
                                          "V11B80SP16_1234:UP7_0"};
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const Case cases[] = {
      // Four names below the root, then up to the scratch directory.
      {"an OS name that climbs out", with(dcNew, {"--os", "../../../../../../../escape"}),
       "the name '..'", false},
      {"an OS name with an empty component", with(dcNew, {"--os", "a//b"}), "an empty name", false},
      {"an absolute OS name", with(dcNew, {"--os", "/etc"}), "an empty name", false},
      {"a key value that climbs out",
       {"--layout-file", layoutFile.string(), "--os", "x", "--version", "SP16_1", "--key",
        "CHANNEL=../../escape"},
       "the name '..'",
       false},
      {"a link inside the root that points outside",
       {"--layout", "local-sbs", "--os", "linux-x8664", "--version", "V11B80SP16_1234"},
       "is a symbolic link, which is not followed",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch() / (std::string("root-") + std::to_string(&c - cases)) / "cache";
    fs::create_directories(root);
    if (c.linkInRoot) fs::create_directory_symlink(outside, root / "OxMedia");
    const std::set<std::string> before = Listing(scratch(), {root, io()});

    std::vector<std::string> args = {"verify", "--json", "--create-dirs", "--root", root.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Json out = RunJson(args, 1);
    ASSERT_TRUE(out.contains("entries"));

    EXPECT_EQ(Listing(scratch(), {root, io()}), before);
    EXPECT_TRUE(fs::is_empty(outside));
    for (const Json& made : out["created"])
      EXPECT_TRUE(Below(made.get<std::string>(), root.string())) << made;
    bool refused = false;
    for (const Json& entry : out["entries"]) {
      if (entry["detail"].is_string()) {
        refused |= entry["detail"].get<std::string>().find(c.refusal) != std::string::npos;
      }
    }
    EXPECT_TRUE(refused) << out.dump(2);
  }
}

TEST_F(Verify, APlaceholderIsNeitherLookedUpNorCreated) {
  const fs::path layoutFile = scratch() / "keyed.xml";
  std::ofstream(layoutFile) << kKeyedLayout;
  const fs::path root = scratch() / "cache";
  fs::create_directories(root / "*");  // even a directory of that name does not count
  const Json out =
      RunJson({"verify", "--json", "--create-dirs", "--layout-file", layoutFile.string(), "--root",
               root.string(), "--os", "x", "--version", "SP16_1", "--key", "CHANNEL=main"},
              1);
  ASSERT_TRUE(out.contains("entries"));
  std::map<std::string, std::string> status;
  for (const Json& entry : out["entries"]) status[entry["role"]] = entry["status"];
  EXPECT_EQ(status["HOTFIXES_ROOT"], "unresolved");
  EXPECT_EQ(status["DVD_ROOT"], "created");
  EXPECT_EQ(status["VERSION_FILE"], "missing");
  EXPECT_EQ(out["summary"]["unresolved"], 1);
  ASSERT_EQ(out["unresolved"].size(), 1u);
  EXPECT_EQ(out["unresolved"][0]["placeholder"], "*");
  EXPECT_EQ(out["created"], Json::array({(root / "main").string()}));
}

}  // namespace
}  // namespace cachepath_test
