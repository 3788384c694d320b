// cachepath find, cachepath read: the directory search and the XML file reader.

#include "Commands.h"
#include "Exit.h"
#include "Inputs.h"
#include "JsonOutput.h"
#include "Log.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// depth 1 searches the entries of dir itself; each further level goes one directory deeper.
struct FindOptions {
  std::string dir;
  std::string name;
  int depth = 1;
  bool json = false;
};

// Prints the matching paths first and only then reports the directories the search could not
// enter, so output comes before any failure.
void Find(const FindOptions& options) {
  RequireReadableDirectory(options.dir);
  EvDebug log(nullptr, 0);
  std::vector<std::string> paths;
  std::vector<OxInstallCommonUtils::UnreadableDirectory> unreadable;
  OxInstallCommonUtils::SearchDirectoryForFile(log, paths, options.name, options.dir,
                                               options.depth, unreadable);
  if (options.json) {
    JsonWriter json(std::cout);
    json.Object([&] {
      json.Field("dir", options.dir)
          .Field("name", options.name)
          .Field("depth", options.depth)
          .Field("paths", paths);
    });
    json.Finish();
  } else {
    for (const std::string& path : paths) std::cout << Printable(path) << '\n';
  }
  // What the search could not look into: a directory whose path is too long to
  // be opened holds nothing a path can name; any other is an unreadable path.
  std::size_t unread = 0;
  for (const auto& directory : unreadable) {
    // These warnings never count towards unread, so they never change the exit status.
    if (directory.error == ENAMETOOLONG) {
      std::cerr << "cachepath: warning: not searched: " << directory.path << ": "
                << std::strerror(directory.error)
                << "; nothing below a path this long can be opened\n";
      continue;
    }
    ++unread;
    std::cerr << "cachepath: cannot search " << directory.path << ": "
              << std::strerror(directory.error) << '\n';
  }
  const std::string where = "at depth " + std::to_string(options.depth) + " in " + options.dir;
  // Unreadable directories outrank everything else: the result is kUsage even when paths were
  // found, because the list may be incomplete. For example, unread 2 ends the message with "2
  // directories on the way cannot be read".
  if (unread > 0) {
    const std::string what = paths.empty() ? "no entry named '" + options.name + "' found " + where
                                           : "the search " + where + " is incomplete";
    Fail(kUsage, what + ": " + std::to_string(unread) +
                     (unread == 1 ? " directory on the way cannot be read"
                                  : " directories on the way cannot be read"));
  }
  // Only a search that entered every directory and found nothing ends with kFailure.
  if (paths.empty()) Fail(kFailure, "no entry named '" + options.name + "' " + where);
}

// Decodes the file, re-encodes the message as XML and prints its class name on one line, then the
// text.
void Read(const std::string& path) {
  Log log;
  const std::unique_ptr<RkMessageBase> message = ReadMessageFile(path, log);

  // The serialization support is initialised before any encoder is used.
  if (XMLSerializationSupport::initialize() != 0) Fail(kFailure, "the XML encoder is not ready");
  std::string text;
  if (XMLEncoder().serialize(message.get(), text, false) != 0) {
    Fail(kFailure, path + ": the decoded " + message->className() + " cannot be encoded");
  }
  std::cout << message->className() << '\n' << text;
  // Adds a final newline only when the text lacks one. Empty text leaves just the class name line.
  if (!text.empty() && text.back() != '\n') std::cout << '\n';
}

}  // namespace

void AddFileCommands(CLI::App& app) {
  auto* find = app.add_subcommand(
      "find", "Print the paths of the entries named NAME that lie DEPTH - 1 levels below DIR");
  // Held in a shared_ptr that the callback copies, so the storage CLI11 writes into outlives
  // AddFileCommands.
  auto findOptions = std::make_shared<FindOptions>();
  find->add_option("DIR", findOptions->dir, "Directory to search")->required();
  find->add_option("NAME", findOptions->name, "Entry name, letter case significant")->required();
  find->add_option("--depth", findOptions->depth,
                   "1 or less: the entries of DIR; 2: those of its subdirectories; ...")
      ->capture_default_str();
  find->add_flag("--json", findOptions->json, "Print a JSON object instead of lines");
  find->callback([findOptions] { Find(*findOptions); });

  auto* read = app.add_subcommand(
      "read", "Decode an XML message file (any byte-order mark) and print its class and text");
  auto file = std::make_shared<std::string>();
  read->add_option("FILE", *file, "XML message file")->required();
  read->callback([file] { Read(*file); });
}

}  // namespace cachepath
