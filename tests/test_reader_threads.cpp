// Several threads querying one reader get the answers one thread gets. Meant
// to run under ThreadSanitizer as well.

#include "test_reader_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace reader_test;

// Every query kind over every role and a few OS names, as one list of answers.
std::vector<std::string> AskEverything(const IFolderStruct& reader) {
  // Answers are appended in a fixed nesting order (OS name, then relative flag, then folder roles,
  // then file roles), so two runs over the same reader can be compared element by element.
  std::vector<std::string> answers;
  for (const char* os : {"linux-x8664", "WinX64", "Windows", "sol-sparc", ""}) {
    for (bool relative : {false, true}) {
      // Every integer from MEDIA_ROOT to LOOSEUPDATES_ROOT inclusive is cast to DirectoryType and
      // asked, so the loop covers each role between the two enumerators.
      for (int role = UpdatePatches::MEDIA_ROOT; role <= UpdatePatches::LOOSEUPDATES_ROOT; ++role) {
        answers.push_back(reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(role),
                                                   os, WorkedVersion(), relative));
      }
      for (int role = UpdatePatches::VERSION_FILE;
           role <= UpdatePatches::FEATURE_RELEASES_INFO_FILE; ++role) {
        const auto type = static_cast<UpdatePatches::FileType>(role);
        answers.push_back(reader.GetFileLocation(type, os, WorkedVersion(), relative));
        // The plural query uses ZeroVersion while the single queries use WorkedVersion, so both
        // version shapes are exercised in one pass.
        for (const std::string& path : reader.GetFileLocations(type, os, ZeroVersion(), relative)) {
          answers.push_back(path);
        }
      }
      answers.push_back(reader.GetFileLocation(std::string("BinaryInfo.xml"), os, WorkedVersion(),
                                               relative));
    }
  }
  return answers;
}

TEST(ReaderThreads, SameAnswersFromSeveralThreads) {
  for (int level : {0, 20}) {
    for (const BuiltIn& layout : BuiltIns()) {
      SCOPED_TRACE(std::string(layout.name) + " at level " + std::to_string(level));
      RecordingLog log(level);
      ReaderOver over(layout.text, log.get(),
                      {{"MEDIAROOT", "/var/cache"}, {"VERSION", "10"}, {"SPMAJOR", "3"}});
      // Clearing after construction leaves only the lines that one AskEverything pass writes,
      // which linesPerRound then measures.
      log.clear();
      const std::vector<std::string> expected = AskEverything(*over.reader);
      const std::size_t linesPerRound = log.lines().size();
      ASSERT_GT(expected.size(), 100u);

      constexpr int kThreads = 4;
      std::vector<std::vector<std::string>> answers(kThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own answers[t] slot, so threads share only the reader; after
        // three rounds the slot holds the last round's answers.
        threads.emplace_back([&, t] {
          for (int round = 0; round < 3; ++round) answers[t] = AskEverything(*over.reader);
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (int t = 0; t < kThreads; ++t) EXPECT_EQ(answers[t], expected) << "thread " << t;
      // One baseline pass plus 3 rounds in each of 4 threads is 13 passes, so with 50 lines per
      // pass 650 lines are expected; a pass that logs nothing gives zero on both sides.
      EXPECT_EQ(log.lines().size(), linesPerRound * (1 + 3 * kThreads));
    }
  }
}

}  // namespace
