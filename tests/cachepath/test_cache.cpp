// cachepath which and inventory over caches on disk: each cache is built from
// a layout with the reader's own answers (every directory and file role of a
// version), then damaged, and the tool's reports are checked against what was
// done.

#include "Tool.h"

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/CacheTree.h"
#include "support/Layouts.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_support::ProgramResult;

FullVersion Version(int version, int build, int major, int minor, int transaction, int revision,
                    int updatePack) {
  FullVersion full(_SPVersion(major, minor, transaction, revision), _UPVersion(updatePack, 0, ""));
  full.Set(VF_VERSION, version);
  full.Set(VF_BUILD, build);
  return full;
}

// A cache under `root` laid out by a built-in layout, made of the reader's
// answers for every role, and those answers by role name.
class Cache {
 public:
  Cache(const std::string& layout, fs::path root) : tree_(test_support::BuiltInText(layout), std::move(root)) {}

  // Every directory and file of every role for `os` and `version`.
  void Add(const std::string& os, const FullVersion& version) { tree_.Add(os, version); }

  std::string Folder(const std::string& role, const std::string& os, const FullVersion& version) const {
    const std::int64_t value = Role(UpdatePatches::DirectoryTypeInfo(), role);
    return tree_.reader().GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(value), os, version, false);
  }
  std::vector<std::string> Files(const std::string& role, const std::string& os,
                                 const FullVersion& version) const {
    const std::int64_t value = Role(UpdatePatches::FileTypeInfo(), role);
    return tree_.reader().GetFileLocations(static_cast<UpdatePatches::FileType>(value), os, version, false);
  }
  std::string File(const std::string& role, const std::string& os, const FullVersion& version) const {
    const std::int64_t value = Role(UpdatePatches::FileTypeInfo(), role);
    return tree_.reader().GetFileLocation(static_cast<UpdatePatches::FileType>(value), os, version, false);
  }
  const fs::path& root() const { return tree_.root(); }

 private:
  static std::int64_t Role(const RkEnumInfo& roles, const std::string& name) {
    std::int64_t value = 0;
    if (!roles.ValueOf(name, value)) throw std::invalid_argument("no role " + name);
    return value;
  }

  test_support::CacheTree tree_;
};

// The version entries of an inventory, by version text.
const json& VersionNamed(const json& inventory, const std::string& text) {
  for (const json& version : inventory.at("versions")) {
    if (version.at("version") == text) return version;
  }
  throw std::runtime_error("no version " + text + " in\n" + inventory.dump(2));
}

std::set<std::string> Keys(const json& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items()) keys.insert(item.key());
  return keys;
}

class CacheTool : public ToolTest {
 protected:
  const fs::path root = scratch() / "cache";
  const FullVersion first = Version(11, 80, 16, 0, 1234, 5, 7);
  const FullVersion second = Version(11, 80, 17, 1, 2000, 1, 3);

  json Inventory(std::vector<std::string> extra, int expectedCode, const std::string& layout) {
    std::vector<std::string> args = {"inventory", "--layout", layout, "--root", root.string(), "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, expectedCode) << result.err;
    EXPECT_EQ(result.err, "");  // no terminal: no progress line
    return json::parse(result.out);
  }
};

// Two complete versions side by side, then one of them damaged in each way
// the inventory tells apart.
TEST_F(CacheTool, InventoryOfADamagedSideBySideCache) {
  Cache cache("local-sbs", root);
  cache.Add("linux-x8664", first);
  cache.Add("linux-x8664", second);
  cache.Add("WinX64", second);
  // Content of a payload directory: not listed by the layout, not a stray.
  std::ofstream(cache.Folder("OS_BINARIES_ROOT", "linux-x8664", first) + "/payload.bin") << "x";

  const json clean = Inventory({}, 0, "local-sbs");
  EXPECT_EQ(clean.at("summary").at("versions"), 2);
  EXPECT_EQ(clean.at("summary").at("complete"), 2);
  EXPECT_EQ(clean.at("summary").at("unlisted"), 1);
  EXPECT_THAT(clean.at("strays"), IsEmpty());
  const json& cleanFirst = VersionNamed(clean, "V11B0SP16_1234:UP7_0");
  EXPECT_EQ(cleanFirst.at("revision"), 5);
  EXPECT_EQ(cleanFirst.at("keys"), json({{"CUNUMBER", "7"}, {"REVISIONID", "5"}, {"SPMAJOR", "16"},
                                         {"SPMINOR", ""}, {"TRANSACTIONID", "1234"}, {"VERSION", "11"}}));
  ASSERT_EQ(cleanFirst.at("os").size(), 1u);
  EXPECT_EQ(cleanFirst.at("os")[0].at("name"), "linux-x8664");
  // Every role the layout has for the OS name is there.
  EXPECT_EQ(Keys(cleanFirst.at("os")[0].at("present")),
            std::set<std::string>({"MEDIA_ROOT", "SERVICEPACK_ROOT", "DVD_ROOT", "OS_BINARIES_ROOT",
                                   "HOTFIXES_INSTALLER_ROOT", "HOTFIXES_ROOT", "CUMULATIVEUPDATEPACK_ROOT",
                                   "CU_HOTFIXES_ROOT", "VERSION_FILE", "BINARY_INFO_FILE",
                                   "HOTFIXES_CONFIG_FILE", "HOTFIXES_INSTALLER_FILE",
                                   "CUMULATIVEUPDATEPACK_CONFIG_FILE",
                                   "CUMULATIVEUPDATEPACK_CONFIG_XML_FILE",
                                   "CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE", "UPDATES_INFO_FILE",
                                   "MAINTENANCE_RELEASES_INFO_FILE", "FEATURE_RELEASES_INFO_FILE"}));
  EXPECT_EQ(cleanFirst.at("os")[0].at("present").at("BINARY_INFO_FILE"),
            json(cache.Files("BINARY_INFO_FILE", "linux-x8664", first)));
  const json& cleanSecond = VersionNamed(clean, "V11B0SP17a_2000:UP3_0");
  ASSERT_EQ(cleanSecond.at("os").size(), 2u);
  EXPECT_EQ(cleanSecond.at("os")[0].at("name"), "WinX64");
  EXPECT_EQ(cleanSecond.at("os")[1].at("name"), "linux-x8664");

  // The damage: a missing file, a missing directory, a file where a directory
  // belongs, a stray file and a stray directory.
  const std::string versionFile = cache.File("VERSION_FILE", "linux-x8664", first);
  const std::string hotfixes = cache.Folder("HOTFIXES_ROOT", "linux-x8664", first);
  const std::string cuHotfixes = cache.Folder("CU_HOTFIXES_ROOT", "linux-x8664", first);
  fs::remove(versionFile);
  fs::remove_all(hotfixes);
  fs::remove_all(cuHotfixes);
  std::ofstream(cuHotfixes) << "x";
  const fs::path strayFile = root / "OxMedia" / "11.0.0" / "junk.txt";
  std::ofstream(strayFile) << "x";
  fs::create_directory(root / "lost+found");

  const json damaged = Inventory({"--os", "linux-x8664"}, 1, "local-sbs");
  EXPECT_EQ(damaged.at("os"), "linux-x8664");
  EXPECT_EQ(damaged.at("summary").at("complete"), 1);
  const json& row = VersionNamed(damaged, "V11B0SP16_1234:UP7_0").at("os")[0];
  EXPECT_EQ(row.at("complete"), false);
  EXPECT_EQ(row.at("missing"), json({{"HOTFIXES_ROOT", {hotfixes}}, {"VERSION_FILE", {versionFile}}}));
  EXPECT_EQ(row.at("wrongKind"), json({{"CU_HOTFIXES_ROOT", {cuHotfixes}}}));
  EXPECT_EQ(row.at("present").count("VERSION_FILE"), 0u);
  EXPECT_EQ(row.at("present").count("OS_BINARIES_ROOT"), 1u);
  const json& untouched = VersionNamed(damaged, "V11B0SP17a_2000:UP3_0");
  ASSERT_EQ(untouched.at("os").size(), 1u);
  EXPECT_EQ(untouched.at("os")[0].at("complete"), true);
  EXPECT_EQ(damaged.at("strays"),
            json({{{"path", cuHotfixes}, {"kind", "file"}, {"reason", "wrong kind"}},
                  {{"path", (root / "OxMedia" / "11.0.0" / "junk.txt").string()}, {"kind", "file"},
                   {"reason", "not in the layout"}},
                  {{"path", (root / "lost+found").string()}, {"kind", "directory"},
                   {"reason", "not in the layout"}}}));

  // The text report says the same.
  const ProgramResult text = Run({"inventory", "--layout", "local-sbs", "--root", root.string(), "--os",
                                  "linux-x8664"});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_THAT(text.out, ::testing::HasSubstr("version V11B0SP16_1234:UP7_0, revision 5"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("    missing      VERSION_FILE  " + versionFile + "\n"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("    wrong kind   CU_HOTFIXES_ROOT  " + cuHotfixes + "\n"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("  " + (root / "lost+found").string() + " (directory)\n"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("  " + cuHotfixes + " (a file where the layout has a directory)\n"));
}

// A cache with nothing versioned in it holds no version: exit 1.
TEST_F(CacheTool, InventoryOfAnEmptyCache) {
  fs::create_directories(root / "OxMedia");
  const json empty = Inventory({}, 1, "local-sbs");
  EXPECT_THAT(empty.at("versions"), IsEmpty());
  EXPECT_EQ(empty.at("summary").at("matched"), 1);
  EXPECT_THAT(empty.at("strays"), IsEmpty());
}

// The download centre keeps the updates of a service pack under a directory
// without transaction and revision ids: those entries belong to every media
// version they agree with. A version without update packs leaves their roles
// undetermined, not missing.
TEST_F(CacheTool, InventoryJoinsBranchesThatCarryFewerKeys) {
  Cache cache("dc-sbs", root);
  const FullVersion media = Version(11, 80, 16, 0, 1234, 5, 2);
  cache.Add("linux-x8664", media);
  // A second media build of the same service pack, whose update pack is gone.
  const FullVersion rebuilt = Version(11, 80, 16, 0, 1300, 1, 2);
  cache.Add("linux-x8664", rebuilt);
  const json both = Inventory({}, 0, "dc-sbs");
  EXPECT_EQ(both.at("summary").at("versions"), 2);
  EXPECT_EQ(VersionNamed(both, "V11B80SP16_1234:UP2_0").at("os")[0].at("complete"), true);
  EXPECT_EQ(VersionNamed(both, "V11B80SP16_1300:UP2_0").at("os")[0].at("complete"), true);

  fs::remove_all(cache.Folder("CUMULATIVEUPDATEPACK_ROOT", "linux-x8664", media));
  const json without = Inventory({}, 0, "dc-sbs");
  const json& version = VersionNamed(without, "V11B80SP16_1234");
  EXPECT_EQ(version.at("keys").count("CUNUMBER"), 0u);
  const json& row = version.at("os")[0];
  EXPECT_EQ(row.at("complete"), true);
  EXPECT_THAT(row.at("undetermined"),
              ElementsAre("CUMULATIVEUPDATEPACK_ROOT", "CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"));
  EXPECT_EQ(row.at("present").count("HOTFIXES_INSTALLER_ROOT"), 1u);
}

TEST_F(CacheTool, WhichNamesWhatAPathIs) {
  Cache cache("dc-sbs", root);
  const FullVersion version = Version(11, 80, 16, 1, 1234, 5, 7);
  const std::string versionFile = cache.File("VERSION_FILE", "linux-x8664", version);
  const std::string cu = cache.Folder("CUMULATIVEUPDATEPACK_ROOT", "linux-x8664", version);
  const ProgramResult result = Run({"which", versionFile, cu, "--layout", "dc-sbs", "--root",
                                    root.string(), "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const json out = json::parse(result.out);
  EXPECT_EQ(out.at("layout"), "dc-sbs");
  ASSERT_EQ(out.at("paths").size(), 2u);
  const json& file = out.at("paths")[0];
  EXPECT_EQ(file.at("path"), versionFile);
  ASSERT_EQ(file.at("matches").size(), 1u);
  const json& match = file.at("matches")[0];
  EXPECT_EQ(match.at("kind"), "file");
  EXPECT_EQ(match.at("element"),
            "FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[0]/Directory[1]/File[0]");
  EXPECT_EQ(match.at("folderStruct"), 0);
  EXPECT_EQ(match.at("definition"), "Name=\"version\"");
  EXPECT_EQ(match.at("roles"), json({"VERSION_FILE", "PACKAGES_SEED_FILE"}));
  EXPECT_EQ(match.at("version"), "V11B80SP16a_1234");
  EXPECT_EQ(match.at("revision"), 5);
  EXPECT_EQ(match.at("admitted").at("OSNAME").size(), 19u);
  const json& folder = out.at("paths")[1].at("matches")[0];
  EXPECT_EQ(folder.at("roles"), json({"CUMULATIVEUPDATEPACK_ROOT"}));
  EXPECT_EQ(folder.at("keys").at("OSNAME"), "linux-x8664");
  EXPECT_EQ(folder.at("version"), "V11B80SP16a_0:UP7_0");  // the updates name no transaction id
  EXPECT_EQ(folder.at("admitted"), json::object());

  // The version given back locates the same file.
  const ProgramResult located = Run({"locate", "--file", "VERSION_FILE", "--layout", "dc-sbs", "--root",
                                     root.string(), "--os", "linux-x8664", "--version",
                                     match.at("version").get<std::string>(), "--revision", "5"});
  EXPECT_EQ(located.out, versionFile + "\n");

  // A path outside the layout: its own message, exit 1, the others still reported.
  const ProgramResult outside = Run({"which", versionFile, (root / "OxMedia" / "junk").string(), "--layout",
                                     "dc-sbs", "--root", root.string()});
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_THAT(outside.out, ::testing::StartsWith(versionFile + "\n  file FolderStruct[0]/"));
  EXPECT_EQ(outside.err, "cachepath: " + (root / "OxMedia" / "junk").string() + " is not in layout dc-sbs under " +
                             root.string() + "\n");

  // Empty values (which CTest's command lines cannot pass).
  const ProgramResult empty = Run({"which", "", "--root", root.string()});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_EQ(empty.err, "cachepath: an empty PATH names nothing; give a path below " + root.string() + "\n");
  const ProgramResult noSeparator = Run({"which", versionFile, "--root", root.string(), "--separator", ""});
  EXPECT_EQ(noSeparator.exitCode, 2);
  EXPECT_EQ(noSeparator.err, "cachepath: --separator must not be empty: paths are cut into names at it\n");
}

}  // namespace
}  // namespace cachepath_test
