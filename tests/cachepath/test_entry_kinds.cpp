// verify and inventory judge links and special files alike: a cache built from
// a layout, one entry replaced by a link, a FIFO or a link to a device, and
// both commands asked what is at that role's path. Then the walk's own cases:
// a linked directory in a stray position, a loop of links, a second path to
// one directory.

#include "Tool.h"

#include "support/CacheTree.h"
#include "support/Layouts.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;
using test_support::CacheEntry;

const std::vector<std::string> kWorked = {"--os", "linux-x8664", "--version", "V11B80SP16_1234:UP7_0",
                                          "--revision", "5"};
// The worked version as the side-by-side local cache's paths give it.
constexpr const char* kVersionText = "V11B0SP16_1234:UP7_0";

std::string PathOf(const std::vector<CacheEntry>& placed, const std::string& role, const std::string& ending) {
  for (const CacheEntry& entry : placed) {
    if (entry.role == role && entry.path.size() >= ending.size() &&
        entry.path.compare(entry.path.size() - ending.size(), ending.size(), ending) == 0) {
      return entry.path;
    }
  }
  ADD_FAILURE() << "no path of " << role << " ending in " << ending;
  return {};
}

// What verify says of `path`: its status and whether it is a link.
std::pair<std::string, bool> VerifyOf(const Json& out, const std::string& role, const std::string& path) {
  for (const Json& entry : out.at("entries")) {
    if (entry.at("role") == role && entry.at("path") == path) {
      return {entry.at("status").get<std::string>(), entry.at("link").get<bool>()};
    }
  }
  ADD_FAILURE() << "verify has no entry " << role << " " << path;
  return {};
}

// Where the inventory's row puts `path` of `role`: present, missing,
// wrong-kind (verify's words), or nowhere.
std::string InventoryOf(const Json& row, const std::string& role, const std::string& path) {
  const std::pair<const char*, const char*> lists[] = {
      {"present", "present"}, {"missing", "missing"}, {"wrongKind", "wrong-kind"}};
  for (const auto& [list, status] : lists) {
    const Json& roles = row.at(list);
    if (!roles.contains(role)) continue;
    for (const Json& listed : roles.at(role)) {
      if (listed == path) return status;
    }
  }
  return "nowhere";
}

const Json& VersionRow(const Json& inventory, const std::string& text) {
  for (const Json& version : inventory.at("versions")) {
    if (version.at("version") == text) return version.at("os").at(0);
  }
  ADD_FAILURE() << "no version " << text << " in " << inventory.dump(2);
  static const Json none;
  return none;
}

Json LinkTo(const Json& inventory, const std::string& path) {
  for (const Json& link : inventory.at("links")) {
    if (link.at("path") == path) return link.at("to");
  }
  return nullptr;
}

class EntryKinds : public ToolTest {
 protected:
  // A complete cache of the worked version for linux-x8664 below `root`.
  std::vector<CacheEntry> Build(const fs::path& root) {
    std::vector<CacheEntry> placed;
    test_support::CacheTree(test_support::BuiltInText("local-sbs"), root)
        .Add("linux-x8664", test_support::WorkedVersion(), &placed);
    return placed;
  }
  Json Verify(const fs::path& root, int expectedExit) {
    std::vector<std::string> args = {"verify", "--json", "--layout", "local-sbs", "--root", root.string()};
    args.insert(args.end(), kWorked.begin(), kWorked.end());
    return RunJson(args, expectedExit);
  }
  Json Inventory(const fs::path& root, int expectedExit) {
    return RunJson({"inventory", "--json", "--layout", "local-sbs", "--root", root.string(), "--os", "linux-x8664"},
                   expectedExit);
  }
};

// One entry of a complete cache replaced; verify and inventory must agree on it.
TEST_F(EntryKinds, VerifyAndInventoryJudgeAnEntryAlike) {
  struct Case {
    const char* name;
    const char* role;
    const char* ending;  // of the role's path, where a role has several
    const char* status;  // verify's, and where the inventory's row lists the path
    bool link;
    const char* linkTo;  // the inventory's "to" for the link, or null
    std::function<void(const fs::path& elsewhere, const std::string& path)> replace;
  };
  auto moveAndLink = [](const fs::path& elsewhere, const std::string& path) {
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / fs::path(path).filename();
    fs::rename(path, target);
    fs::create_symlink(target, path);
  };
  const Case cases[] = {
      {"a directory role that is a link to a directory", "OS_BINARIES_ROOT", "", "present", true, "directory",
       moveAndLink},
      {"a file role that is a link to a file", "UPDATES_INFO_FILE", "", "present", true, "file", moveAndLink},
      {"a FIFO at a file role", "VERSION_FILE", "", "wrong-kind", false, nullptr,
       [](const fs::path&, const std::string& path) {
         fs::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
       }},
      {"a link to a device at a file role", "BINARY_INFO_FILE", "/BinaryInfo.xml", "wrong-kind", true, "other",
       [](const fs::path&, const std::string& path) {
         fs::remove(path);
         fs::create_symlink("/dev/zero", path);
       }},
      {"a link to a device at a directory role", "HOTFIXES_ROOT", "", "wrong-kind", true, "other",
       [](const fs::path&, const std::string& path) {
         fs::remove_all(path);
         fs::create_symlink("/dev/null", path);
       }},
      {"a link to nothing at a file role", "HOTFIXES_CONFIG_FILE", "", "missing", true, "nothing",
       [](const fs::path& elsewhere, const std::string& path) {
         fs::remove(path);
         fs::create_symlink(elsewhere / "absent", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch() / ("cache-" + std::to_string(&c - cases));
    const std::vector<CacheEntry> placed = Build(root);
    const std::string path = PathOf(placed, c.role, c.ending);
    c.replace(scratch() / ("elsewhere-" + std::to_string(&c - cases)), path);
    const bool fits = std::string(c.status) == "present";

    const Json verified = Verify(root, fits ? 0 : 1);
    ASSERT_TRUE(verified.contains("entries"));
    EXPECT_EQ(VerifyOf(verified, c.role, path), std::make_pair(std::string(c.status), c.link));

    const Json inventory = Inventory(root, fits ? 0 : 1);
    ASSERT_TRUE(inventory.contains("versions"));
    // The version keeps its update pack: the walk went through the link.
    const Json& row = VersionRow(inventory, kVersionText);
    EXPECT_EQ(InventoryOf(row, c.role, path), c.status);
    EXPECT_EQ(LinkTo(inventory, path), c.linkTo ? Json(c.linkTo) : Json());
    if (fits) {
      EXPECT_EQ(row.at("complete"), true);
      EXPECT_THAT(inventory.at("strays"), ::testing::IsEmpty());
    }
    // What is of the wrong kind is a stray of that kind; a link to nothing is not.
    if (std::string(c.status) == "wrong-kind") {
      EXPECT_EQ(inventory.at("strays"), Json::array({{{"path", path}, {"kind", "other"}, {"reason", "wrong kind"}}}));
    }
  }

  // The text of both says which is a link.
  const fs::path root = scratch() / "cache-0";
  std::vector<std::string> args = {"verify", "--layout", "local-sbs", "--root", root.string()};
  args.insert(args.end(), kWorked.begin(), kWorked.end());
  const std::string linked = (root / "OxMedia" / "11.0.0" / "SP16_1234_R5" / "Unix" / "linux-x8664").string();
  EXPECT_THAT(Run(args).out, ::testing::HasSubstr(linked + " (a symbolic link)\n"));
  const test_support::ProgramResult text =
      Run({"inventory", "--layout", "local-sbs", "--root", root.string(), "--os", "linux-x8664"});
  EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
  EXPECT_THAT(text.out, ::testing::HasSubstr("links:\n  " + linked + ": a symbolic link to a directory\n"));

  // verify's text names what stands where a file belongs, in plain words.
  const fs::path fifoRoot = scratch() / "cache-2";
  args[4] = fifoRoot.string();
  const std::string fifoPath = (fifoRoot / "OxMedia" / "11.0.0" / "SP16_1234_R5" / "Unix" / "version").string();
  EXPECT_THAT(Run(args).out,
              ::testing::HasSubstr(fifoPath + ": neither a file nor a directory is there\n"));
}

// A chain of links that ends nowhere can be followed by neither command.
TEST_F(EntryKinds, ALoopOfLinksIsUnreadableToBoth) {
  const fs::path root = scratch() / "cache";
  const std::vector<CacheEntry> placed = Build(root);
  const std::string path = PathOf(placed, "VERSION_FILE", "");
  fs::remove(path);
  fs::create_symlink(path + ".other", path);
  fs::create_symlink(path, path + ".other");

  const Json verified = Verify(root, 1);
  EXPECT_EQ(VerifyOf(verified, "VERSION_FILE", path), std::make_pair(std::string("unreadable"), true));
  const Json inventory = Inventory(root, 1);
  EXPECT_EQ(LinkTo(inventory, path), "unreadable");
  EXPECT_THAT(inventory.at("unreadable"), ::testing::Contains(path));
  EXPECT_EQ(InventoryOf(VersionRow(inventory, kVersionText), "VERSION_FILE", path), "missing");
}

// The walk enters a linked directory, and each directory once: a link back up
// and a second way to a directory are reported, with the path the directory
// was walked under, and not walked again.
TEST_F(EntryKinds, TheWalkEntersEachDirectoryOnce) {
  const fs::path root = scratch() / "cache";
  const std::vector<CacheEntry> placed = Build(root);
  const fs::path unix = fs::path(PathOf(placed, "DVD_ROOT", ""));
  const fs::path binaries = fs::path(PathOf(placed, "OS_BINARIES_ROOT", ""));
  // Any name below Unix names an OS: both links are read as OS directories.
  fs::create_directory_symlink(".", unix / "linux-x86");              // a loop
  fs::create_directory_symlink("linux-x8664", unix / "linux-arm64");  // a second path
  // A linked directory the layout has no place for is a stray directory.
  fs::create_directories(scratch() / "elsewhere");
  fs::create_directory_symlink(scratch() / "elsewhere", root / "OxMedia" / "elsewhere");

  const Json inventory = RunJson({"inventory", "--json", "--layout", "local-sbs", "--root", root.string()}, 1);
  ASSERT_TRUE(inventory.contains("revisited"));
  EXPECT_EQ(inventory.at("revisited"),
            Json::array({{{"path", (unix / "linux-arm64").string()}, {"first", binaries.string()}},
                         {{"path", (unix / "linux-x86").string()}, {"first", unix.string()}}}));
  EXPECT_EQ(LinkTo(inventory, (unix / "linux-x86").string()), "directory");
  EXPECT_EQ(LinkTo(inventory, (unix / "linux-arm64").string()), "directory");
  EXPECT_EQ(inventory.at("strays"),
            Json::array({{{"path", (root / "OxMedia" / "elsewhere").string()},
                          {"kind", "directory"},
                          {"reason", "not in the layout"}}}));
  // Each directory's entries counted once: the complete cache, the three links.
  std::size_t built = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) ++built;
  EXPECT_EQ(inventory.at("summary").at("entries"), built);
  // The version is still complete for the OS name it was built for.
  for (const Json& row : inventory.at("versions").at(0).at("os")) {
    if (row.at("name") == "linux-x8664") EXPECT_EQ(row.at("complete"), true);
  }
}

}  // namespace
}  // namespace cachepath_test
