// A folder-structure reader made from the command line's layout, key, OS,
// version and log options.

#include "Session.h"

#include "Exit.h"
#include "Inputs.h"
#include "Layouts.h"
#include "VersionText.h"

#include <CLI/CLI.hpp>

namespace cachepath {
namespace {

// Starts from a default FullVersion, so with neither --version nor --revision every field keeps
// its default. A malformed --version stops the command with kUsage.
FullVersion QueryVersion(const ReaderOptions& options) {
  FullVersion version;
  if (!options.version.empty()) {
    std::string error;
    if (!ParseVersionText(options.version, version, error)) Fail(kUsage, error);
  }
  // This tests revisionGiven rather than a nonzero revision, so an explicit --revision 0 is still
  // set. It comes after the parsed text, so it overrides whatever revision the text produced.
  if (options.revisionGiven) version.Set(VF_REVISIONID, options.revision);
  return version;
}

}  // namespace

using OxInstallCommonUtils::KeyMap;

// A later --key with the same name replaces an earlier one. The value is everything after the
// first "=", so "A=b=c" gives A as "b=c" and "A=" gives an empty value. "=x" has no name and
// fails.
KeyMap ReaderKeys(const ReaderOptions& options) {
  KeyMap keys;
  for (const std::string& pair : options.keys) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) {
      Fail(kUsage, "--key takes NAME=VALUE, not '" + pair + "'");
    }
    keys[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  // This is applied after every --key pair, so --root replaces any MEDIAROOT given as a key.
  if (!options.root.empty()) keys["MEDIAROOT"] = options.root;
  return keys;
}

std::unique_ptr<UpdatePatches::CacheHierarchy> LoadHierarchy(const ReaderOptions& options, Log& log,
                                                             std::string& origin, std::string& name) {
  // With no --layout-file, the built-in layout named by --layout is used, or local-sbs when
  // --layout is unset. The message origin becomes "layout NAME".
  if (options.layoutFile.empty()) {
    const Layout& layout = FindLayout(options.layout.empty() ? "local-sbs" : options.layout);
    name = layout.name;
    origin = "layout " + name;
    return DecodeHierarchy(layout.text, origin);
  }
  // For a file, both the message origin and the JSON name are its path as typed.
  origin = name = options.layoutFile;
  return AsHierarchy(ReadMessageFile(options.layoutFile, log), origin);
}

CLI::Option* AddLayoutOptions(CLI::App& command, ReaderOptions& options) {
  // An empty value, as an unset shell variable gives, must not mean the default.
  auto* layout = command.add_option("--layout", options.layout,
                                    "Built-in layout (see 'cachepath layouts'); default local-sbs")
      ->each([](const std::string& value) {
        // CLI11 runs each() for every given value while parsing, so the empty name is refused
        // before any command callback runs.
        if (value.empty()) Fail(kUsage, "--layout: an empty name names no layout; valid layouts: " + LayoutNames());
      });
  // excludes() makes CLI11 reject a command line that has both --layout and --layout-file.
  command.add_option("--layout-file", options.layoutFile, "Read the layout from this XML file")
      ->excludes(layout)
      ->each([](const std::string& value) {
        if (value.empty()) Fail(kUsage, "--layout-file: an empty path names no file; give a layout document");
      });
  CLI::Option* root = command.add_option("--root", options.root, "The media root: the MEDIAROOT key");
  command.add_option("--key", options.keys,
                     "NAME=VALUE for the reader's key map (repeatable; --root wins for MEDIAROOT)");
  return root;
}

void AddLogOptions(CLI::App& command, ReaderOptions& options) {
  command.add_option("--log", options.logFile, "Append the library's debug log to this file");
  command.add_option("--log-level", options.logLevel,
                     "Level of the debug log (default 20 with --log, which traces every step)");
}

ReaderOptionSet AddReaderOptions(CLI::App& command, ReaderOptions& options) {
  ReaderOptionSet set;
  set.root = AddLayoutOptions(command, options);
  set.os = command.add_option("--os", options.os,
                     "OS name, such as linux-x8664 or WinX64 (default: empty, no platform family)");
  set.version = command.add_option("--version", options.version,
                     "Product version in a form 'cachepath version parse' reads, such as "
                     "V11B80SP16_1234:UP7_0 (default: none, keys come from --key)");
  // CLI11 calls each() once per value given, so the flag records that the option appeared at all.
  // The lambda keeps a reference to options, which must outlive parsing.
  command.add_option("--revision", options.revision, "Revision id of the service pack")
      ->each([&options](const std::string&) { options.revisionGiven = true; });
  command.add_flag("--relative", options.relative, "Paths relative to the root folder");
  command.add_option("--separator", options.separator, "Text between names (default /)");
  AddLogOptions(command, options);
  return set;
}

// Order matters. version_ and log_ are built first, then the layout is read through log_ and its
// folder structure chosen for the version. The callback then sees the session before the reader
// exists, and only after that is the reader made.
Session::Session(const ReaderOptions& options, const BeforeReader& beforeReader)
    : version_(QueryVersion(options)), log_(options.logFile, options.logLevel) {
  hierarchy_ = LoadHierarchy(options, log_, origin_, layout_);
  folderStructIndex_ = OxInstallCommonUtils::FindFolderStruct(*hierarchy_, _SPVersion(version_));
  if (beforeReader) beforeReader(*this);
  // Clears earlier failures so that, if the factory fails, lastFailure() reports the factory's own
  // reason rather than something logged while loading.
  log_.ForgetFailures();
  if (CreateFolderStructReader(reader_, &log_.get(), hierarchy_.get(), ReaderKeys(options), version_,
                               options.separator) != 0) {
    Fail(kFailure, "no reader over " + origin_ + ": " + log_.lastFailure());
  }
}

// The destructor body runs before any member is destroyed, so the reader is released while
// hierarchy_ and log_ still exist.
Session::~Session() { DestroyFolderStructReader(reader_); }

// A Session is fully built only once its reader is made, so this is only reached with the index
// FindFolderStruct chose in the constructor.
const UpdatePatches::FolderStruct& Session::folderStruct() const {
  // A reader exists only over a chosen folder structure, so the index is valid.
  return hierarchy_->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
      [static_cast<std::size_t>(folderStructIndex_)];
}

}  // namespace cachepath
