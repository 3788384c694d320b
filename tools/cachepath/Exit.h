#ifndef CACHEPATH_EXIT_H
#define CACHEPATH_EXIT_H

// How a cachepath command ends: its exit codes and the failure that carries one
// up to main.

#include <string>
#include <utility>

namespace cachepath {

/// 0 success (also --help and --version); 1 nothing found or a runtime failure;
/// 2 a usage error (unknown subcommand, option, layout, role or version text; a
/// missing or unreadable path).
enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

/// Thrown to end the program with `code`; main prints `message` to stderr.
struct Exit {
  int code;
  std::string message;
};
[[noreturn]] inline void Fail(int code, std::string message) { throw Exit{code, std::move(message)}; }

}  // namespace cachepath

#endif  // CACHEPATH_EXIT_H
