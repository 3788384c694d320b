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

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace cachepath {
namespace {

struct InventoryOptions {
  ReaderOptions reader;
  CLI::Option* osOption = nullptr;
  bool json = false;
};

std::string RoleText(const RolePath& role) {
  return RoleName(role.isFile ? UpdatePatches::FileTypeInfo() : UpdatePatches::DirectoryTypeInfo(),
                  role.role);
}

// A progress line on stderr once the walk has taken a second, when stderr is a
// terminal; rewritten in place, and cleared at the end.
class Progress {
 public:
  Progress() : enabled_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
  ~Progress() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void operator()(std::size_t entries) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(200))) {
      return;
    }
    last_ = now;
    shown_ = true;
    std::cerr << "\rcachepath inventory: " << entries << " entries walked" << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

// ROLE -> [paths], in the order the roles come.
nlohmann::ordered_json ByRole(const std::vector<RolePath>& roles) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const RolePath& role : roles) out[RoleText(role)].push_back(role.path);
  return out;
}

nlohmann::ordered_json RowJson(const InventoryRow& row, const InventoryOptions& options) {
  nlohmann::ordered_json r;
  r["name"] = row.osFound || options.osOption->count() ? nlohmann::ordered_json(row.os)
                                                       : nlohmann::ordered_json();
  r["complete"] = row.complete();
  r["resolved"] = row.resolved;
  r["present"] = ByRole(row.present);
  r["missing"] = ByRole(row.missing);
  r["wrongKind"] = ByRole(row.wrongKind);
  nlohmann::ordered_json open = nlohmann::ordered_json::array();
  for (const RolePath& role : row.undetermined) open.push_back(RoleText(role));
  r["undetermined"] = open;
  return r;
}

bool Complete(const std::vector<InventoryRow>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const InventoryRow& row) { return row.complete(); });
}

nlohmann::ordered_json Json(const InventoryReport& report, const MatchSource& source,
                            const InventoryOptions& options) {
  nlohmann::ordered_json out;
  out["layout"] = source.layout();
  out["root"] = source.root();
  out["os"] = options.osOption->count() ? nlohmann::ordered_json(options.reader.os) : nlohmann::ordered_json();
  std::size_t complete = 0;
  std::size_t rowsLeftOut = 0;
  nlohmann::ordered_json versions = nlohmann::ordered_json::array();
  for (const InventoryVersion& version : report.versions) {
    nlohmann::ordered_json v;
    v["folderStruct"] = version.folderStruct;
    v["keys"] = version.keys;
    int revision = -1;
    const std::string text = VersionText(version.keys, revision);
    v["version"] = text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
    v["revision"] = revision < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(revision);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const InventoryRow& row : version.rows) rows.push_back(RowJson(row, options));
    complete += Complete(version.rows);
    v["os"] = std::move(rows);
    v["osLeftOut"] = version.rowsLeftOut;
    rowsLeftOut += version.rowsLeftOut;
    versions.push_back(std::move(v));
  }
  std::size_t completeBuilds = 0;
  nlohmann::ordered_json builds = nlohmann::ordered_json::array();
  for (const InventoryBuild& build : report.builds) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const InventoryRow& row : build.rows) rows.push_back(RowJson(row, options));
    completeBuilds += Complete(build.rows);
    builds.push_back({{"folderStruct", build.folderStruct}, {"keys", build.keys}, {"os", std::move(rows)}});
  }
  nlohmann::ordered_json strays = nlohmann::ordered_json::array();
  for (const Stray& stray : report.strays) {
    strays.push_back({{"path", stray.path},
                      {"kind", KindName(stray.kind)},
                      {"reason", stray.wrongKind() ? "wrong kind" : "not in the layout"}});
  }
  nlohmann::ordered_json links = nlohmann::ordered_json::array();
  for (const Link& link : report.links) links.push_back({{"path", link.path}, {"to", KindName(link.to)}});
  nlohmann::ordered_json revisited = nlohmann::ordered_json::array();
  for (const Revisited& again : report.revisited) {
    revisited.push_back({{"path", again.path}, {"first", again.first}});
  }
  out["summary"] = {{"entries", report.entries},     {"matched", report.matched},
                    {"unlisted", report.unlisted},   {"versions", report.versions.size()},
                    {"complete", complete},          {"strays", report.strays.size()},
                    {"builds", report.builds.size()}, {"completeBuilds", completeBuilds},
                    {"cap", report.cap},             {"versionsLeftOut", report.versionsLeftOut},
                    {"osLeftOut", rowsLeftOut}};
  out["versions"] = std::move(versions);
  out["builds"] = std::move(builds);
  out["strays"] = std::move(strays);
  out["unreadable"] = report.unreadable;
  out["links"] = std::move(links);
  out["revisited"] = std::move(revisited);
  return out;
}

void PrintRoles(const char* label, const std::vector<RolePath>& roles) {
  for (const RolePath& role : roles) {
    std::cout << "    " << label << ' ' << RoleText(role);
    if (!role.path.empty()) std::cout << "  " << role.path;
    std::cout << '\n';
  }
}

void PrintRows(const std::vector<InventoryRow>& rows, const InventoryOptions& options) {
  for (const InventoryRow& row : rows) {
    std::cout << "  OS " << (row.osFound || options.osOption->count() ? "'" + row.os + "'" : "(none found)")
              << ": ";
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
    case EntryKind::kUnreadable: break;
  }
  return "a symbolic link that cannot be followed";
}

void PrintText(const InventoryReport& report, const MatchSource& source,
               const InventoryOptions& options) {
  std::cout << "layout " << source.layout() << ", root " << source.root() << ": "
            << report.versions.size() << " version(s), " << report.strays.size() << " stray(s); "
            << report.entries << " entries, " << report.matched << " in the layout, "
            << report.unlisted << " unlisted in payload directories\n";
  for (const InventoryVersion& version : report.versions) {
    int revision = -1;
    const std::string text = VersionText(version.keys, revision);
    std::cout << "version " << (text.empty() ? "(no service pack)" : text);
    if (revision >= 0) std::cout << ", revision " << revision;
    const std::string open = text.empty() ? std::string() : OpenVersionFields(version.keys);
    if (!open.empty()) std::cout << " (not in the paths: " << open << ")";
    std::cout << " [" << KeysText(version.keys) << "]\n";
    PrintRows(version.rows, options);
    if (version.rowsLeftOut > 0) {
      std::cout << "  ... " << version.rowsLeftOut << " more OS name(s) not listed\n";
    }
  }
  if (report.versionsLeftOut > 0) {
    std::cout << "... " << report.versionsLeftOut << " more version(s) not listed: at most " << report.cap
              << " versions and " << report.cap << " OS rows are listed\n";
  }
  for (const InventoryBuild& build : report.builds) {
    std::cout << "build [" << KeysText(build.keys) << "]\n";
    PrintRows(build.rows, options);
  }
  if (!report.strays.empty()) std::cout << "strays:\n";
  for (const Stray& stray : report.strays) std::cout << "  " << stray.path << " (" << StrayText(stray) << ")\n";
  for (const std::string& directory : report.unreadable) {
    std::cout << "unreadable: " << directory << '\n';
  }
  if (!report.links.empty()) std::cout << "links:\n";
  for (const Link& link : report.links) std::cout << "  " << link.path << ": " << LinkText(link.to) << '\n';
  for (const Revisited& again : report.revisited) {
    std::cout << "walked once already: " << again.path << " (as " << again.first << ")\n";
  }
}

void Run(InventoryOptions& options) {
  MatchSource source(options.reader, "/");
  RequireReadableDirectory(source.root());
  Progress progress;
  InventoryRequest request;
  request.matcher = &source.matcher();
  request.hierarchy = &source.hierarchy();
  request.keys = source.keys();
  request.root = source.root();
  request.os = options.reader.os;
  request.osGiven = options.osOption->count() > 0;
  request.log = &source.log().get();
  request.progress = [&progress](std::size_t entries) { progress(entries); };
  InventoryReport report;
  try {
    report = TakeInventory(request);
  } catch (const std::runtime_error& e) {
    Fail(kFailure, e.what() + std::string(": ") + source.log().lastFailure());
  }
  if (options.json) {
    WriteJson(std::cout, Json(report, source, options));
  } else {
    PrintText(report, source, options);
  }
  bool complete = !report.versions.empty() && report.strays.empty() && report.unreadable.empty() &&
                  report.versionsLeftOut == 0;
  for (const InventoryVersion& version : report.versions) {
    complete = complete && Complete(version.rows) && version.rowsLeftOut == 0;
  }
  for (const InventoryBuild& build : report.builds) complete = complete && Complete(build.rows);
  if (!complete) Fail(kFailure, "");
}

}  // namespace

void AddInventoryCommand(CLI::App& app) {
  auto options = std::make_shared<InventoryOptions>();
  auto* inventory = app.add_subcommand(
      "inventory",
      "Walk a cache once: the versions it holds, the roles each lacks, and entries of no role");
  AddLayoutOptions(*inventory, options->reader);
  options->osOption = inventory->add_option(
      "--os", options->reader.os, "Only this OS name (default: every OS name the cache shows)");
  inventory->add_flag("--json", options->json, "Print a JSON object instead of text");
  AddLogOptions(*inventory, options->reader);
  inventory->callback([options] { Run(*options); });
}

}  // namespace cachepath
