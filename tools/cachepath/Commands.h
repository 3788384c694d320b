#ifndef CACHEPATH_COMMANDS_H
#define CACHEPATH_COMMANDS_H

// Shared pieces of the cachepath tool. Each group of subcommands lives in its
// own source file and registers itself with CACHEPATH_REGISTER.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cachepath {

/// Exit codes: 0 success, 1 nothing found or a runtime failure, 2 a usage error
/// (unknown layout, role or version text; missing or unreadable path).
enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

/// Thrown to end the program with `code`; main prints `message` to stderr.
struct Exit {
  int code;
  std::string message;
};
[[noreturn]] inline void Fail(int code, std::string message) { throw Exit{code, std::move(message)}; }

/// Adds one group of subcommands to the application.
using AddCommands = void (*)(CLI::App& app);
/// Registers a group; groups are added in ascending `order`.
bool Register(int order, AddCommands add);
#define CACHEPATH_REGISTER(order, function) \
  static const bool cachepath_registered_##function = ::cachepath::Register(order, function)

/// A built-in layout with its short name.
struct Layout {
  const char* name;
  const char* description;
  const char* text;
};
const std::vector<Layout>& Layouts();
/// The layout named `name` (letter case ignored); fails with kUsage and the list
/// of valid names otherwise.
const Layout& FindLayout(std::string_view name);
/// "local, local-sbs, ..." for messages.
std::string LayoutNames();

/// Decodes a layout text; fails with kFailure when it does not decode into a
/// cache hierarchy.
std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text,
                                                              const std::string& origin);

}  // namespace cachepath

#endif  // CACHEPATH_COMMANDS_H
