// cachepath verify: whether every directory and file that a layout places for
// one OS name and version is on disk, and of the right kind.

#include "Commands.h"
#include "Elements.h"
#include "EntryKind.h"
#include "Exit.h"
#include "Inputs.h"
#include "JsonOutput.h"
#include "Placeholders.h"
#include "Roles.h"
#include "SafeDirectories.h"
#include "Session.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// "a file is there", for the kind found where another belongs.
std::string FoundText(const std::string& found) {
  // Every kind but "other" is put after "a ", so the KindName result "file" gives "a file is
  // there"; only the text output uses this, after the path.
  return found == "other" ? "neither a file nor a directory is there" : "a " + found + " is there";
}

// The states an expected entry can be in, in the order the summary lists them.
constexpr const char* kStatuses[] = {"present",       "created",    "missing",   "wrong-kind",
                                     "not-in-layout", "unresolved", "unreadable"};

// One entry per directory role, and one per path of a file role. A file role with no path still
// gets one entry, with an empty path. Verify sets the status, and may later turn "missing" into
// "created".
struct Entry {
  bool directory;
  std::string role;
  std::string path;    // empty: the layout gives no path for this OS
  std::string status;  // one of kStatuses
  std::string found;   // for wrong-kind: "file", "directory" or "other"
  std::string detail;  // why unreadable or not created
  bool link = false;   // the path is a symbolic link; the status is what it points to
};

// Filled by the CLI11 options and flags of AddVerifyCommands. The callback holds it through a
// shared pointer, so it outlives AddVerifyCommands.
struct VerifyOptions {
  ReaderOptions reader;
  bool json = false;
  bool createDirs = false;
};

// The state of `entry.path` on disk, by the rule every command checks a cache by.
void Check(Entry& entry) {
  // The link flag is kept on every way out, so a symbolic link whose target is missing still shows
  // as a link in both outputs.
  const EntryState state = EntryAt(entry.path);
  entry.link = state.link;
  switch (state.kind) {
    case EntryKind::kMissing:
      entry.status = "missing";
      return;
    case EntryKind::kUnreadable:
      entry.status = "unreadable";
      // state.error is read as an errno value, and its strerror text becomes the detail.
      entry.detail = std::strerror(state.error);
      return;
    default:
      break;
  }
  // Past the switch the entry exists and is readable, so FitsRole alone decides between "present"
  // and "wrong-kind". For wrong-kind, the name of the kind found is kept for the message.
  if (FitsRole(state, entry.directory)) {
    entry.status = "present";
    return;
  }
  entry.status = "wrong-kind";
  entry.found = KindName(state.kind);
}

// Every check here fails with kUsage before a Session is built, so a bad command line never reads
// the layout.
void RequireUsable(const ReaderOptions& options) {
  if (options.separator != "/") {
    Fail(kUsage, "verify checks paths on this system, so --separator must be /, not '" +
                     options.separator + "'");
  }
  if (options.relative)
    Fail(kUsage, "verify checks the paths below --root; --relative does not apply");
  RequireReadableDirectory(options.root);
}

// Directory roles come first, then file roles, each in the order RolesOf gives. The OS and version
// come from the options and the session, the same for every role.
std::vector<Entry> Expected(const Session& session, const ReaderOptions& options) {
  using UpdatePatches::DirectoryTypeInfo;
  using UpdatePatches::FileTypeInfo;
  const auto& reader = session.reader();
  const LayoutRoles roles = RolesOf(session.folderStruct());
  std::vector<Entry> entries;
  for (std::int64_t value : roles.directories) {
    Entry entry{true, RoleName(DirectoryTypeInfo(), value), {}, {}, {}, {}, false};
    entry.path = reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(value),
                                          options.os, session.version(), false);
    entries.push_back(std::move(entry));
  }
  for (std::int64_t value : roles.files) {
    const std::string role = RoleName(FileTypeInfo(), value);
    const std::vector<std::string> paths = reader.GetFileLocations(
        static_cast<UpdatePatches::FileType>(value), options.os, session.version(), false);
    // Without this entry, a file role the layout gives no path for would drop out of the report
    // and the summary, instead of counting as not-in-layout.
    if (paths.empty()) entries.push_back({false, role, {}, {}, {}, {}, false});
    for (const std::string& path : paths) entries.push_back({false, role, path, {}, {}, {}, false});
  }
  return entries;
}

void Verify(const VerifyOptions& options) {
  const ReaderOptions& ro = options.reader;
  RequireUsable(ro);
  const Session session(ro);
  std::vector<Entry> entries = Expected(session, ro);
  std::vector<std::string> paths;
  for (const Entry& entry : entries) {
    if (!entry.path.empty()) paths.push_back(entry.path);
  }
  // The whole list is kept for the JSON "unresolved" field and for the warning on stderr. The
  // per-entry call below decides each entry's own status.
  const std::vector<Unresolved> unresolved = FindUnresolved(session, ro, paths);
  for (Entry& entry : entries) {
    if (entry.path.empty()) {
      entry.status = "not-in-layout";
    } else if (!FindUnresolved(session, ro, {entry.path}).empty()) {
      entry.status = "unresolved";  // never looked up on disk, never created
    } else {
      Check(entry);
    }
  }

  std::vector<std::string> created;
  if (options.createDirs) {
    for (Entry& entry : entries) {
      // Only missing entries are created. Wrong-kind, unreadable, unresolved and not-in-layout
      // entries are left as they are.
      if (entry.status != "missing") continue;
      // A missing file gets the directory it lies in, never the file itself.
      const std::string directory =
          entry.directory ? entry.path : entry.path.substr(0, entry.path.rfind('/'));
      CreateResult result = CreateBelow(ro.root, directory);
      // All the directories CreateBelow made are collected across the entries, including those
      // made on the way to a deeper one. They are listed after the entries in both outputs.
      created.insert(created.end(), result.created.begin(), result.created.end());
      if (!result.refusal.empty()) {
        // A refusal only adds a detail; the status stays "missing", so the entry still counts as
        // not present.
        entry.detail =
            (entry.directory ? "not created: " : "its directory not created: ") + result.refusal;
      }
    }
    // A directory made on the way to another one counts as created too.
    for (Entry& entry : entries) {
      // File entries stay missing even when their directory was made, because the file itself is
      // never created.
      if (entry.status != "missing" || !entry.directory) continue;
      // This checks again from disk, so a directory made while creating a later entry also turns
      // "present" here. Its refusal detail from the first loop is then cleared.
      Check(entry);
      if (entry.status == "present") {
        entry.status = "created";
        entry.detail.clear();
      }
    }
  }

  std::map<std::string, int> summary;
  // Zeroing every status first makes each one appear in the summary, even with a count of 0. The
  // output walks kStatuses instead of the map, because the map would list the statuses
  // alphabetically.
  for (const char* status : kStatuses) summary[status] = 0;
  for (const Entry& entry : entries) ++summary[entry.status];
  // Everything but present and created fails the run. For example, 10 entries with 6 present, 2
  // created, 1 missing and 1 not-in-layout give 2.
  const int notPresent = static_cast<int>(entries.size()) - summary["present"] - summary["created"];

  if (options.json) {
    // An empty text is written as null.
    const auto text = [](const std::string& value) {
      // Turns "" into an empty optional, so path, found and detail are written as null when they
      // have no text.
      return value.empty() ? std::nullopt : std::optional<std::string>(value);
    };
    JsonWriter json(std::cout);
    json.Object([&] {
      WriteQueryFields(json, DescribeQuery(session, ro));
      json.Field("root", ro.root);
      json.Key("entries").Array([&] {
        for (const Entry& entry : entries) {
          json.Object([&] {
            json.Field("kind", entry.directory ? "directory" : "file")
                .Field("role", entry.role)
                .Field("path", text(entry.path))
                .Field("status", entry.status)
                .Field("found", text(entry.found))
                .Field("detail", text(entry.detail))
                .Field("link", entry.link);
          });
        }
      });
      json.Field("created", created);
      json.Key("summary").Object([&] {
        for (const char* status : kStatuses) json.Field(status, summary[status]);
      });
      WriteUnresolved(json.Key("unresolved"), unresolved);
    });
    json.Finish();
  } else {
    std::cout << Printable(session.origin()) << ", root " << Printable(ro.root) << ", OS '"
              << Printable(ro.os) << "', version "
              << session.version().formatted_str(FS_FULL) << '\n';
    // The columns are padded to the longest status and role, plus two blanks. With "present" and
    // "not-in-layout" as statuses, "present" gets 13 - 7 + 2 = 8 blanks.
    std::size_t statusWidth = 0;
    std::size_t roleWidth = 0;
    for (const Entry& entry : entries) {
      statusWidth = std::max(statusWidth, entry.status.size());
      roleWidth = std::max(roleWidth, entry.role.size());
    }
    for (const Entry& entry : entries) {
      std::cout << "  " << entry.status << std::string(statusWidth - entry.status.size() + 2, ' ')
                << (entry.directory ? "directory  " : "file       ") << entry.role
                << std::string(roleWidth - entry.role.size() + 2, ' ')
                << Printable(entry.path.empty() ? "(no path for this OS)" : entry.path);
      if (entry.link) {
        // The status describes what the link points to, so a missing link is one that points to
        // nothing.
        std::cout << (entry.status == "missing" ? " (a symbolic link to nothing)" : " (a symbolic link)");
      }
      if (!entry.found.empty()) std::cout << ": " << FoundText(entry.found);
      if (!entry.detail.empty()) std::cout << ": " << Printable(entry.detail);
      std::cout << '\n';
    }
    for (const std::string& path : created) std::cout << "created " << Printable(path) << '\n';
    std::cout << "summary:";
    for (const char* status : kStatuses) std::cout << ' ' << summary[status] << ' ' << status;
    std::cout << '\n';
  }
  // The warnings go to stderr after stdout is written, so the JSON on stdout stays whole. They
  // come before Fail, so they also appear on a failed run.
  WarnRefusedPaths(std::cerr, session.log());
  WarnUnresolved(std::cerr, unresolved);
  if (notPresent > 0) {
    Fail(kFailure, std::to_string(notPresent) + " of " + std::to_string(entries.size()) +
                       " entries are not present");
  }
}

}  // namespace

// The options object is shared with the callback, which runs after parsing has filled it.
void AddVerifyCommands(CLI::App& app) {
  auto options = std::make_shared<VerifyOptions>();
  auto* verify = app.add_subcommand(
      "verify",
      "Check that every directory and file of a layout, for one OS and version, is on disk");
  const ReaderOptionSet set = AddReaderOptions(*verify, options->reader);
  // --root, --os and --version are made required here, so every verify run names its tree, OS and
  // version.
  for (CLI::Option* option : {set.root, set.os, set.version}) option->required();
  verify->add_flag("--json", options->json, "Print a JSON object instead of lines");
  verify->add_flag("--create-dirs", options->createDirs,
                   "Create the missing directories of the directory roles and those the files "
                   "lie in (never files; never a name that is empty, ., .. or a placeholder; "
                   "never through a symbolic link or outside --root)");
  verify->callback([options] { Verify(*options); });
}

}  // namespace cachepath
