// The work and memory of the reader's queries, the path matcher and lint over
// one input whose size along one dimension is given: callgrind's instruction
// count is switched on around the operation alone (check_growth.cmake runs
// this under `valgrind --tool=callgrind --collect-atstart=no` once per size and
// compares), and the peak of the memory the operation holds at once is printed
// as "peak BYTES", counted here through operator new, which the XML parser's
// allocations go through as well.
//   growth_work COMPONENT DIMENSION SIZE
// Exit status 0 when the operation gave the answer the input implies.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "Lint.h"
#include "support/Layouts.h"
#include "support/PeakAllocation.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // without valgrind the count is skipped; the peak is still measured
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::PathMatcher;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// One FolderStruct around `body`, below a media root.
std::string Layout(const std::string& body) {
  return "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
         "<CacheDirectoryType Type=\"MEDIA_ROOT\"/>" + body +
         "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>";
}

// An input: the layout, and a path in it that the reader forms and the
// matcher reads back.
struct Input {
  std::string document;
  std::string path;
  std::string matched;    // the path the matcher reads, when not `path`
  std::size_t paths = 1;  // of the version file, for the worked version
};

// The dimensions, each growing one thing of an otherwise fixed layout.
bool MakeInput(const std::string& dimension, std::size_t n, Input& input) {
  const std::string versionFile = "<File Name=\"version\"><CacheFileType Type=\"VERSION_FILE\"/></File>";
  if (dimension == "siblings") {
    // n directories side by side, each with a version file.
    input.document = Layout(Repeat("<Directory Key=\"VERSION\" formatString=\"v%s\">" + versionFile +
                                   "</Directory>", n));
    input.path = "/r/v11/version";
    input.paths = n;
    return true;
  }
  if (dimension == "depth") {
    // n directories one inside the other, the version file at the bottom.
    input.document = Layout(Repeat("<Directory Key=\"VERSION\" formatString=\"v%s\">", n) + versionFile +
                            Repeat("</Directory>", n));
    input.path = "/r" + Repeat("/v11", n) + "/version";
    return true;
  }
  if (dimension == "literal") {
    // A name of two values around n letters.
    const std::string literal(n, 'L');
    input.document = Layout("<Directory Key=\"OSNAME|VERSION\" formatString=\"%s" + literal + "%s\">" +
                            versionFile + "</Directory>");
    input.path = "/r/linux-x8664" + literal + "11/version";
    // Reading that name back costs its length times the pattern's, as promised
    // (test_path_matcher counts those steps): here the matcher compiles the
    // layout and reads the placeholder the reader writes when it cannot form it.
    input.matched = "/r/*/version";
    return true;
  }
  if (dimension == "alternatives") {
    // Two OS filters of n alternatives each, one inside the other, over a
    // few files: what each file admits is read from both.
    std::string names;
    for (std::size_t i = 0; i < n; ++i) names += (i ? "|os" : "os") + std::to_string(i);
    names += "|linux-x8664";
    input.document = Layout("<Directory Name=\"a\" Variable=\"OSNAME\" checkValue=\"" + names + "\">"
                            "<Directory Name=\"b\" Variable=\"OSNAME\" checkValue=\"" + names + "\">" +
                            versionFile + Repeat("<File Name=\"other\"/>", 50) + "</Directory></Directory>");
    input.path = "/r/a/b/version";
    return true;
  }
  if (dimension == "folderstructs") {
    // n FolderStructs for service packs from 100 on, one range each, and the
    // last one for the others, the worked version's among them.
    std::string text = "<UpdatePatches_CacheHierarchy>";
    for (std::size_t i = 0; i < n; ++i) {
      const std::string major = std::to_string(100 + i);
      const std::string range = i + 1 == n ? "" : "<ValidFrom Major=\"" + major + "\"/><ValidTo Major=\"" +
                                                      major + "\" Minor=\"26\"/>";
      text += "<FolderStruct>" + range + "<Directory Key=\"MEDIAROOT\"><Directory Key=\"SPMAJOR\" "
              "formatString=\"SP%s\">" + versionFile + "</Directory></Directory></FolderStruct>";
    }
    input.document = text + "</UpdatePatches_CacheHierarchy>";
    input.path = "/r/SP16/version";
    return true;
  }
  return false;
}

[[noreturn]] void Wrong(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s reader|matcher|lint siblings|depth|literal|alternatives|folderstructs SIZE\n",
                 argv[0]);
    return 2;
  }
  const std::string component = argv[1];
  const std::string dimension = argv[2];
  const std::size_t size = std::strtoul(argv[3], nullptr, 10);
  Input input;
  if (!MakeInput(dimension, size, input)) Wrong("no dimension " + dimension);
  const OxInstallCommonUtils::KeyMap keys = {{"MEDIAROOT", "/r"}};
  const FullVersion version = test_support::WorkedVersion();
  const auto hierarchy = test_support::DecodeHierarchy(input.document);
  if (!hierarchy) Wrong("the generated document does not decode");

  std::size_t start = 0;
  auto begin = [&start] {
    start = test_support::HeldBytes();
    test_support::StartPeakMeasure();
    CALLGRIND_TOGGLE_COLLECT;
  };
  auto end = [&start] {
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("peak %zu\n", test_support::PeakSince(start));
  };
  if (component == "reader") {
    // The queries, over a reader made before.
    EvDebug log;
    IFolderStruct* reader = nullptr;
    if (CreateFolderStructReader(reader, &log, hierarchy.get(), keys, version, "/") != 0) Wrong("no reader");
    begin();
    const std::vector<std::string> paths =
        reader->GetFileLocations(UpdatePatches::VERSION_FILE, "linux-x8664", version, false);
    const std::string first = reader->GetFileLocation(UpdatePatches::VERSION_FILE, "linux-x8664", version, false);
    end();
    DestroyFolderStructReader(reader);
    if (paths.size() != input.paths || first != input.path) {
      Wrong(std::to_string(paths.size()) + " paths, the first " + first + "; want " +
            std::to_string(input.paths) + ", the first " + input.path);
    }
  } else if (component == "matcher") {
    // Compiling the layout and reading the path back.
    begin();
    std::size_t matches = 0;
    {
      const PathMatcher matcher(*hierarchy, keys, "/");
      matches = matcher.Match(input.matched.empty() ? input.path : input.matched).size();
    }
    end();
    if (matches != input.paths) Wrong(std::to_string(matches) + " matches; want " + std::to_string(input.paths));
  } else if (component == "lint") {
    // Every rule over the document text, its decoding included.
    begin();
    const std::vector<cachepath::Finding> findings = cachepath::LintLayout(input.document);
    end();
    for (const cachepath::Finding& finding : findings) {
      if (finding.severity == cachepath::Severity::Error) Wrong("lint: " + finding.message);
    }
  } else {
    Wrong("no component " + component);
  }
  return 0;
}
