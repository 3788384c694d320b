// Queries run while the program and its threads end: from a thread_local
// object's destructor at its thread's exit (on a worker and on the main thread)
// and from a static object's destructor after main has returned. A reader query
// and a path matcher, built and used there, keep nothing per thread or per
// process, so each must answer as any other; main builds a matcher first, so
// that anything one kept in static storage is destroyed before the static
// object is. The exit status is the verdict: 0 when every answer was right; 1
// (with a message) when one was wrong; a sanitizer's abort when a query touched
// freed memory. The static destructor runs after main, hence a program of its own.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include "support/Layouts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using OxInstallCommonUtils::IFolderStruct;
using test_support::WorkedVersion;

void Fail(const char* where, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", where, what.c_str());
  std::fflush(stderr);
  std::_Exit(1);  // no further destructors: the verdict stands as written
}

// A reader over the side-by-side local layout and queries with known answers.
class Locator {
 public:
  Locator() {
    hierarchy_ = test_support::DecodeHierarchy(test_support::BuiltInText("local-sbs"));
    if (!hierarchy_) Fail("setup", "the built-in layout does not decode");
    // The version keys let relative paths of GetFileLocations lose their prefix.
    const OxInstallCommonUtils::KeyMap keys = {{"MEDIAROOT", "/var/cache"}, {"VERSION", "11"},
                                               {"SPMAJOR", "16"},           {"TRANSACTIONID", "1234"},
                                               {"REVISIONID", "5"}};
    if (CreateFolderStructReader(reader_, &log_, hierarchy_.get(), keys, WorkedVersion(), "/") != 0) {
      Fail("setup", "no reader");
    }
  }
  ~Locator() { DestroyFolderStructReader(reader_); }
  Locator(const Locator&) = delete;
  Locator& operator=(const Locator&) = delete;

  // One query of each kind; ends the program when an answer is wrong.
  void Check(const char* where) const {
    Expect(where, reader_->GetFileLocation(UpdatePatches::VERSION_FILE, "linux-x8664",
                                           WorkedVersion(), false),
           "/var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/version");
    Expect(where, reader_->GetFileLocation(std::string("BinaryInfo.xml"), "WinX64",
                                           WorkedVersion(), true),
           "OxMedia/11.0.0/SP16_1234_R5/Windows/BinaryInfo.xml");
    const std::vector<std::string> all = reader_->GetFileLocations(
        UpdatePatches::BINARY_INFO_FILE, "linux-x8664", WorkedVersion(), true);
    const std::vector<std::string> want = {"pkg.xml", "linux-x8664/BinaryInfo.xml"};
    if (all != want) {
      std::string got;
      for (const std::string& path : all) got += " [" + path + "]";
      Fail(where, "GetFileLocations gave" + got);
    }
    // The way back, through a matcher built here and now.
    const OxInstallCommonUtils::PathMatcher matcher(*hierarchy_, {{"MEDIAROOT", "/var/cache"}}, "/");
    const std::vector<OxInstallCommonUtils::PathMatch> matches =
        matcher.Match("/var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/version");
    const OxInstallCommonUtils::KeyMap keys = {
        {"REVISIONID", "5"}, {"SPMAJOR", "16"}, {"SPMINOR", ""}, {"TRANSACTIONID", "1234"}, {"VERSION", "11"}};
    if (matches.size() != 1 || matches[0].element->fileRoles != std::vector{UpdatePatches::VERSION_FILE} ||
        matches[0].keys != keys) {
      std::string got;
      for (const auto& match : matches) {
        got += " [" + match.element->position;
        for (const auto& [key, value] : match.keys) got += " " + key + "=" + value;
        got += "]";
      }
      Fail(where, "the path matcher gave" + got + ", not the version file");
    }
    // A placeholder where a name is formed from a query key.
    if (matcher.Match("/var/cache/OxMedia/*/SP16a_1234_R5/Unix/version").size() != 1) {
      Fail(where, "the path matcher did not read a placeholder back");
    }
  }

 private:
  static void Expect(const char* where, const std::string& got, const char* want) {
    if (got != want) Fail(where, "got [" + got + "], want [" + want + "]");
  }

  EvDebug log_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
  IFolderStruct* reader_ = nullptr;
};

// Constructed before main, destroyed after it: after every thread_local of the
// main thread, including anything a query might have kept there.
struct AtProgramExit {
  Locator locator;
  ~AtProgramExit() { locator.Check("static destructor"); }
};
AtProgramExit atProgramExit;

std::atomic<int> threadExitQueries{0};

// Constructed on a thread before its first query, so destroyed after anything
// that query might have kept on the thread.
struct AtThreadExit {
  const Locator* locator = nullptr;
  ~AtThreadExit() {
    if (locator == nullptr) return;
    locator->Check("thread_local destructor");
    ++threadExitQueries;
  }
};
thread_local AtThreadExit atThreadExit;

}  // namespace

int main() {
  atThreadExit.locator = &atProgramExit.locator;  // the main thread's, before any query
  atProgramExit.locator.Check("main");
  std::thread worker([] {
    atThreadExit.locator = &atProgramExit.locator;
    atProgramExit.locator.Check("worker thread");
  });
  worker.join();
  if (threadExitQueries != 1) Fail("main", "the worker's thread_local destructor ran no query");
  return 0;
}
