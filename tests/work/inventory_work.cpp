// The work and memory of cachepath's inventory over a cache that grows along
// one dimension: callgrind's instruction count is switched on around the
// inventory alone (check_growth.cmake runs this under `valgrind
// --tool=callgrind --collect-atstart=no` once per size and compares), and the
// peak of the memory the inventory holds at once, its report included, is
// printed as "peak BYTES", counted here through operator new. Both are judged
// per unit of input, "units N": the entries walked and the layout's elements.
//   inventory_work inventory versions|os|servicepacks|folderstructs SIZE
// Exit status 0 when the report is the one the cache implies.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include "Inventory.h"
#include "support/CacheTree.h"
#include "support/Layouts.h"
#include "support/PeakAllocation.h"
#include "support/ScratchDirectory.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // without valgrind the count is skipped; the peak is still measured
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace {

namespace fs = std::filesystem;

// Service packs and OS names beside the dimension that grows: many, so that a
// report that grew with their product would outgrow the cache.
constexpr std::size_t kFixed = 500;

[[noreturn]] void Wrong(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

void Touch(const fs::path& path) {
  std::ofstream file(path);
  if (!file) Wrong("cannot create " + path.string());
}

// A download centre build with `servicePacks` service packs (each with its
// hotfix configuration, so that its directory reads as a service pack only)
// and `osNames` OS directories of loose updates.
void DownloadCentre(const fs::path& root, std::size_t servicePacks, std::size_t osNames) {
  const fs::path build = root / "OxUpdates" / "11.0.0" / "BUILD80";
  for (std::size_t i = 1; i <= servicePacks; ++i) {
    fs::create_directories(build / ("SP" + std::to_string(i)));
    Touch(build / ("SP" + std::to_string(i)) / "HotfixConfiguration.xml");
  }
  for (std::size_t i = 1; i <= osNames; ++i) fs::create_directories(build / ("os" + std::to_string(i)) / "Updates");
}

// `count` FolderStructs, each for service packs of one major, all with the
// same paths.
std::string FolderStructs(std::size_t count) {
  std::string text = "<UpdatePatches_CacheHierarchy>";
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string major = std::to_string(i);
    text += "<FolderStruct><ValidFrom Major=\"" + major + "\"/><ValidTo Major=\"" + major + "\"/>"
            "<Directory Key=\"MEDIAROOT\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/>"
            "<Directory Name=\"OxMedia\"><Directory Key=\"VERSION\" formatString=\"%s.0.0\">"
            "<File Name=\"version\"><CacheFileType Type=\"VERSION_FILE\"/></File>"
            "</Directory></Directory></Directory></FolderStruct>";
  }
  return text + "</UpdatePatches_CacheHierarchy>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "inventory") != 0) {
    std::fprintf(stderr, "usage: %s inventory versions|os|servicepacks|folderstructs SIZE\n", argv[0]);
    return 2;
  }
  const std::string dimension = argv[2];
  const std::size_t size = std::strtoul(argv[3], nullptr, 10);
  const test_support::ScratchDirectory scratch("inventory-work");
  // A root of one name: the media root's components cost the same at any size.
  fs::current_path(scratch.path());
  const fs::path root = "cache";
  fs::create_directories(root);

  std::string layout;
  std::unique_ptr<test_support::CacheTree> tree;
  std::size_t versions = size;  // the report's, when nothing is left out
  if (dimension == "versions") {
    // Complete side-by-side versions: their entries grow with them.
    layout = test_support::BuiltInText("local-sbs");
    tree = std::make_unique<test_support::CacheTree>(layout, root);
    for (std::size_t i = 1; i <= size; ++i) {
      FullVersion version(_SPVersion(static_cast<int>(i), 0, static_cast<int>(1000 + i), 1),
                          _UPVersion(static_cast<int>(i % 5), 0, ""));
      version.Set(VF_VERSION, 11);
      tree->Add("linux-x8664", version);
    }
  } else if (dimension == "os") {
    layout = test_support::BuiltInText("dc-sbs");
    DownloadCentre(root, kFixed, size);
    versions = kFixed;
  } else if (dimension == "servicepacks") {
    layout = test_support::BuiltInText("dc-sbs");
    DownloadCentre(root, size, kFixed);
  } else if (dimension == "folderstructs") {
    // Every FolderStruct reads the version directory: one version in each.
    layout = FolderStructs(size);
    fs::create_directories(root / "OxMedia" / "11.0.0");
  } else {
    Wrong("no dimension " + dimension);
  }
  const auto hierarchy = test_support::DecodeHierarchy(layout);
  if (!hierarchy) Wrong("the layout does not decode");
  const OxInstallCommonUtils::KeyMap keys = {{"MEDIAROOT", root.string()}};
  const OxInstallCommonUtils::PathMatcher matcher(*hierarchy, keys, "/");
  EvDebug log;
  cachepath::InventoryRequest request;
  request.matcher = &matcher;
  request.hierarchy = hierarchy.get();
  request.keys = keys;
  request.root = root.string();
  request.log = &log;

  const std::size_t start = test_support::HeldBytes();
  test_support::StartPeakMeasure();
  CALLGRIND_TOGGLE_COLLECT;
  const cachepath::InventoryReport report = cachepath::TakeInventory(request);
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("peak %zu\n", test_support::PeakSince(start));
  // The input: what the walk saw, and the layout it mapped it to.
  std::printf("units %zu\n", report.entries + matcher.Elements().size());

  std::size_t rows = 0;
  for (const cachepath::InventoryVersion& version : report.versions) rows += version.rows.size();
  std::printf("%zu entries, %zu versions, %zu rows, %zu builds, %zu left out\n", report.entries,
              report.versions.size(), rows, report.builds.size(), report.versionsLeftOut);
  if (report.versions.size() != versions || report.versionsLeftOut != 0 || rows > report.cap) {
    Wrong("the report holds " + std::to_string(report.versions.size()) + " versions (" +
          std::to_string(report.versionsLeftOut) + " left out) and " + std::to_string(rows) +
          " rows; want " + std::to_string(versions) + " versions and at most " + std::to_string(report.cap) +
          " rows");
  }
  if (dimension == "os" && (report.builds.size() != 1 || report.builds[0].rows.size() != size)) {
    Wrong("want one build with a row for each of the " + std::to_string(size) + " OS names");
  }
  return 0;
}
