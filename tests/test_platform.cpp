// The debug log, error reporting, positional formatting and the directory walker.

#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/LmUtils.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Line = std::tuple<std::string, int, std::string>;

// The process id in the name keeps concurrent test runs apart; the path is built in the parent, so
// a death-test child uses the same file.
std::string TempPath(const std::string& name) {
  return "/tmp/oxicu-platform-" + std::to_string(getpid()) + "-" + name;
}

// Each message reaches the sink as the function name, the level and the fully expanded text, but
// only when its level is at or below the log's level.
TEST(EvDebugLog, WritesByLevelAndHandsTheExpandedTextToTheSink) {
  // There is no file instance, so the sink is the only place messages go, and the level starts at
  // 16.
  EvDebug log(nullptr, 16);
  std::vector<Line> lines;
  log.setSink([&](const char* function, int level, const std::string& text) {
    lines.emplace_back(function, level, text);
  });
  log.DebugLvl("Listing", 16, "Directory found: %s", "/data/x/");
  // Level 20 is above the current level of 16, so this message is dropped and does not appear in
  // the expected lines.
  log.DebugLvl("Walking", 20, "Walking through folder [%s%c%s]", "/data", '/', "x");
  // Debug has no level argument; it reaches the sink as level -1 and is kept at level 16.
  log.Debug("Reading", "Failed to read file [%s] (%d)", "a.xml", -1);
  log.setDebugLevel(20);
  EXPECT_EQ(log.GetDebugLevel(), 20);
  // The 2000 characters arrive whole, so the expansion is not cut to a fixed buffer size.
  log.DebugLvl("Walking", 20, "%s", std::string(2000, 'x').c_str());  // longer than any buffer
  log.setSink(nullptr);
  // With the sink cleared, this call must neither fail nor add a fourth entry.
  log.Debug("Reading", "nobody listens");

  const std::vector<Line> expected = {
      {"Listing", 16, "Directory found: /data/x/"},
      {"Reading", -1, "Failed to read file [a.xml] (-1)"},
      {"Walking", 20, std::string(2000, 'x')},
  };
  EXPECT_EQ(lines, expected);
}

TEST(EvDebugLog, FileLinesCarryTimeProcessThreadAndFunction) {
  const std::string path = TempPath("log");
  // Leftovers from an earlier run would add lines and break the count of two.
  std::remove(path.c_str());
  {
    // The inner scope closes the file before it is read back, so every line is on disk.
    EvDebugFileInstance file(path);
    ASSERT_TRUE(file.IsOpen());
    EvDebug log(&file, 20);
    log.DebugLvl("GetItemByType", 20, "Getting item");
    // Level 21 is above 20 and is filtered out, which leaves exactly two lines.
    log.DebugLvl("GetItemByType", 21, "too detailed");
    log.Debug("CreateFolderStructReader", "Failed to create folder struct reader. Error: %s", "why");
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 2u);
  // The groups are the process id, the thread id, the function name (a single word) and the
  // message text, after a millisecond timestamp.
  const std::regex shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+):(\d+)\] (\w+): (.*)$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, shape)) << lines[0];
  EXPECT_EQ(m[1], std::to_string(getpid()));
  EXPECT_EQ(m[3], "GetItemByType");
  EXPECT_EQ(m[4], "Getting item");
  ASSERT_TRUE(std::regex_match(lines[1], m, shape)) << lines[1];
  EXPECT_EQ(m[4], "Failed to create folder struct reader. Error: why");
}

// A log file is a regular file: a FIFO (whose open would wait for a reader)
// or a device is refused at once and takes no messages.
TEST(EvDebugLog, OnlyARegularFileIsOpenedAndTheOpenNeverWaits) {
  const std::string fifo = TempPath("fifo");
  std::remove(fifo.c_str());
  // The FIFO has no reader, so an open that waited for one would block forever.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    // In a child that an alarm ends after 10 s, so that an open that waits
    // fails the test instead of hanging it.
    EXPECT_EXIT(
        {
          alarm(10);
          EvDebugFileInstance file(path);
          std::exit(file.IsOpen() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child has already shown that the open returns, so repeating it here cannot hang; a
    // refused file must still accept Debug calls without effect.
    EvDebugFileInstance file(path);
    EXPECT_FALSE(file.IsOpen());
    EvDebug log(&file, 20);
    log.Debug("Reading", "goes nowhere");
  }
  std::remove(fifo.c_str());
}

// A message that cannot be written in full (here past a file-size limit, as
// on a full disk) is remembered with its reason, for the caller to report.
TEST(EvDebugLog, AMessageThatCannotBeWrittenIsRemembered) {
  const std::string path = TempPath("limited");
  std::remove(path.c_str());
  // The work runs in a child because the signal disposition and the file-size limit would
  // otherwise stay in force for the rest of the test process.
  EXPECT_EXIT(
      {
        EvDebugFileInstance file(path);
        EvDebug log(&file, 20);
        log.Debug("Reading", "fits");
        const bool wroteFirst = file.WriteError() == 0;
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 100; ++i) log.Debug("Reading", "%s", std::string(100, 'x').c_str());
        std::exit(wroteFirst && file.WriteError() == EFBIG ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
}

TEST(EvDebugLog, ThreadsSharingOneLogNeverInterleave) {
  const std::string path = TempPath("threads");
  std::remove(path.c_str());
  // Four threads times 500 messages gives 2000 expected lines, both in the sink and in the file.
  constexpr int kThreads = 4;
  constexpr int kMessages = 500;
  std::vector<std::string> seen;
  {
    EvDebugFileInstance file(path);
    EvDebug log(&file, 20);
    // The vector has no lock of its own, so the count of 2000 holds only if the log makes one sink
    // call at a time.
    log.setSink([&](const char*, int, const std::string& text) { seen.push_back(text); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kMessages; ++i) log.DebugLvl("Worker", 20, "thread %d message %d %s", t, i, "payload-payload-payload");
      });
    }
    for (auto& thread : threads) thread.join();
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
  std::ifstream in(path);
  int count = 0;
  // Thread numbers run from 0 to 3, so one digit is enough; a line split or merged with another
  // would fail this whole-line match.
  const std::regex whole(R"(.*\] Worker: thread \d message \d+ payload-payload-payload$)");
  for (std::string line; std::getline(in, line); ++count) {
    ASSERT_TRUE(std::regex_match(line, whole)) << line;
  }
  std::remove(path.c_str());
  // The count is checked after the loop, so a file with too few lines also fails.
  EXPECT_EQ(count, kThreads * kMessages);
}

TEST(ErrorReporting, DescribesTheFailure) {
  // A default-built error and Success both report no error, and Success has no details attached.
  EXPECT_FALSE(CLmError().IsError());
  EXPECT_FALSE(CLmError::Success().IsError());
  EXPECT_EQ(CLmError::Success().Details(), nullptr);
  // The location holds a module, a function signature and a line number; the line number (20) can
  // be read back through Details.
  const CLmError error = FXErrorUtil::ErrorHResult(
      {"OxInstallFileSearcher", "CLmError OxInstallCommonUtils::populateData(const char*, const char*, bool, void*)", 20},
      -1, "Invalid input param detected.");
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(error.Code(), -1);
  ASSERT_NE(error.Details(), nullptr);
  EXPECT_EQ(error.Details()->location.line, 20);
  EXPECT_EQ(error.Message(), "Invalid input param detected.");
}

// Placeholders are numbered from 1; for example "{2}.{1}" with arguments 1 and 16 gives "16.1".
// Numbers, strings and chars are all written as text.
TEST(PositionalFormat, SubstitutesNumberedArguments) {
  EXPECT_EQ(CLmString::Format("{1}{2}{3}", "SP", 16, 'a'), "SP16a");
  EXPECT_EQ(CLmString::Format("{1}_{2}", std::string("SP16a"), -1234), "SP16a_-1234");
  EXPECT_EQ(CLmString::Format("SP{1}_{2}_R{3}", 0, 0, 0), "SP0_0_R0");
  EXPECT_EQ(CLmString::Format("{2}.{1}", 1, 16), "16.1");
  // Anything that is not a placeholder of an argument stays as it is.
  EXPECT_EQ(CLmString::Format("{0}{3}{x}{1", 7), "{0}{3}{x}{1");
  EXPECT_EQ(CLmString::Format("plain"), "plain");
}

// Context handed to Collect through the walk's void pointer: it records each reported name with
// its directory flag.
struct WalkEntries {
  std::vector<std::pair<std::string, bool>> entries;
  // The default of -1 never stops the walk, because the entry count is at least 1 once an entry
  // has been added.
  int stopAfter = -1;
};

// The first argument is unused. The function returns an error once the number of recorded entries
// equals stopAfter, and Success otherwise.
CLmError Collect(const char*, const char* name, bool isDirectory, void* context) {
  auto* walk = static_cast<WalkEntries*>(context);
  walk->entries.emplace_back(name, isDirectory);
  if (static_cast<int>(walk->entries.size()) == walk->stopAfter) {
    return FXErrorUtil::ErrorHResult({"test", "Collect", 1}, -1, "stop");
  }
  return CLmError::Success();
}

TEST(DirectoryWalk, ReportsEachEntryOnceAndStopsAtACallbackError) {
  const std::string dir = TempPath("walk");
  // The tree holds a directory, a plain file and a symlink to the directory.
  ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir + "/sub && touch " + dir + "/file && ln -s sub " +
                    dir + "/link").c_str()), 0);
  WalkEntries walk;
  // The walk must not report "." or "..", and must report the symlink as a non-directory; the sort
  // removes any dependence on readdir order.
  EXPECT_FALSE(CLmDirectory::Walk(dir, &walk, 0, true, Collect).IsError());
  std::sort(walk.entries.begin(), walk.entries.end());
  const std::vector<std::pair<std::string, bool>> expected = {{"file", false}, {"link", false}, {"sub", true}};
  EXPECT_EQ(walk.entries, expected);

  WalkEntries stopped;
  stopped.stopAfter = 1;
  // The callback's error ends the walk at once and is returned unchanged, so its message is "stop"
  // and only one entry is recorded.
  const CLmError error = CLmDirectory::Walk(dir, &stopped, 0, true, Collect);
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(error.Message(), "stop");
  EXPECT_EQ(stopped.entries.size(), 1u);

  WalkEntries missing;
  // A missing directory produces an error carrying the system's text for ENOENT, and the callback
  // is never called.
  const CLmError notThere = CLmDirectory::Walk(dir + "/none", &missing, 0, true, Collect);
  EXPECT_TRUE(notThere.IsError());
  EXPECT_NE(notThere.Message().find("No such file or directory"), std::string::npos);
  EXPECT_TRUE(missing.entries.empty());
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
