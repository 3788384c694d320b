// cachepath: where, in a software-update cache, lies the file or folder of a
// role. main adds the groups of subcommands and turns every way a run can end
// into an exit code: 0 done, 1 failed, 2 used wrongly.

#include "Commands.h"
#include "Exit.h"
#include "Log.h"
#include "TextOutput.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// The deepest subcommand the command line selected, or `app` itself.
const CLI::App& Selected(const CLI::App& app) {
  const CLI::App* current = &app;
  while (!current->get_subcommands().empty()) current = current->get_subcommands().front();
  return *current;
}

// "" for the program itself, " of version" for a nested command, for messages.
std::string OfCommand(const CLI::App& command) {
  std::string path;
  for (const CLI::App* c = &command; c->get_parent(); c = c->get_parent()) {
    path = path.empty() ? c->get_name() : c->get_name() + " " + path;
  }
  return path.empty() ? "" : " of " + path;
}

// When the selected command needs a subcommand and got none, says which word on
// the command line was taken for one (CLI11 only says that one is required).
bool ReportMissingSubcommand(const CLI::App& app) {
  const CLI::App& command = Selected(app);
  if (command.get_require_subcommand_min() == 0 || !command.get_subcommands().empty()) return false;
  std::string valid;
  for (const CLI::App* sub : command.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); })) {
    valid += valid.empty() ? "" : ", ";
    valid += sub->get_name();
  }
  const std::string of = OfCommand(command);
  const std::vector<std::string> extra = command.remaining();
  std::string message;
  for (const std::string& word : extra) {
    if (!word.empty() && word.front() != '-') {
      message = "'" + word + "' is not a subcommand" + of;
      break;
    }
  }
  if (message.empty()) {
    message = (extra.empty() ? "" : "unknown option '" + extra.front() + "'; ") + "a subcommand" + of +
              " is required";
  }
  std::cerr << "cachepath: " << Printable(message) << "; valid subcommands: " << valid << '\n'
            << "Run with --help for more information.\n";
  return true;
}

int Run(int argc, char** argv) {
  CLI::App app{"cachepath: where, in a software-update cache, lies the file or folder of a role",
               "cachepath"};
  app.set_version_flag("--version", std::string("cachepath ") + CACHEPATH_VERSION);
  app.require_subcommand(1);
  AddLayoutCommands(app);
  AddLintCommands(app);
  AddVersionCommands(app);
  AddLocateCommands(app);
  AddVerifyCommands(app);
  AddWhichCommand(app);
  AddInventoryCommand(app);
  AddFileCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if ((dynamic_cast<const CLI::RequiredError*>(&e) || dynamic_cast<const CLI::ExtrasError*>(&e)) &&
        ReportMissingSubcommand(app)) {
      return kUsage;
    }
    return app.exit(e) == 0 ? kSuccess : kUsage;
  } catch (const Exit& e) {
    if (!e.message.empty()) std::cerr << "cachepath: " << Printable(e.message) << '\n';
    return e.code;
  }
  return kSuccess;
}

}  // namespace
}  // namespace cachepath

int main(int argc, char** argv) {
  // Whatever escapes a command (an allocation failure, a library exception) is
  // reported, never left to abort the process.
  try {
    int code = cachepath::Run(argc, argv);
    // An answer that could not be written (a full disk, a closed pipe) is no
    // success, nor is a log cut short.
    if (!std::cout.flush()) {
      std::cerr << "cachepath: cannot write the output: " << std::strerror(errno) << '\n';
      if (code == cachepath::kSuccess) code = cachepath::kFailure;
    }
    const std::string unwrittenLog = cachepath::UnwrittenLog();
    if (!unwrittenLog.empty()) {
      std::cerr << "cachepath: " << unwrittenLog << '\n';
      if (code == cachepath::kSuccess) code = cachepath::kFailure;
    }
    return code;
  } catch (const std::exception& e) {
    std::cerr << "cachepath: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "cachepath: failed with an unknown exception\n";
  }
  return cachepath::kFailure;
}
