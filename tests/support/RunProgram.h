#ifndef OXICU_TESTS_SUPPORT_RUNPROGRAM_H
#define OXICU_TESTS_SUPPORT_RUNPROGRAM_H

// Runs a program (the cachepath tool) with arguments and collects what it wrote
// to stdout and stderr and how it ended, for tests that check a command's output
// and exit code together.

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct ProgramResult {
  int exitCode;     ///< the exit status, or 128 + the signal that ended it
  std::string out;  ///< stdout
  std::string err;  ///< stderr
};

/// Runs `program` with `args` (no shell), its stdout and stderr going to files
/// under `scratch`; throws std::runtime_error when it cannot be started.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& scratch) {
  const std::string outPath = (scratch / "program.out").string();
  const std::string errPath = (scratch / "program.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("cannot run " + program + ": " + std::strerror(spawned));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, slurp(outPath), slurp(errPath)};
}

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_RUNPROGRAM_H
