#ifndef OXICU_TESTS_CACHEPATH_TOOL_H
#define OXICU_TESTS_CACHEPATH_TOOL_H

// The cachepath tool as the tests run it: one scratch directory per test for the
// tool's output and whatever the test builds, and the JSON it prints, parsed.

#include "support/RunProgram.h"
#include "support/ScratchDirectory.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace cachepath_test {

using Json = nlohmann::ordered_json;

class ToolTest : public ::testing::Test {
 protected:
  ToolTest() { std::filesystem::create_directory(io()); }

  /// Runs cachepath with `args`.
  test_support::ProgramResult Run(const std::vector<std::string>& args) {
    return test_support::RunProgram(CACHEPATH_EXE, args, io());
  }
  /// Runs cachepath with `args` as the user nobody when the tests run as root
  /// (through setpriv), for tests about permissions, which do not keep root out.
  test_support::ProgramResult RunUnprivileged(const std::vector<std::string>& args) {
    std::vector<std::string> command = test_support::UnprivilegedPrefix();
    if (command.empty()) return Run(args);
    command.push_back(CACHEPATH_EXE);
    command.insert(command.end(), args.begin(), args.end());
    const std::string program = command.front();
    command.erase(command.begin());
    return test_support::RunProgram(program, command, io());
  }
  /// Runs cachepath with `args` and parses its stdout; a document that does not
  /// parse fails the test (and yields null).
  Json RunJson(const std::vector<std::string>& args, int expectedExit) {
    const test_support::ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, expectedExit) << "stderr: " << result.err;
    Json document = Json::parse(result.out, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << "not JSON: " << result.out;
    return document.is_discarded() ? Json() : document;
  }
  /// The test's own directory; the tool's output files lie in io() inside it.
  const std::filesystem::path& scratch() const { return scratch_.path(); }
  std::filesystem::path io() const { return scratch_.path() / "io"; }

 private:
  test_support::ScratchDirectory scratch_{"cachepath"};
};

}  // namespace cachepath_test

#endif  // OXICU_TESTS_CACHEPATH_TOOL_H
