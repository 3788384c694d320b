// Cost of cachepath inventory (the tool's own inventory code: matcher built,
// cache walked through the library's walker, every entry mapped back,
// versions found and their roles resolved) beside a plain walk of the same
// tree with one stat() per entry, in the same run. The tree holds about
// 100,000 entries, every one of them in the layout: side-by-side local cache
// versions made from the reader's answers for linux-x8664 or WinX64, and a
// few strays. It is made in a temporary directory on first use. Beside it, a
// download centre build whose OS names times service packs would outgrow it.

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <benchmark/benchmark.h>

#include "Inventory.h"
#include "support/CacheTree.h"
#include "support/Layouts.h"
#include "support/ScratchDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::PathMatcher;

constexpr std::size_t kEntries = 100000;

void Touch(const std::string& path) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  close(fd);
}

// Entries below `root`, counted as the walks count them.
std::size_t Count(const std::string& root) {
  std::size_t count = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

class Tree {
 public:
  Tree() : cache_(IFolderStruct::GetDefaultLocalCacheStruct(true), scratch_.path() / "cache"),
           root_(cache_.root().string()) {
    // Versions 11 to 14, service packs, transactions and update packs, until
    // the tree is large enough.
    for (int n = 0; entries_ < kEntries; ++n) {
      FullVersion version(_SPVersion(1 + n % 40, n % 3, 1000 + n, n % 7), _UPVersion(n % 5, 0, ""));
      version.Set(VF_VERSION, 11 + n % 4);
      entries_ += cache_.Add(n % 4 == 0 ? "WinX64" : "linux-x8664", version);
      if (n % 500 == 0) {
        Touch(root_ + "/OxMedia/stray" + std::to_string(n));
        ++entries_;
      }
    }
    entries_ = Count(root_);
  }
  const std::string& root() const { return root_; }
  std::size_t entries() const { return entries_; }
  UpdatePatches::CacheHierarchy& hierarchy() { return cache_.hierarchy(); }

 private:
  test_support::ScratchDirectory scratch_{"bench-inventory"};
  test_support::CacheTree cache_;
  std::string root_;
  std::size_t entries_ = 0;
};

// User and system CPU time of the process so far, in milliseconds.
struct CpuTime {
  double user;
  double system;
};
CpuTime Now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}
// Reports the CPU time per iteration spent in user code and in the kernel.
void CountCpu(benchmark::State& state, const CpuTime& before) {
  const CpuTime after = Now();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["user_ms"] = (after.user - before.user) / iterations;
  state.counters["sys_ms"] = (after.system - before.system) / iterations;
}

Tree& TheTree() {
  static Tree tree;
  return tree;
}

// The baseline: opendir/readdir through the tree, and stat() of every entry.
std::size_t WalkAndStat(const std::string& directory) {
  std::size_t count = 0;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const std::string path = directory + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    ++count;
    if (S_ISDIR(info.st_mode)) count += WalkAndStat(path);
  }
  closedir(dir);
  return count;
}

// The inventory as the tool takes it, the matcher built first.
cachepath::InventoryReport TakeInventory(UpdatePatches::CacheHierarchy& hierarchy, const std::string& root,
                                         EvDebug& log) {
  const OxInstallCommonUtils::KeyMap keys = {{"MEDIAROOT", root}};
  const PathMatcher matcher(hierarchy, keys, "/");
  cachepath::InventoryRequest request;
  request.matcher = &matcher;
  request.hierarchy = &hierarchy;
  request.keys = keys;
  request.root = root;
  request.log = &log;
  return cachepath::TakeInventory(request);
}

void PlainWalkAndStat(benchmark::State& state) {
  Tree& tree = TheTree();
  const CpuTime before = Now();
  for (auto _ : state) {
    const std::size_t count = WalkAndStat(tree.root());
    if (count != tree.entries()) throw std::runtime_error("the walk missed entries");
  }
  CountCpu(state, before);
  state.counters["entries"] = static_cast<double>(tree.entries());
}

void Inventory(benchmark::State& state) {
  Tree& tree = TheTree();
  EvDebug log;
  std::size_t versions = 0;
  const CpuTime before = Now();
  for (auto _ : state) {
    const cachepath::InventoryReport report = TakeInventory(tree.hierarchy(), tree.root(), log);
    if (report.entries != tree.entries() || report.strays.empty()) {
      throw std::runtime_error("the inventory saw another tree");
    }
    versions = report.versions.size();
  }
  CountCpu(state, before);
  state.counters["entries"] = static_cast<double>(tree.entries());
  state.counters["versions"] = static_cast<double>(versions);
}

// A download centre build of 3,003 empty directories: 1,000 OS directories of
// loose updates and 1,000 service packs beside them, whose product a report
// listing every OS name for every version would hold.
class BuildTree {
 public:
  BuildTree() : root_((scratch_.path() / "cache").string()) {
    const fs::path build = fs::path(root_) / "OxUpdates" / "11.0.0" / "BUILD80";
    for (int i = 1; i <= 1000; ++i) {
      fs::create_directories(build / ("os" + std::to_string(i)) / "Updates");
      fs::create_directories(build / ("SP" + std::to_string(i)));
    }
    hierarchy_ = test_support::DecodeHierarchy(test_support::BuiltInText("dc-sbs"));
  }
  const std::string& root() const { return root_; }
  UpdatePatches::CacheHierarchy& hierarchy() { return *hierarchy_; }

 private:
  test_support::ScratchDirectory scratch_{"bench-inventory-build"};
  std::string root_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
};

void InventoryOfBuildOsNamesBesideServicePacks(benchmark::State& state) {
  static BuildTree tree;
  EvDebug log;
  std::size_t rows = 0;
  std::size_t leftOut = 0;
  const CpuTime before = Now();
  for (auto _ : state) {
    const cachepath::InventoryReport report = TakeInventory(tree.hierarchy(), tree.root(), log);
    rows = 0;
    leftOut = 0;
    for (const cachepath::InventoryVersion& version : report.versions) {
      rows += version.rows.size();
      leftOut += version.rowsLeftOut;
    }
    for (const cachepath::InventoryBuild& build : report.builds) rows += build.rows.size();
  }
  CountCpu(state, before);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["left_out"] = static_cast<double>(leftOut);
}

// The machine is shared: run with --benchmark_repetitions=N and
// --benchmark_enable_random_interleaving=true, and compare the minima (what
// each costs when nothing else runs) as well as the medians.
double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(PlainWalkAndStat)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min);
BENCHMARK(Inventory)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min);
BENCHMARK(InventoryOfBuildOsNamesBesideServicePacks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Min);

}  // namespace
