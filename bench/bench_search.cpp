// SearchDirectoryForFile against a plain opendir/readdir walk of the same tree,
// in the same run. Each tree holds about 100,000 entries and is made in a
// temporary directory on first use and removed at exit.

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <benchmark/benchmark.h>

#include "support/ScratchDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kTarget[] = "target.xml";
constexpr int kLevels = 3;  // the target lies in the directories two levels down

struct Shape {
  const char* name;
  int top;            // directories in the root
  int middle;         // directories in each of those
  int files;          // other files in each leaf directory
  int targetEvery;    // every n-th leaf holds the target
};

// wide: 1,000 leaves of 100 files, 100 matches.
// matches: 10,000 leaves of 9 files plus the target, 10,000 matches.
const Shape kShapes[] = {
    {"wide", 100, 10, 100, 10},
    {"matches", 1000, 10, 9, 1},
};

void MakeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  close(fd);
}

class Trees {
 public:
  // The root of the tree of `shape`, made on first use.
  const std::string& Get(const Shape& shape) {
    auto it = made_.find(shape.name);
    if (it != made_.end()) return it->second;
    const std::string dir = (root_.path() / shape.name).string();
    fs::create_directory(dir);
    int leaf = 0;
    for (int t = 0; t < shape.top; ++t) {
      const std::string top = dir + "/t" + std::to_string(t);
      fs::create_directory(top);
      for (int m = 0; m < shape.middle; ++m, ++leaf) {
        const std::string middle = top + "/m" + std::to_string(m);
        fs::create_directory(middle);
        for (int f = 0; f < shape.files; ++f) MakeFile(middle + "/file" + std::to_string(f) + ".dat");
        if (leaf % shape.targetEvery == 0) MakeFile(middle + "/" + kTarget);
      }
    }
    return made_.emplace(shape.name, dir).first->second;
  }

 private:
  test_support::ScratchDirectory root_{"bench-search"};
  std::map<std::string, std::string> made_;
};

Trees& SharedTrees() {
  static Trees trees;
  return trees;
}

// The baseline: the same search written directly on opendir/readdir.
void PlainWalk(const std::string& dir, const std::string& name, int levels,
               std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* entry = readdir(d)) {
    const char* entryName = entry->d_name;
    if (entryName[0] == '.' &&
        (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0'))) {
      continue;
    }
    if (levels > 1) {
      bool isDirectory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st;
        isDirectory = fstatat(dirfd(d), entryName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISDIR(st.st_mode);
      }
      if (isDirectory) PlainWalk(dir + entryName + "/", name, levels - 1, out);
    } else if (name == entryName) {
      out.push_back(dir + entryName);
    }
  }
  closedir(d);
}

void BM_SearchDirectoryForFile(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  state.SetLabel(shape.name);
  const std::string dir = SharedTrees().Get(shape);
  EvDebug log(nullptr, 0);
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<std::string> paths;
    OxInstallCommonUtils::SearchDirectoryForFile(log, paths, kTarget, dir, kLevels);
    found = paths.size();
    benchmark::DoNotOptimize(paths.data());
  }
  state.counters["found"] = static_cast<double>(found);
}

void BM_PlainWalk(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  state.SetLabel(shape.name);
  const std::string dir = SharedTrees().Get(shape);
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<std::string> paths;
    PlainWalk(dir + "/", kTarget, kLevels, paths);
    found = paths.size();
    benchmark::DoNotOptimize(paths.data());
  }
  state.counters["found"] = static_cast<double>(found);
}

// Interleaved, so that both sides of each shape see the same cache state.
BENCHMARK(BM_PlainWalk)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDirectoryForFile)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWalk)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDirectoryForFile)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
