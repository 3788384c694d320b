// cachepath locate, cachepath table: the folder-structure reader's answers for
// one layout, one OS name and one version.

#include "Commands.h"
#include "Elements.h"
#include "Exit.h"
#include "Explain.h"
#include "JsonOutput.h"
#include "Placeholders.h"
#include "Roles.h"
#include "Session.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// Bound to the locate subcommand's options. The reader part is shared with table through
// AddReaderOptions.
struct LocateOptions {
  ReaderOptions reader;
  std::string folder;
  std::string file;
  std::string name;
  std::string all;
  bool json = false;
  bool explain = false;
  bool strict = false;
  // Which one was given (an empty value counts too).
  CLI::Option* folderOption = nullptr;
  CLI::Option* fileOption = nullptr;
  CLI::Option* allOption = nullptr;
};

// The query the options ask for; roles are checked here, before anything is
// read, so that a typing mistake is reported first.
Query ReadQuery(const LocateOptions& options) {
  using UpdatePatches::DirectoryTypeInfo;
  using UpdatePatches::FileTypeInfo;
  Query query;
  query.os = options.reader.os;
  query.relative = options.reader.relative;
  // Only one member of the query group can be given, so at most one count is non-zero. Falling
  // through to the last branch therefore means --name was used.
  if (options.folderOption->count() > 0) {
    query.kind = Query::kFolder;
    // The role name is resolved against the directory role table here, before any layout is read.
    query.role = FindRole(options.folder, DirectoryTypeInfo(), "directory");
  } else if (options.allOption->count() > 0) {
    query.kind = Query::kAll;
    query.role = FindRole(options.all, FileTypeInfo(), "file");
  } else if (options.fileOption->count() > 0) {
    query.kind = Query::kFile;
    query.role = FindRole(options.file, FileTypeInfo(), "file");
  } else {
    query.kind = Query::kName;
    query.name = options.name;
  }
  return query;
}

// A multi-path query returns the library's whole list. Every other kind yields one path, and an
// empty path becomes an empty vector, so callers test for "nothing found" the same way for all
// kinds.
std::vector<std::string> Answer(const Session& session, const Query& query, const ReaderOptions& ro) {
  const auto& reader = session.reader();
  if (query.kind == Query::kAll) {
    return reader.GetFileLocations(static_cast<UpdatePatches::FileType>(query.role), ro.os,
                                   session.version(), ro.relative);
  }
  std::string path =
      query.kind == Query::kFolder
          ? reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(query.role), ro.os,
                                     session.version(), ro.relative)
      : query.kind == Query::kFile
          ? reader.GetFileLocation(static_cast<UpdatePatches::FileType>(query.role), ro.os,
                                   session.version(), ro.relative)
          : reader.GetFileLocation(query.name, ro.os, session.version(), ro.relative);
  std::vector<std::string> paths;
  if (!path.empty()) paths.push_back(std::move(path));
  return paths;
}

// The document of locate: the query's fields, then what it found.
void WriteLocate(const QueryFields& fields, const Query& query, const std::vector<std::string>& paths,
                 const std::vector<Unresolved>& unresolved, const Explanation* explanation) {
  // Starts as a name query with the name as its value; the switch replaces both for role queries
  // with the role's name.
  const char* kind = "name";
  std::string value = query.name;
  switch (query.kind) {
    case Query::kFolder:
      kind = "folder";
      value = RoleName(UpdatePatches::DirectoryTypeInfo(), query.role);
      break;
    case Query::kFile:
    case Query::kAll:
      kind = query.kind == Query::kFile ? "file" : "all";
      value = RoleName(UpdatePatches::FileTypeInfo(), query.role);
      break;
    case Query::kName: break;
  }
  JsonWriter json(std::cout);
  json.Object([&] {
    WriteQueryFields(json, fields);
    json.Key("query").Object([&] { json.Field("kind", kind).Field("value", value); });
    // "paths" is always written, as an empty array when nothing was found, and "unresolved"
    // follows it.
    json.Field("paths", paths).Key("unresolved");
    WriteUnresolved(json, unresolved);
    // The "explain" key appears only when an explanation was made.
    if (explanation) {
      json.Key("explain");
      WriteExplanation(json, *explanation);
    }
  });
  json.Finish();
}

// For example, --name setup.ini with OS win gives "no file named 'setup.ini' for OS 'win' in "
// followed by the session's origin.
std::string NothingFound(const Query& query, const ReaderOptions& ro, const std::string& origin) {
  std::string what;
  switch (query.kind) {
    case Query::kFolder:
      what = "folder of role " + RoleName(UpdatePatches::DirectoryTypeInfo(), query.role);
      break;
    case Query::kFile:
    case Query::kAll: what = "file of role " + RoleName(UpdatePatches::FileTypeInfo(), query.role); break;
    case Query::kName: what = "file named '" + query.name + "'"; break;
  }
  return "no " + what + " for OS '" + ro.os + "' in " + origin;
}

// --explain needs the level-20 trace: the log's level is raised to it.
ReaderOptions TracedOptions(ReaderOptions options) {
  // The max keeps a higher user-chosen level: --log-level 30 stays 30, while 5 becomes 20.
  options.logLevel = std::max(options.logLevel, 20);
  return options;
}

void Locate(const LocateOptions& options) {
  const Query query = ReadQuery(options);
  const ReaderOptions ro = options.explain ? TracedOptions(options.reader) : options.reader;

  // Without a reader, the folder-structure choice is all there is to explain.
  Session::BeforeReader before;
  // Stays empty unless --explain is set and the partial session reports no folder structure (a
  // negative index).
  std::optional<Explanation> noReader;
  QueryFields noReaderFields;
  if (options.explain) {
    before = [&](const Session& partial) {
      // When a folder structure was chosen, the full explanation is built later from the recorded
      // trace instead.
      if (partial.folderStructIndex() >= 0) return;
      noReader.emplace();
      noReader->choice = ExplainFolderStructChoice(partial.hierarchy(), partial.version());
      noReader->search = SearchText(query);
      noReader->notes.push_back("no folder structure applies, so the reader cannot be made");
      noReaderFields = DescribeQuery(partial, ro);
    };
  }
  std::unique_ptr<Session> made;
  try {
    // Construction may throw Exit. The catch prints the partial explanation, if one was made, and
    // then rethrows so the original exit status is kept.
    made = std::make_unique<Session>(ro, before);
  } catch (const Exit&) {
    // With no reader there are no paths or unresolved placeholders to report, so both lists are
    // empty.
    if (noReader && options.json) WriteLocate(noReaderFields, query, {}, {}, &*noReader);
    if (noReader && !options.json) PrintExplanation(std::cout, *noReader);
    throw;
  }
  Session& session = *made;

  // Recording brackets only the query, so the trace holds the lines of this lookup and not those
  // of session setup.
  if (options.explain) session.log().StartRecording();
  const std::vector<std::string> paths = Answer(session, query, ro);
  std::vector<LogLine> trace;
  if (options.explain) trace = session.log().StopRecording();
  // Checks the found paths for placeholders that were left in them.
  const std::vector<Unresolved> unresolved = FindUnresolved(session, ro, paths);

  if (options.json) {
    std::optional<Explanation> explanation;
    if (options.explain) explanation = ExplainQuery(session, query, trace, paths);
    WriteLocate(DescribeQuery(session, ro), query, paths, unresolved,
                explanation ? &*explanation : nullptr);
  } else {
    for (const std::string& path : paths) std::cout << Printable(path) << '\n';
    if (options.explain) PrintExplanation(std::cout, ExplainQuery(session, query, trace, paths));
  }
  // Refused-path warnings come before the nothing-found failure, so they are shown even when the
  // query fails. The unresolved warning and the --strict check come only after it.
  WarnRefusedPaths(std::cerr, session.log());
  if (paths.empty()) Fail(kFailure, NothingFound(query, ro, session.origin()));
  WarnUnresolved(std::cerr, unresolved);
  FailIfStrict(options.strict, unresolved);
}

// One role's name with its paths, shared by the text and JSON forms of the table.
struct Row {
  std::string role;
  std::vector<std::string> paths;  // empty: nothing found
};

// {"ROLE": "path" or null, ...}; with `every`, {"ROLE": ["path", ...], ...}.
void WriteSection(JsonWriter& json, const std::vector<Row>& rows, bool every) {
  json.Object([&] {
    for (const Row& row : rows) {
      json.Key(row.role);
      if (every) {
        json.Value(row.paths);
      } else if (row.paths.empty()) {
        json.Null();
      } else {
        json.Value(row.paths.front());
      }
    }
  });
}

struct TableOptions {
  ReaderOptions reader;
  bool json = false;
  bool strict = false;
};

// Asks the reader for every directory role and every file role the chosen folder structure uses.
// For each file role it keeps both the single-query answer and the full list. Every path it
// collects goes into `printed`, so placeholder warnings cover the whole table.
void Table(const TableOptions& table) {
  using UpdatePatches::DirectoryTypeInfo;
  using UpdatePatches::FileTypeInfo;
  const ReaderOptions& options = table.reader;
  const Session session(options);
  const auto& reader = session.reader();
  const LayoutRoles roles = RolesOf(session.folderStruct());
  std::vector<Row> directories;
  std::vector<Row> firstFiles;
  std::vector<Row> files;
  std::vector<std::string> printed;
  for (std::int64_t value : roles.directories) {
    Row row{RoleName(DirectoryTypeInfo(), value), {}};
    std::string path = reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(value),
                                                options.os, session.version(), options.relative);
    if (!path.empty()) row.paths.push_back(std::move(path));
    printed.insert(printed.end(), row.paths.begin(), row.paths.end());
    directories.push_back(std::move(row));
  }
  for (std::int64_t value : roles.files) {
    const auto role = static_cast<UpdatePatches::FileType>(value);
    Row first{RoleName(FileTypeInfo(), value), {}};
    std::string path = reader.GetFileLocation(role, options.os, session.version(), options.relative);
    if (!path.empty()) first.paths.push_back(std::move(path));
    // The full list sits in a parallel vector, pushed in step with firstFiles, so row i of each
    // names the same role.
    Row every{first.role, reader.GetFileLocations(role, options.os, session.version(), options.relative)};
    printed.insert(printed.end(), first.paths.begin(), first.paths.end());
    printed.insert(printed.end(), every.paths.begin(), every.paths.end());
    firstFiles.push_back(std::move(first));
    files.push_back(std::move(every));
  }
  const std::vector<Unresolved> unresolved = FindUnresolved(session, options, printed);

  if (table.json) {
    JsonWriter json(std::cout);
    json.Object([&] {
      WriteQueryFields(json, DescribeQuery(session, options));
      WriteSection(json.Key("directories"), directories, false);
      WriteSection(json.Key("files"), firstFiles, false);
      WriteSection(json.Key("fileLocations"), files, true);
      WriteUnresolved(json.Key("unresolved"), unresolved);
    });
    json.Finish();
  } else {
    std::size_t width = 0;
    // firstFiles has the same role names as files, so these two vectors cover every role printed.
    for (const auto* rows : {&directories, &files}) {
      for (const Row& row : *rows) width = std::max(width, row.role.size());
    }
    std::cout << Printable(session.origin()) << ", OS '" << Printable(options.os) << "', ";
    // Without a version, the header says so instead of formatting an unset version.
    if (options.versioned()) {
      std::cout << "version " << session.version().formatted_str(FS_FULL) << ", revision "
                << session.version().Get(VF_REVISIONID) << '\n';
    } else {
      std::cout << "no version\n";
    }
    // The first path of a role is the one a single query gives; further files
    // of the role follow on lines of their own.
    auto print = [width](const char* title, const std::vector<Row>& rows, const std::vector<Row>* more) {
      std::cout << title << '\n';
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Pads to the widest role plus two spaces. For example, width 15 and the 12-letter
        // VERSION_FILE get 5 spaces, so the path starts at column 19, where continuation lines
        // (width+4) also start.
        std::cout << "  " << row.role << std::string(width - row.role.size() + 2, ' ')
                  << Printable(row.paths.empty() ? "-" : row.paths.front()) << '\n';
        if (!more) continue;
        const std::vector<std::string>& every = (*more)[i].paths;
        // Starting at 1 skips the list's first entry, leaving only the further files of the role.
        for (std::size_t j = 1; j < every.size(); ++j) {
          std::cout << std::string(width + 4, ' ') << Printable(every[j]) << '\n';
        }
      }
    };
    print("Directories", directories, nullptr);
    print("Files", firstFiles, &files);
  }
  WarnRefusedPaths(std::cerr, session.log());
  WarnUnresolved(std::cerr, unresolved);
  FailIfStrict(table.strict, unresolved);
}

// The same --strict flag is added to both locate and table.
void AddStrictFlag(CLI::App& command, bool& strict) {
  command.add_flag("--strict", strict,
                   "Exit with 1 when a printed path still holds a placeholder (*, *.* or a key's "
                   "name), after the warning");
}

}  // namespace

void AddLocateCommands(CLI::App& app) {
  // Shared ownership keeps the bound fields alive until the callback runs.
  auto locateOptions = std::make_shared<LocateOptions>();
  auto* locate = app.add_subcommand(
      "locate", "Where the folder or file of a role, or the file of a name, lies in a layout");
  // The group's require_option(1) makes exactly one of --folder, --file, --name and --all
  // mandatory, and the parser rejects none or several.
  auto* query = locate->add_option_group("query", "What to look for (exactly one)");
  locateOptions->folderOption = query->add_option("--folder", locateOptions->folder,
                                                  "Directory role, such as OS_BINARIES_ROOT");
  locateOptions->fileOption = query->add_option(
      "--file", locateOptions->file, "File role: the first file, such as VERSION_FILE");
  query->add_option("--name", locateOptions->name, "File name (letter case ignored)");
  locateOptions->allOption =
      query->add_option("--all", locateOptions->all, "File role: every file of the role");
  query->require_option(1);
  // Adds the reader options (such as the OS, version and log level), bound into the shared
  // options' reader part.
  AddReaderOptions(*locate, locateOptions->reader);
  locate->add_flag("--json", locateOptions->json, "Print a JSON object instead of lines");
  locate->add_flag("--explain", locateOptions->explain,
                   "After the answer, say why: the folder structure chosen, the directories "
                   "entered and skipped, the element matched and how each name was formed "
                   "(read from the library's trace; raises --log-level to 20)");
  AddStrictFlag(*locate, locateOptions->strict);
  locate->callback([locateOptions] { Locate(*locateOptions); });

  // The table options are held the same way as locate's, for the same lifetime reason.
  auto tableOptions = std::make_shared<TableOptions>();
  auto* table = app.add_subcommand(
      "table", "Every directory and file role of a layout with its path");
  AddReaderOptions(*table, tableOptions->reader);
  table->add_flag("--json", tableOptions->json, "Print a JSON object instead of aligned text");
  AddStrictFlag(*table, tableOptions->strict);
  table->callback([tableOptions] { Table(*tableOptions); });
}

}  // namespace cachepath
