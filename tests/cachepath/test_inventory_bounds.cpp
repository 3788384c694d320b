// cachepath inventory stays in proportion to the cache: the roles of a build
// once per build, not once per version; the rows that versions times OS names
// would give capped, with a count of what was left out; many folder
// structures grouped before they are compared. The large inputs are made here.

#include "Tool.h"

#include "support/CacheTree.h"
#include "support/Layouts.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

FullVersion Version(int major, int transaction, int updatePack) {
  FullVersion full(_SPVersion(major, 0, transaction, 1), _UPVersion(updatePack, 0, ""));
  full.Set(VF_VERSION, 11);
  full.Set(VF_BUILD, 80);
  return full;
}

std::set<std::string> Roles(const Json& byRole) {
  std::set<std::string> roles;
  for (const auto& item : byRole.items()) roles.insert(item.key());
  return roles;
}

std::set<std::string> RowRoles(const Json& row) {
  std::set<std::string> roles;
  for (const char* list : {"present", "missing", "wrongKind"}) {
    const std::set<std::string> some = Roles(row.at(list));
    roles.insert(some.begin(), some.end());
  }
  for (const Json& role : row.at("undetermined")) roles.insert(role.get<std::string>());
  return roles;
}

class InventoryBounds : public ToolTest {};

// Two service packs of one download-centre build for linux-x8664, and loose
// updates of the build for a second OS name: the build's roles (its media
// directory, the loose updates) are in the build's rows, once, and the
// versions keep those of their service pack.
TEST_F(InventoryBounds, TheRolesOfABuildAreReportedOncePerBuild) {
  const fs::path root = scratch() / "cache";
  test_support::CacheTree tree(test_support::BuiltInText("dc-sbs"), root);
  tree.Add("linux-x8664", Version(16, 1234, 2));
  tree.Add("linux-x8664", Version(17, 2000, 3));
  const fs::path build = root / "OxUpdates" / "11.0.0" / "BUILD80";
  fs::create_directories(build / "aix-ppc" / "Updates");
  std::ofstream(build / "aix-ppc" / "PatchInstaller.exe") << "x";

  const Json out = RunJson({"inventory", "--json", "--layout", "dc-sbs", "--root", root.string()}, 1);
  ASSERT_TRUE(out.contains("builds"));
  const std::set<std::string> ofBuild = {"BUILD_ROOT", "LOOSEUPDATES_INSTALLER_ROOT", "LOOSEUPDATES_ROOT",
                                         "LOOSEUPDATES_CONFIG_FILE", "LOOSEUPDATES_INSTALLER_FILE"};
  ASSERT_EQ(out.at("builds").size(), 1u);
  const Json& theBuild = out.at("builds")[0];
  EXPECT_EQ(theBuild.at("keys"), Json({{"BUILD", "80"}, {"VERSION", "11"}}));
  ASSERT_EQ(theBuild.at("os").size(), 2u);
  for (const Json& row : theBuild.at("os")) {
    SCOPED_TRACE(row.at("name").get<std::string>());
    EXPECT_EQ(RowRoles(row), ofBuild);
    EXPECT_EQ(row.at("complete"), true);
  }
  EXPECT_EQ(theBuild.at("os")[0].at("name"), "aix-ppc");
  EXPECT_EQ(theBuild.at("os")[0].at("present").at("LOOSEUPDATES_ROOT"),
            Json::array({(build / "aix-ppc" / "Updates").string()}));
  EXPECT_EQ(out.at("summary").at("builds"), 1);
  EXPECT_EQ(out.at("summary").at("completeBuilds"), 1);

  ASSERT_EQ(out.at("versions").size(), 2u);
  for (const Json& version : out.at("versions")) {
    SCOPED_TRACE(version.at("version").get<std::string>());
    EXPECT_EQ(version.at("osLeftOut"), 0);
    ASSERT_EQ(version.at("os").size(), 2u);
    // The service pack is complete for the OS name it was made for; the OS
    // name only the build shows lacks the service pack's roles.
    EXPECT_EQ(version.at("os")[0].at("name"), "aix-ppc");
    EXPECT_EQ(version.at("os")[0].at("complete"), false);
    EXPECT_EQ(version.at("os")[1].at("name"), "linux-x8664");
    EXPECT_EQ(version.at("os")[1].at("complete"), true);
    for (const Json& row : version.at("os")) {
      for (const std::string& role : RowRoles(row)) EXPECT_EQ(ofBuild.count(role), 0u) << role;
    }
    EXPECT_EQ(version.at("os")[1].at("present").count("OS_BINARIES_ROOT"), 1u);
  }
  EXPECT_EQ(out.at("summary").at("complete"), 0);
  EXPECT_EQ(out.at("summary").at("osLeftOut"), 0);
}

// A download centre of 3,003 empty directories: 1,000 OS directories of loose
// updates and 1,000 service packs beside them. Each OS name of the build
// applies to each service pack; the report lists each version with its share
// of the rows, the build once with every OS name, and counts the rest.
TEST_F(InventoryBounds, VersionsTimesOsNamesAreCapped) {
  constexpr int kEach = 1000;
  const fs::path root = scratch() / "cache";
  const fs::path build = root / "OxUpdates" / "11.0.0" / "BUILD80";
  for (int i = 1; i <= kEach; ++i) {
    fs::create_directories(build / ("os" + std::to_string(i)) / "Updates");
    fs::create_directories(build / ("SP" + std::to_string(i)));
  }
  const test_support::ProgramResult result =
      Run({"inventory", "--json", "--layout", "dc-sbs", "--root", root.string()});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  // Before the cap, 2.0 GB for this cache.
  EXPECT_LT(result.out.size(), 16u << 20);
  const Json out = Json::parse(result.out);
  const Json& summary = out.at("summary");
  EXPECT_EQ(summary.at("entries"), 3 * kEach + 3);
  EXPECT_EQ(summary.at("versions"), kEach);
  EXPECT_EQ(summary.at("versionsLeftOut"), 0);
  // The empty SP directories read as service packs and as OS names (nothing
  // in them says which): 2,000 OS names, every one in the build's rows.
  ASSERT_EQ(out.at("builds").size(), 1u);
  EXPECT_EQ(out.at("builds")[0].at("os").size(), 2u * kEach);
  const std::size_t cap = summary.at("cap").get<std::size_t>();
  EXPECT_GE(cap, 3u * kEach);
  EXPECT_LT(cap, 6u * kEach);  // the readings of the entries walked
  const std::size_t share = cap / kEach;
  std::size_t rows = 0;
  std::size_t leftOut = 0;
  for (const Json& version : out.at("versions")) {
    EXPECT_EQ(version.at("os").size(), share);
    EXPECT_EQ(version.at("osLeftOut").get<std::size_t>() + share, 2u * kEach);
    rows += version.at("os").size();
    leftOut += version.at("osLeftOut").get<std::size_t>();
  }
  EXPECT_LE(rows, cap);
  EXPECT_EQ(summary.at("osLeftOut"), leftOut);

  const test_support::ProgramResult text = Run({"inventory", "--layout", "dc-sbs", "--root", root.string()});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_LT(text.out.size(), 8u << 20);
  EXPECT_THAT(text.out, ::testing::HasSubstr("\n  ... " + std::to_string(2 * kEach - share) +
                                             " more OS name(s) not listed\nversion "));
  EXPECT_THAT(text.out, ::testing::HasSubstr("\nbuild [BUILD=80 VERSION=11]\n  OS 'SP1': "));
}

// Media builds times update packs of one service pack are versions too: the
// joins beyond the cap are counted, not made, and the branches they would
// have joined left out with them.
TEST_F(InventoryBounds, JoinsBeyondTheCapAreCounted) {
  constexpr int kEach = 40;  // 1,600 joins over 160 entries: above the cap of 1,000
  const fs::path root = scratch() / "cache";
  const fs::path build = root / "OxMedia" / "11.0.0" / "BUILD80";
  const fs::path updates = root / "OxUpdates" / "11.0.0" / "BUILD80" / "SP16" / "linux-x8664" /
                           "CumulativeUpdatePacks";
  for (int i = 1; i <= kEach; ++i) {
    fs::create_directories(build / ("SP16_" + std::to_string(i) + "_R1") / "Unix");
    fs::create_directories(updates / ("CU" + std::to_string(i)) / "Config");
  }
  const Json out = RunJson({"inventory", "--json", "--layout", "dc-sbs", "--root", root.string()}, 1);
  ASSERT_TRUE(out.contains("summary"));
  const Json& summary = out.at("summary");
  EXPECT_EQ(summary.at("cap"), 1000);
  EXPECT_EQ(summary.at("versions"), 1000);
  EXPECT_EQ(summary.at("versionsLeftOut"), kEach * kEach - 1000);
  // Every version listed is a join: a media build with an update pack.
  for (const Json& version : out.at("versions")) {
    EXPECT_EQ(version.at("keys").count("TRANSACTIONID"), 1u);
    EXPECT_EQ(version.at("keys").count("CUNUMBER"), 1u);
  }

  // Below the cap, every join is made.
  fs::remove_all(updates / "CU1");
  for (int i = 26; i <= kEach; ++i) fs::remove_all(updates / ("CU" + std::to_string(i)));
  const Json fewer = RunJson({"inventory", "--json", "--layout", "dc-sbs", "--root", root.string()}, 1);
  EXPECT_EQ(fewer.at("summary").at("versions"), kEach * 24);
  EXPECT_EQ(fewer.at("summary").at("versionsLeftOut"), 0);
}

// 5,000 FolderStructs, each for one service-pack major, all with the same
// paths: the version directory reads as a version in each. The reader of the
// one structure that the versions' query selects resolves its roles; the
// others are reported unresolved.
TEST_F(InventoryBounds, ManyFolderStructsEachWithItsVersion) {
  constexpr int kStructures = 5000;
  const fs::path layout = scratch() / "structures.xml";
  {
    std::ofstream text(layout);
    text << "<UpdatePatches_CacheHierarchy>";
    for (int i = 1; i <= kStructures; ++i) {
      text << "<FolderStruct><ValidFrom Major=\"" << i << "\"/><ValidTo Major=\"" << i << "\"/>"
           << "<Directory Key=\"MEDIAROOT\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/>"
              "<Directory Name=\"OxMedia\"><Directory Key=\"VERSION\" formatString=\"%s.0.0\">"
              "<File Name=\"version\"><CacheFileType Type=\"VERSION_FILE\"/></File>"
              "</Directory></Directory></Directory></FolderStruct>\n";
    }
    text << "</UpdatePatches_CacheHierarchy>\n";
  }
  const fs::path root = scratch() / "cache";
  fs::create_directories(root / "OxMedia" / "11.0.0");
  std::ofstream(root / "OxMedia" / "11.0.0" / "version") << "x";

  const Json out =
      RunJson({"inventory", "--json", "--layout-file", layout.string(), "--root", root.string()}, 1);
  ASSERT_TRUE(out.contains("versions"));
  ASSERT_EQ(out.at("versions").size(), static_cast<std::size_t>(kStructures));
  std::size_t resolved = 0;
  for (const Json& version : out.at("versions")) {
    ASSERT_EQ(version.at("os").size(), 1u);
    const Json& row = version.at("os")[0];
    if (row.at("resolved") == false) continue;
    ++resolved;
    // A version without a service pack selects the first structure.
    EXPECT_EQ(version.at("folderStruct"), 0);
    EXPECT_EQ(row.at("complete"), true);
    EXPECT_EQ(row.at("present").at("VERSION_FILE"),
              Json::array({(root / "OxMedia" / "11.0.0" / "version").string()}));
  }
  EXPECT_EQ(resolved, 1u);
  EXPECT_THAT(out.at("builds"), IsEmpty());
}

}  // namespace
}  // namespace cachepath_test
