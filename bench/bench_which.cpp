// Cost of mapping one path back (PathMatcher::Match, what cachepath which does
// per path) beside the forward query that formed the path
// (IFolderStruct::GetFileLocation), for each built-in layout and two roles,
// in the same run. Also the one-time cost of building a matcher beside that
// of building a reader.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <benchmark/benchmark.h>

#include "support/Layouts.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::PathMatcher;
using test_support::WorkedVersion;

const KeyMap& Keys() {
  static const KeyMap keys = {{"MEDIAROOT", "/var/cache"}};
  return keys;
}

struct Layout {
  EvDebug log;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
  IFolderStruct* reader = nullptr;
  explicit Layout(const std::string& name)
      : hierarchy(test_support::DecodeHierarchy(test_support::BuiltInText(name))) {
    if (!hierarchy || CreateFolderStructReader(reader, &log, hierarchy.get(), Keys(), WorkedVersion(), "/") != 0) {
      throw std::runtime_error("no reader over " + name);
    }
  }
  ~Layout() { DestroyFolderStructReader(reader); }
};

// The file the benchmarks look for: the version file, and the deepest file
// of every layout, the update pack's install map.
UpdatePatches::FileType Role(int index) {
  return index == 0 ? UpdatePatches::VERSION_FILE : UpdatePatches::CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE;
}

void Label(benchmark::State& state, const std::string& layout) {
  state.SetLabel(layout + (state.range(1) == 0 ? " version file" : " install map"));
}

void ForwardQuery(benchmark::State& state) {
  const std::string name = test_support::BuiltIns()[static_cast<std::size_t>(state.range(0))].name;
  Layout layout(name);
  const FullVersion version = WorkedVersion();
  const UpdatePatches::FileType role = Role(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout.reader->GetFileLocation(role, "linux-x8664", version, false));
  }
  Label(state, name);
}

void Which(benchmark::State& state) {
  const std::string name = test_support::BuiltIns()[static_cast<std::size_t>(state.range(0))].name;
  Layout layout(name);
  const PathMatcher matcher(*layout.hierarchy, Keys(), "/");
  const std::string path =
      layout.reader->GetFileLocation(Role(static_cast<int>(state.range(1))), "linux-x8664", WorkedVersion(), false);
  if (matcher.Match(path).empty()) throw std::runtime_error(path + " does not map back");
  for (auto _ : state) benchmark::DoNotOptimize(matcher.Match(path));
  Label(state, name);
}

void BuildReader(benchmark::State& state) {
  const std::string name = test_support::BuiltIns()[static_cast<std::size_t>(state.range(0))].name;
  Layout layout(name);
  for (auto _ : state) {
    IFolderStruct* reader = nullptr;
    CreateFolderStructReader(reader, &layout.log, layout.hierarchy.get(), Keys(), WorkedVersion(), "/");
    DestroyFolderStructReader(reader);
  }
  state.SetLabel(name);
}

void BuildMatcher(benchmark::State& state) {
  const std::string name = test_support::BuiltIns()[static_cast<std::size_t>(state.range(0))].name;
  Layout layout(name);
  for (auto _ : state) benchmark::DoNotOptimize(PathMatcher(*layout.hierarchy, Keys(), "/"));
  state.SetLabel(name);
}

void LayoutsAndRoles(benchmark::internal::Benchmark* b) {
  for (int layout = 0; layout < 5; ++layout) {
    for (int role = 0; role < 2; ++role) b->Args({layout, role});
  }
}

BENCHMARK(ForwardQuery)->Apply(LayoutsAndRoles);
BENCHMARK(Which)->Apply(LayoutsAndRoles);
BENCHMARK(BuildReader)->DenseRange(0, 4);
BENCHMARK(BuildMatcher)->DenseRange(0, 4);

}  // namespace
