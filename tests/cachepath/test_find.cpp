// cachepath find where the search cannot look everywhere: a directory on the
// way without read permission (the tool runs as nobody: permissions do not
// keep root out) makes the answer incomplete, exit 2; one whose path passes
// PATH_MAX holds nothing a path can name, and is only warned about.

#include "Tool.h"

#include "support/DeepChain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;

class FindTool : public ToolTest {};

TEST_F(FindTool, AnUnreadableDirectoryOnTheWayIsAnError) {
  const fs::path tree = scratch() / "tree";
  fs::create_directories(tree / "open");
  fs::create_directories(tree / "locked");
  std::ofstream(tree / "open" / "a.xml") << "a";
  std::ofstream(tree / "locked" / "a.xml") << "a";
  test_support::GiveToUnprivileged(scratch());
  ASSERT_EQ(chmod((tree / "locked").c_str(), 0), 0);
  const std::string locked =
      "cachepath: cannot search " + (tree / "locked").string() + "/: Permission denied\n";

  const ProgramResult found = RunUnprivileged({"find", tree.string(), "a.xml", "--depth", "2"});
  const ProgramResult none = RunUnprivileged({"find", tree.string(), "b.xml", "--depth", "2"});
  const ProgramResult json = RunUnprivileged({"find", tree.string(), "a.xml", "--depth", "2", "--json"});
  chmod((tree / "locked").c_str(), 0755);

  EXPECT_EQ(found.exitCode, 2);
  EXPECT_EQ(found.out, (tree / "open" / "a.xml").string() + "\n");
  EXPECT_EQ(found.err, locked + "cachepath: the search at depth 2 in " + tree.string() +
                           " is incomplete: 1 directory on the way cannot be read\n");
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, locked + "cachepath: no entry named 'b.xml' found at depth 2 in " + tree.string() +
                          ": 1 directory on the way cannot be read\n");
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(Json::parse(json.out).at("paths"), Json::array({(tree / "open" / "a.xml").string()}));
}

TEST_F(FindTool, ADirectoryPastPathMaxIsWarnedAbout) {
  const fs::path tree = scratch() / "tree";
  fs::create_directories(tree);
  // 17 names of 250 letters: the path passes PATH_MAX on the way down.
  const std::string name(250, 'd');
  const test_support::DeepChain chain(tree, 17, name, "a.xml");
  std::string tooLong = tree.string() + "/";
  while (tooLong.size() < 4096) tooLong += name + "/";

  const ProgramResult result = Run({"find", tree.string(), "a.xml", "--depth", "18"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "cachepath: warning: not searched: " + tooLong +
                            ": File name too long; nothing below a path this long can be opened\n"
                            "cachepath: no entry named 'a.xml' at depth 18 in " + tree.string() + "\n");
}

}  // namespace
}  // namespace cachepath_test
