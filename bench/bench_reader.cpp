// Cost of the reader's queries: one file by role on the side-by-side local
// layout beside one stat() of a path of the same length, the same with the
// trace on, and the all-matches walk over generated layouts of growing size;
// and the cost of constructing a reader over a document of many default values.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <benchmark/benchmark.h>

#include "support/Layouts.h"
#include "support/ScratchDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using OxInstallCommonUtils::IFolderStruct;

using test_support::WorkedVersion;

std::unique_ptr<UpdatePatches::CacheHierarchy> Decode(const std::string& text) {
  auto hierarchy = test_support::DecodeHierarchy(text);
  if (hierarchy == nullptr) throw std::runtime_error("layout does not decode");
  return hierarchy;
}

struct Reader {
  EvDebug log;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
  IFolderStruct* reader = nullptr;
  Reader(const std::string& text, int level) : log(nullptr, level), hierarchy(Decode(text)) {
    // A sink that discards: the messages are still expanded and handed over.
    if (level > 0) log.setSink([](const char*, int, const std::string&) {});
    if (CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/var/cache"}},
                                 WorkedVersion(), "/") != 0) {
      throw std::runtime_error("no reader");
    }
  }
  ~Reader() { DestroyFolderStructReader(reader); }
};

const std::string& ExpectedVersionPath() {
  static const std::string path = "/var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/version";
  return path;
}

void VersionFileQuery(benchmark::State& state, int level) {
  Reader r(IFolderStruct::GetDefaultLocalCacheStruct(true), level);
  const FullVersion version = WorkedVersion();
  const std::string os = "linux-x8664";
  if (r.reader->GetFileLocation(UpdatePatches::VERSION_FILE, os, version, false) !=
      ExpectedVersionPath()) {
    state.SkipWithError("wrong path");
    return;
  }
  for (auto _ : state) {
    std::string path = r.reader->GetFileLocation(UpdatePatches::VERSION_FILE, os, version, false);
    benchmark::DoNotOptimize(path);
  }
}

// (1) the query at log level 0.
void BM_GetFileLocation_VersionFile_Level0(benchmark::State& state) { VersionFileQuery(state, 0); }
BENCHMARK(BM_GetFileLocation_VersionFile_Level0);

// (2) the same with the trace written to a sink that discards it.
void BM_GetFileLocation_VersionFile_Level20(benchmark::State& state) {
  VersionFileQuery(state, 20);
}
BENCHMARK(BM_GetFileLocation_VersionFile_Level20);

// The yardstick for (1): one stat() of a path as long as the query's answer
// (which does not exist here, so the lookup stops early).
void BM_Stat_SameLengthPath(benchmark::State& state) {
  const std::string& path = ExpectedVersionPath();
  struct stat info;
  for (auto _ : state) {
    int status = stat(path.c_str(), &info);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_Stat_SameLengthPath);

// The same yardstick for a file that exists: a temporary tree whose file path has
// the answer's length, so stat() walks every component.
void BM_Stat_SameLengthExistingPath(benchmark::State& state) {
  const test_support::ScratchDirectory base("bench-stat");
  const std::size_t length = ExpectedVersionPath().size();
  std::string path = base.path().string();
  std::vector<std::string> made;
  // Directories of a few characters each, like the cache's own, then the file.
  while (path.size() + 8 < length) {
    path += "/d" + std::to_string(made.size());
    if (mkdir(path.c_str(), 0700) != 0) break;
    made.push_back(path);
  }
  if (path.size() + 2 > length) {
    state.SkipWithError("the scratch directory's path is longer than the answer");
    return;
  }
  path += "/" + std::string(length - path.size() - 1, 'f');
  if (FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
  struct stat info;
  if (path.size() != length || stat(path.c_str(), &info) != 0) {
    state.SkipWithError("could not build the path");
  } else {
    for (auto _ : state) {
      int status = stat(path.c_str(), &info);
      benchmark::DoNotOptimize(status);
    }
  }
}
BENCHMARK(BM_Stat_SameLengthExistingPath);

// A layout of about `elements` Directory and File elements: the media root holds
// directories (every other one behind an OS filter, each named through a key and
// a format) of nine files, three of them of role VERSION_FILE.
std::string GeneratedLayout(long elements) {
  const long directories = elements / 10;
  std::string text = "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">";
  for (long d = 0; d < directories; ++d) {
    text += "<Directory Key=\"VERSION\" formatString=\"v%s_" + std::to_string(d) + "\"";
    if (d % 2 == 1) text += " Variable=\"OSNAME\" checkValue=\"WinX64|Windows|linux-x8664\"";
    text += ">";
    for (int f = 0; f < 9; ++f) {
      text += "<File Name=\"file" + std::to_string(f) + "\"><CacheFileType Type=\"";
      text += f % 3 == 0 ? "VERSION_FILE" : "BINARY_INFO_FILE";
      text += "\"/></File>";
    }
    text += "</Directory>";
  }
  return text + "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>";
}

// (3) the all-matches walk; the cost per element should not grow with the size.
void BM_GetFileLocations_Generated(benchmark::State& state) {
  Reader r(GeneratedLayout(state.range(0)), 0);
  const FullVersion version = WorkedVersion();
  std::size_t found = 0;
  for (auto _ : state) {
    auto paths = r.reader->GetFileLocations(UpdatePatches::VERSION_FILE, "linux-x8664", version,
                                            false);
    found = paths.size();
    benchmark::DoNotOptimize(paths);
  }
  state.counters["paths"] = static_cast<double>(found);
  state.SetComplexityN(state.range(0));
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetFileLocations_Generated)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// (4) reader construction over a document of N default values (10k, 80k): the
// merge into the key map, the write-back into the document and the encoding.
// Each round constructs over a freshly decoded document, decoded untimed.
void BM_CreateReader_DefaultValues(benchmark::State& state) {
  const std::string text = test_support::DefaultValuesDocument(static_cast<std::size_t>(state.range(0)));
  EvDebug log;
  for (auto _ : state) {
    state.PauseTiming();
    auto hierarchy = Decode(text);
    state.ResumeTiming();
    IFolderStruct* reader = nullptr;
    if (CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/var/cache"}},
                                 WorkedVersion(), "/") != 0) {
      state.SkipWithError("no reader");
      break;
    }
    DestroyFolderStructReader(reader);
    state.PauseTiming();
    hierarchy.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateReader_DefaultValues)
    ->Arg(10000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
