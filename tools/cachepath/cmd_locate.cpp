// cachepath locate, cachepath table: the folder-structure reader's answers for
// one layout, one OS name and one version.

#include "Commands.h"
#include "Exit.h"
#include "JsonOutput.h"
#include "Roles.h"
#include "Session.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cachepath {
namespace {

struct LocateOptions {
  ReaderOptions reader;
  std::string folder;
  std::string file;
  std::string name;
  std::string all;
  // Which one was given (an empty value counts too).
  CLI::Option* folderOption = nullptr;
  CLI::Option* fileOption = nullptr;
  CLI::Option* allOption = nullptr;
};

void Locate(const LocateOptions& options) {
  using UpdatePatches::DirectoryTypeInfo;
  using UpdatePatches::FileTypeInfo;
  const ReaderOptions& ro = options.reader;
  const bool byFolder = options.folderOption->count() > 0;
  const bool every = options.allOption->count() > 0;
  const bool byFileRole = every || options.fileOption->count() > 0;
  // Roles are checked before anything is read, so a typing mistake is reported first.
  std::int64_t role = 0;
  std::string what;
  if (byFolder) {
    role = FindRole(options.folder, DirectoryTypeInfo(), "directory");
    what = "folder of role " + RoleName(DirectoryTypeInfo(), role);
  } else if (byFileRole) {
    role = FindRole(every ? options.all : options.file, FileTypeInfo(), "file");
    what = "file of role " + RoleName(FileTypeInfo(), role);
  } else {
    what = "file named '" + options.name + "'";
  }

  const Session session(ro);
  const auto& reader = session.reader();
  std::vector<std::string> paths;
  if (every) {
    paths = reader.GetFileLocations(static_cast<UpdatePatches::FileType>(role), ro.os,
                                    session.version(), ro.relative);
  } else {
    std::string path =
        byFolder ? reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(role), ro.os,
                                            session.version(), ro.relative)
        : byFileRole ? reader.GetFileLocation(static_cast<UpdatePatches::FileType>(role), ro.os,
                                              session.version(), ro.relative)
                     : reader.GetFileLocation(options.name, ro.os, session.version(), ro.relative);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  if (paths.empty()) Fail(kFailure, "no " + what + " for OS '" + ro.os + "' in " + session.origin());
  for (const std::string& path : paths) std::cout << path << '\n';
}

// The roles that the chosen layout's elements carry, in enumeration order.
struct LayoutRoles {
  std::set<std::int64_t> directories;
  std::set<std::int64_t> files;
};
void CollectRoles(const UpdatePatches::Folder& folder, LayoutRoles& roles) {
  using UpdatePatches::Folder;
  for (const auto& type : folder.getlistobject(Folder::kCacheDirectoryType)) {
    roles.directories.insert(type.getint64(UpdatePatches::CacheDirectoryType::kType));
  }
  for (const auto& file : folder.getlistobject(Folder::kFile)) {
    for (const auto& type : file.getlistobject(UpdatePatches::File::kCacheFileType)) {
      roles.files.insert(type.getint64(UpdatePatches::CacheFileType::kType));
    }
  }
  for (const auto& child : folder.getlistobject(Folder::kDirectory)) CollectRoles(child, roles);
}

// The roles of the folder structure that the session's reader answers from: the
// same choice the factory makes, through the public FindFolderStruct.
LayoutRoles ChosenRoles(const Session& session) {
  LayoutRoles roles;
  const auto& hierarchy = session.hierarchy();
  const int chosen = OxInstallCommonUtils::FindFolderStruct(hierarchy, _SPVersion(session.version()));
  if (chosen < 0) return roles;
  const auto& folderStruct =
      hierarchy.getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)[static_cast<std::size_t>(chosen)];
  for (const auto& top : folderStruct.getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
    CollectRoles(top, roles);
  }
  return roles;
}

struct Row {
  std::string role;
  std::string path;  // empty: nothing found
};

nlohmann::ordered_json JsonSection(const std::vector<Row>& rows) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const Row& row : rows) {
    object[row.role] = row.path.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.path);
  }
  return object;
}

void Table(const ReaderOptions& options, bool json) {
  using UpdatePatches::DirectoryTypeInfo;
  using UpdatePatches::FileTypeInfo;
  const Session session(options);
  const auto& reader = session.reader();
  const LayoutRoles roles = ChosenRoles(session);
  std::vector<Row> directories;
  std::vector<Row> files;
  for (std::int64_t value : roles.directories) {
    directories.push_back({RoleName(DirectoryTypeInfo(), value),
                           reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(value),
                                                    options.os, session.version(), options.relative)});
  }
  for (std::int64_t value : roles.files) {
    files.push_back({RoleName(FileTypeInfo(), value),
                     reader.GetFileLocation(static_cast<UpdatePatches::FileType>(value), options.os,
                                            session.version(), options.relative)});
  }
  const bool versioned = options.versioned();
  const std::string versionText = versioned ? session.version().formatted_str(FS_FULL) : "";
  const int revision = session.version().Get(VF_REVISIONID);

  if (json) {
    nlohmann::ordered_json out;
    out["layout"] = session.origin();
    out["os"] = options.os;
    out["version"] = versioned ? nlohmann::ordered_json(versionText) : nlohmann::ordered_json();
    out["revision"] = versioned ? nlohmann::ordered_json(revision) : nlohmann::ordered_json();
    out["separator"] = options.separator;
    out["relative"] = options.relative;
    out["directories"] = JsonSection(directories);
    out["files"] = JsonSection(files);
    WriteJson(std::cout, out);
    return;
  }
  std::size_t width = 0;
  for (const auto* rows : {&directories, &files}) {
    for (const Row& row : *rows) width = std::max(width, row.role.size());
  }
  std::cout << session.origin() << ", OS '" << options.os << "', ";
  if (versioned) {
    std::cout << "version " << versionText << ", revision " << revision << '\n';
  } else {
    std::cout << "no version\n";
  }
  auto print = [width](const char* title, const std::vector<Row>& rows) {
    std::cout << title << '\n';
    for (const Row& row : rows) {
      std::cout << "  " << row.role << std::string(width - row.role.size() + 2, ' ')
                << (row.path.empty() ? "-" : row.path) << '\n';
    }
  };
  print("Directories", directories);
  print("Files", files);
}

}  // namespace

void AddLocateCommands(CLI::App& app) {
  auto locateOptions = std::make_shared<LocateOptions>();
  auto* locate = app.add_subcommand(
      "locate", "Where the folder or file of a role, or the file of a name, lies in a layout");
  auto* query = locate->add_option_group("query", "What to look for (exactly one)");
  locateOptions->folderOption = query->add_option("--folder", locateOptions->folder,
                                                  "Directory role, such as OS_BINARIES_ROOT");
  locateOptions->fileOption = query->add_option(
      "--file", locateOptions->file, "File role: the first file, such as VERSION_FILE");
  query->add_option("--name", locateOptions->name, "File name (letter case ignored)");
  locateOptions->allOption =
      query->add_option("--all", locateOptions->all, "File role: every file of the role");
  query->require_option(1);
  AddReaderOptions(*locate, locateOptions->reader);
  locate->callback([locateOptions] { Locate(*locateOptions); });

  auto tableOptions = std::make_shared<ReaderOptions>();
  auto json = std::make_shared<bool>(false);
  auto* table = app.add_subcommand(
      "table", "Every directory and file role of a layout with its path");
  AddReaderOptions(*table, *tableOptions);
  table->add_flag("--json", *json, "Print a JSON object instead of aligned text");
  table->callback([tableOptions, json] { Table(*tableOptions, *json); });
}

}  // namespace cachepath
