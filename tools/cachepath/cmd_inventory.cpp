// cachepath inventory: what a cache on disk holds, version by version and
// build by build, and which roles each lacks; with the entries that belong to
// no role.

#include "Commands.h"
#include "Exit.h"
#include "Inputs.h"
#include "Inventory.h"
#include "JsonOutput.h"
#include "Matching.h"
#include "Roles.h"
#include "TextOutput.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace cachepath {
namespace {

// osOption is kept so code can ask whether --os was given. count() is above 0 even for --os "",
// which an empty reader.os alone cannot show.
struct InventoryOptions {
  ReaderOptions reader;
  CLI::Option* osOption = nullptr;
  bool json = false;
};

// Files and directories have separate role tables, and isFile picks which one names role.role. A
// value with no name prints as its number.
std::string RoleText(const RolePath& role) {
  return RoleName(role.isFile ? UpdatePatches::FileTypeInfo() : UpdatePatches::DirectoryTypeInfo(),
                  role.role);
}

// A progress line on stderr once the walk has taken a second, when stderr is a
// terminal; rewritten in place, and cleared at the end.
class Progress {
 public:
  // Enabled only when stderr is a terminal, so redirected stderr never receives carriage returns.
  Progress() : enabled_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
  ~Progress() {
    // "\r\033[K" returns to column 0 and erases the line, so later stderr text starts clean. This
    // happens only if a line was ever shown.
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void operator()(std::size_t entries) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // No line appears during the first second, and after that at most one every 200 ms. For
    // example, calls at 0.5 s, 1.0 s, 1.1 s and 1.25 s draw only at 1.0 s and 1.25 s.
    if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(200))) {
      return;
    }
    last_ = now;
    shown_ = true;
    // Starts with "\r" and never ends with a newline, so each update overwrites the last one.
    std::cerr << "\rcachepath inventory: " << entries << " entries walked" << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

// {"ROLE": [paths], ...}, the roles in the order they first come.
void WriteByRole(JsonWriter& json, const std::vector<RolePath>& roles) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> paths;
  std::unordered_map<std::string, std::size_t> index;
  for (const RolePath& role : roles) {
    // emplace returns the existing slot for a name seen before, so names keep the order of first
    // appearance. For example, roles A, B, A with paths p1, p2, p3 give {"A":[p1,p3],"B":[p2]}.
    const auto [at, added] = index.emplace(RoleText(role), names.size());
    if (added) {
      names.push_back(at->first);
      paths.emplace_back();
    }
    paths[at->second].push_back(role.path);
  }
  json.Object([&] {
    for (std::size_t i = 0; i < names.size(); ++i) json.Field(names[i], paths[i]);
  });
}

void WriteRow(JsonWriter& json, const InventoryRow& row, const InventoryOptions& options) {
  json.Object([&] {
    json.Key("name");
    // The name is null only when the walk found no OS name and --os was not given. A given --os ""
    // writes an empty string.
    if (row.osFound || options.osOption->count()) json.Value(row.os); else json.Null();
    json.Field("complete", row.complete()).Field("resolved", row.resolved);
    WriteByRole(json.Key("present"), row.present);
    WriteByRole(json.Key("missing"), row.missing);
    WriteByRole(json.Key("wrongKind"), row.wrongKind);
    json.Key("undetermined").Array([&] {
      for (const RolePath& role : row.undetermined) json.Value(RoleText(role));
    });
  });
}

void WriteRows(JsonWriter& json, const std::vector<InventoryRow>& rows, const InventoryOptions& options) {
  json.Array([&] {
    for (const InventoryRow& row : rows) WriteRow(json, row, options);
  });
}

bool Complete(const std::vector<InventoryRow>& rows) {
  // std::all_of is true for no rows, so a version or build without rows counts as complete.
  return std::all_of(rows.begin(), rows.end(), [](const InventoryRow& row) { return row.complete(); });
}

void WriteJson(const InventoryReport& report, const MatchSource& source, const InventoryOptions& options) {
  std::size_t complete = 0;
  std::size_t rowsLeftOut = 0;
  for (const InventoryVersion& version : report.versions) {
    // Adds a bool, so each version counts 0 or 1.
    complete += Complete(version.rows);
    rowsLeftOut += version.rowsLeftOut;
  }
  std::size_t completeBuilds = 0;
  for (const InventoryBuild& build : report.builds) completeBuilds += Complete(build.rows);

  JsonWriter json(std::cout);
  json.Object([&] {
    json.Field("layout", source.layout()).Field("root", source.root()).Key("os");
    if (options.osOption->count()) json.Value(options.reader.os); else json.Null();
    json.Key("summary").Object([&] {
      json.Field("entries", report.entries)
          .Field("matched", report.matched)
          .Field("unlisted", report.unlisted)
          .Field("versions", report.versions.size())
          .Field("complete", complete)
          .Field("strays", report.strays.size())
          .Field("builds", report.builds.size())
          .Field("completeBuilds", completeBuilds)
          .Field("cap", report.cap)
          .Field("versionsLeftOut", report.versionsLeftOut)
          .Field("osLeftOut", rowsLeftOut);
    });
    json.Key("versions").Array([&] {
      for (const InventoryVersion& version : report.versions) {
        json.Object([&] {
          json.Field("folderStruct", version.folderStruct).Field("keys", version.keys);
          // The revision starts at -1, and any negative revision is written as null.
          int revision = -1;
          const std::string text = VersionText(version.keys, revision);
          json.Key("version");
          // An empty version text is written as null rather than "".
          if (text.empty()) json.Null(); else json.Value(text);
          json.Key("revision");
          if (revision < 0) json.Null(); else json.Value(revision);
          WriteRows(json.Key("os"), version.rows, options);
          json.Field("osLeftOut", version.rowsLeftOut);
        });
      }
    });
    json.Key("builds").Array([&] {
      for (const InventoryBuild& build : report.builds) {
        json.Object([&] {
          json.Field("folderStruct", build.folderStruct).Field("keys", build.keys);
          WriteRows(json.Key("os"), build.rows, options);
        });
      }
    });
    json.Key("strays").Array([&] {
      for (const Stray& stray : report.strays) {
        json.Object([&] {
          json.Field("path", stray.path)
              .Field("kind", KindName(stray.kind))
              .Field("reason", stray.wrongKind() ? "wrong kind" : "not in the layout");
        });
      }
    });
    json.Field("unreadable", report.unreadable);
    json.Key("links").Array([&] {
      for (const Link& link : report.links) {
        json.Object([&] { json.Field("path", link.path).Field("to", KindName(link.to)); });
      }
    });
    json.Key("revisited").Array([&] {
      for (const Revisited& again : report.revisited) {
        json.Object([&] { json.Field("path", again.path).Field("first", again.first); });
      }
    });
  });
  json.Finish();
}

// Labels are padded to one width so the role names line up in a column.
void PrintRoles(const char* label, const std::vector<RolePath>& roles) {
  for (const RolePath& role : roles) {
    std::cout << "    " << label << ' ' << RoleText(role);
    if (!role.path.empty()) std::cout << "  " << Printable(role.path);
    std::cout << '\n';
  }
}

void PrintRows(const std::vector<InventoryRow>& rows, const InventoryOptions& options) {
  for (const InventoryRow& row : rows) {
    // Quoting the name makes an OS given as --os "" show as '' rather than vanish. The whole
    // quoted text is escaped by Printable.
    std::cout << "  OS " << Printable(row.osFound || options.osOption->count() ? "'" + row.os + "'" : "(none found)")
              << ": ";
    // An unresolved row prints no role lists, since no folder structure gave it any roles.
    if (!row.resolved) {
      std::cout << "not resolved: no folder structure of the layout applies to these keys\n";
      continue;
    }
    if (row.complete()) {
      std::cout << "complete, " << row.present.size() << " present\n";
    } else {
      std::cout << row.missing.size() << " missing, " << row.wrongKind.size() << " of the wrong kind, "
                << row.present.size() << " present\n";
    }
    PrintRoles("missing     ", row.missing);
    PrintRoles("wrong kind  ", row.wrongKind);
    PrintRoles("undetermined", row.undetermined);
  }
}

// Joins the pairs with single spaces in the map's iteration order. An empty map gives "".
std::string KeysText(const OxInstallCommonUtils::KeyMap& keys) {
  std::string text;
  for (const auto& [key, value] : keys) text += (text.empty() ? "" : " ") + key + "=" + value;
  return text;
}

// What a stray is, beside its path.
std::string StrayText(const Stray& stray) {
  const char* what = stray.kind == EntryKind::kDirectory ? "directory"
                     : stray.kind == EntryKind::kFile    ? "file"
                                                         : "neither a file nor a directory";
  // The article differs by kind. For example, "a file where the layout has a directory", but
  // "neither a file nor a directory, where the layout has a file".
  if (!stray.wrongKind()) return what;
  if (stray.kind == EntryKind::kOther) {
    return std::string(what) + ", where the layout has a " + KindName(stray.layoutHas);
  }
  return std::string("a ") + what + " where the layout has a " + KindName(stray.layoutHas);
}

const char* LinkText(EntryKind to) {
  switch (to) {
    case EntryKind::kDirectory: return "a symbolic link to a directory";
    case EntryKind::kFile: return "a symbolic link to a file";
    case EntryKind::kOther: return "a symbolic link to neither a file nor a directory";
    case EntryKind::kMissing: return "a symbolic link to nothing";
    // kUnreadable, and any value outside the listed cases, falls through to the text after the
    // switch.
    case EntryKind::kUnreadable: break;
  }
  return "a symbolic link that cannot be followed";
}

void PrintText(const InventoryReport& report, const MatchSource& source,
               const InventoryOptions& options) {
  // The text report runs in a fixed order: header, versions, cap notice, builds, strays,
  // unreadable directories, links and revisited paths.
  std::cout << "layout " << Printable(source.layout()) << ", root " << Printable(source.root()) << ": "
            << report.versions.size() << " version(s), " << report.strays.size() << " stray(s); "
            << report.entries << " entries, " << report.matched << " in the layout, "
            << report.unlisted << " unlisted in payload directories\n";
  for (const InventoryVersion& version : report.versions) {
    int revision = -1;
    const std::string text = VersionText(version.keys, revision);
    std::cout << "version " << (text.empty() ? "(no service pack)" : text);
    if (revision >= 0) std::cout << ", revision " << revision;
    // Open fields are asked for only when the version has text.
    const std::string open = text.empty() ? std::string() : OpenVersionFields(version.keys);
    if (!open.empty()) std::cout << " (not in the paths: " << open << ")";
    std::cout << " [" << Printable(KeysText(version.keys)) << "]\n";
    PrintRows(version.rows, options);
    if (version.rowsLeftOut > 0) {
      std::cout << "  ... " << version.rowsLeftOut << " more OS name(s) not listed\n";
    }
  }
  if (report.versionsLeftOut > 0) {
    // One cap, report.cap, limits both the number of versions and the OS rows per version.
    std::cout << "... " << report.versionsLeftOut << " more version(s) not listed: at most " << report.cap
              << " versions and " << report.cap << " OS rows are listed\n";
  }
  for (const InventoryBuild& build : report.builds) {
    std::cout << "build [" << Printable(KeysText(build.keys)) << "]\n";
    PrintRows(build.rows, options);
  }
  if (!report.strays.empty()) std::cout << "strays:\n";
  for (const Stray& stray : report.strays) {
    std::cout << "  " << Printable(stray.path) << " (" << StrayText(stray) << ")\n";
  }
  for (const std::string& directory : report.unreadable) {
    std::cout << "unreadable: " << Printable(directory) << '\n';
  }
  if (!report.links.empty()) std::cout << "links:\n";
  for (const Link& link : report.links) {
    std::cout << "  " << Printable(link.path) << ": " << LinkText(link.to) << '\n';
  }
  for (const Revisited& again : report.revisited) {
    std::cout << "walked once already: " << Printable(again.path) << " (as " << Printable(again.first) << ")\n";
  }
}

void Run(InventoryOptions& options) {
  MatchSource source(options.reader, "/");
  // The root must be a readable directory before the walk starts.
  RequireReadableDirectory(source.root());
  Progress progress;
  InventoryRequest request;
  // The request holds pointers into source, which lives until Run returns and so outlives
  // TakeInventory.
  request.matcher = &source.matcher();
  request.hierarchy = &source.hierarchy();
  request.keys = source.keys();
  request.root = source.root();
  request.os = options.reader.os;
  request.osGiven = options.osOption->count() > 0;
  request.log = &source.log().get();
  // The lambda captures progress by reference. Progress's destructor clears the line once progress
  // goes out of scope.
  request.progress = [&progress](std::size_t entries) { progress(entries); };
  InventoryReport report;
  try {
    report = TakeInventory(request);
  } catch (const std::runtime_error& e) {
    // A runtime_error from the walk becomes kFailure, with the log's last recorded failure
    // appended to its message.
    Fail(kFailure, e.what() + std::string(": ") + source.log().lastFailure());
  }
  if (options.json) {
    WriteJson(report, source, options);
  } else {
    PrintText(report, source, options);
  }
  // The exit is a success only if at least one version was found, nothing is a stray, unreadable
  // or cut off by the cap, and every row of every version and build is complete. Links and
  // revisited paths never affect it.
  bool complete = !report.versions.empty() && report.strays.empty() && report.unreadable.empty() &&
                  report.versionsLeftOut == 0;
  for (const InventoryVersion& version : report.versions) {
    complete = complete && Complete(version.rows) && version.rowsLeftOut == 0;
  }
  for (const InventoryBuild& build : report.builds) complete = complete && Complete(build.rows);
  // The report is already printed by this point, so the failure message is left empty.
  if (!complete) Fail(kFailure, "");
}

}  // namespace

void AddInventoryCommand(CLI::App& app) {
  auto options = std::make_shared<InventoryOptions>();
  auto* inventory = app.add_subcommand(
      "inventory",
      "Walk a cache once: the versions it holds, the roles each lacks, and entries of no role");
  // Only the layout and log options are taken from the shared set; --version, --revision,
  // --relative and --separator are not offered here.
  AddLayoutOptions(*inventory, options->reader);
  // --os is added on its own so its Option pointer can tell a given OS name from none. Without it,
  // every OS name the cache shows is listed.
  options->osOption = inventory->add_option(
      "--os", options->reader.os, "Only this OS name (default: every OS name the cache shows)");
  inventory->add_flag("--json", options->json, "Print a JSON object instead of text");
  AddLogOptions(*inventory, options->reader);
  inventory->callback([options] { Run(*options); });
}

}  // namespace cachepath
