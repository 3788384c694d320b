// cachepath locate, cachepath table: the folder-structure reader's answers for
// one layout, one OS name and one version.

#include "Commands.h"
#include "VersionText.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>

namespace cachepath {
namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;

// What locate and table share: the layout, the keys, the OS, the version, the log.
struct ReaderOptions {
  std::string layout;
  std::string layoutFile;
  std::string root;
  std::vector<std::string> keys;  // NAME=VALUE
  std::string os;
  std::string version;
  int revision = 0;
  bool revisionGiven = false;
  bool relative = false;
  std::string separator = "/";
  std::string logFile;
  int logLevel = -1;  // unset: 20 with a log file
};

void AddReaderOptions(CLI::App& command, ReaderOptions& options) {
  auto* layout = command.add_option("--layout", options.layout,
                                    "Built-in layout (see 'cachepath layouts'); default local-sbs");
  command.add_option("--layout-file", options.layoutFile, "Read the layout from this XML file")
      ->excludes(layout);
  command.add_option("--root", options.root, "The media root: the MEDIAROOT key");
  command.add_option("--key", options.keys,
                     "NAME=VALUE for the reader's key map (repeatable; --root wins for MEDIAROOT)");
  command.add_option("--os", options.os,
                     "OS name, such as linux-x8664 or WinX64 (default: empty, no platform family)");
  command.add_option("--version", options.version,
                     "Product version in a form 'cachepath version parse' reads, such as "
                     "V11B80SP16_1234:UP7_0 (default: none, keys come from --key)");
  command.add_option("--revision", options.revision, "Revision id of the service pack")
      ->each([&options](const std::string&) { options.revisionGiven = true; });
  command.add_flag("--relative", options.relative, "Paths relative to the root folder");
  command.add_option("--separator", options.separator, "Text between names (default /)");
  command.add_option("--log", options.logFile, "Append the library's debug log to this file");
  command.add_option("--log-level", options.logLevel,
                     "Level of the debug log (default 20 with --log, which traces every step)");
}

template <class Enum>
std::string RoleNames(const RkEnumInfo& info) {
  std::string names;
  for (std::size_t i = 0; i < info.count; ++i) {
    if (!names.empty()) names += ", ";
    names += info.values[i].name;
  }
  return names;
}

// The role named `name` (letter case ignored); a usage error listing the valid
// names otherwise.
template <class Enum>
Enum FindRole(const std::string& name, const RkEnumInfo& info, const char* kind) {
  for (std::size_t i = 0; i < info.count; ++i) {
    if (strcasecmp(info.values[i].name, name.c_str()) == 0) {
      return static_cast<Enum>(info.values[i].value);
    }
  }
  Fail(kUsage, "unknown " + std::string(kind) + " role '" + name + "'; valid roles: " +
                   RoleNames<Enum>(info));
}

const char* RoleName(const RkEnumInfo& info, std::int64_t value) {
  const char* name = info.NameOf(value);
  return name ? name : "?";
}

std::unique_ptr<UpdatePatches::CacheHierarchy> LoadHierarchy(const ReaderOptions& options,
                                                             EvDebug& log, std::string& origin) {
  if (options.layoutFile.empty()) {
    const Layout& layout = FindLayout(options.layout.empty() ? "local-sbs" : options.layout);
    origin = std::string("layout ") + layout.name;
    return DecodeHierarchy(layout.text, origin);
  }
  origin = options.layoutFile;
  std::FILE* file = std::fopen(options.layoutFile.c_str(), "rb");
  if (!file) Fail(kUsage, options.layoutFile + ": " + std::strerror(errno));
  struct stat info;
  const bool isDirectory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
  std::fclose(file);
  if (isDirectory) Fail(kUsage, options.layoutFile + ": " + std::strerror(EISDIR));

  RkMessageBase* decoded = nullptr;
  const bool ok =
      OxInstallCommonUtils::XmlFileTool::GetXMLFromFile(log, options.layoutFile.c_str(), &decoded);
  std::unique_ptr<RkMessageBase> message(decoded);
  if (!ok || !message) Fail(kFailure, options.layoutFile + " is not a valid XML message document");
  auto* hierarchy = dynamic_cast<UpdatePatches::CacheHierarchy*>(message.get());
  if (!hierarchy) {
    Fail(kFailure, options.layoutFile + " holds a " + message->className() +
                       ", not an UpdatePatches_CacheHierarchy");
  }
  message.release();
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(hierarchy);
}

KeyMap ReaderKeys(const ReaderOptions& options) {
  KeyMap keys;
  for (const std::string& pair : options.keys) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) {
      Fail(kUsage, "--key takes NAME=VALUE, not '" + pair + "'");
    }
    keys[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  if (!options.root.empty()) keys["MEDIAROOT"] = options.root;
  return keys;
}

FullVersion QueryVersion(const ReaderOptions& options) {
  FullVersion version;
  if (!options.version.empty()) {
    std::string error;
    if (!ParseVersionText(options.version, version, error)) Fail(kUsage, error);
  }
  if (options.revisionGiven) version.Set(VF_REVISIONID, options.revision);
  return version;
}

// A reader over the chosen layout, with the log the options ask for. Members are
// declared so that the reader goes before the document and the log.
class Session {
 public:
  explicit Session(const ReaderOptions& options) : version_(QueryVersion(options)) {
    if (!options.logFile.empty()) {
      file_ = std::make_unique<EvDebugFileInstance>(options.logFile);
      if (!file_->IsOpen()) {
        Fail(kUsage, options.logFile + ": cannot open the log file: " + std::strerror(errno));
      }
    }
    const int level = options.logLevel >= 0 ? options.logLevel : (file_ ? 20 : 0);
    log_ = std::make_unique<EvDebug>(file_.get(), level);
    // The tool repeats the library's failure messages in its own error.
    log_->setSink([this](const char*, int lvl, const std::string& text) {
      if (lvl < 0) lastFailure_ = text;
    });
    hierarchy_ = LoadHierarchy(options, *log_, origin_);
    if (CreateFolderStructReader(reader_, log_.get(), hierarchy_.get(), ReaderKeys(options),
                                 version_, options.separator) != 0) {
      Fail(kFailure, "no reader over " + origin_ + ": " + lastFailure_);
    }
  }
  ~Session() { DestroyFolderStructReader(reader_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const IFolderStruct& reader() const { return *reader_; }
  const FullVersion& version() const { return version_; }
  const std::string& origin() const { return origin_; }
  const UpdatePatches::CacheHierarchy& hierarchy() const { return *hierarchy_; }

 private:
  FullVersion version_;
  std::unique_ptr<EvDebugFileInstance> file_;
  std::unique_ptr<EvDebug> log_;
  std::string lastFailure_;
  std::string origin_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
  IFolderStruct* reader_ = nullptr;
};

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
  const ReaderOptions& ro = options.reader;
  // Roles are checked before anything is read, so a typing mistake is reported first.
  std::string what;
  std::vector<std::string> paths;
  if (options.folderOption->count() > 0) {
    const auto role = FindRole<UpdatePatches::DirectoryType>(
        options.folder, UpdatePatches::DirectoryTypeInfo(), "directory");
    Session session(ro);
    what = std::string("folder of role ") + RoleName(UpdatePatches::DirectoryTypeInfo(), role);
    paths.push_back(session.reader().GetFolderLocation(role, ro.os, session.version(), ro.relative));
    if (paths.back().empty()) paths.clear();
    if (paths.empty()) Fail(kFailure, "no " + what + " for OS '" + ro.os + "' in " + session.origin());
  } else if (options.fileOption->count() > 0 || options.allOption->count() > 0) {
    const bool every = options.allOption->count() > 0;
    const std::string& name = every ? options.all : options.file;
    const auto role = FindRole<UpdatePatches::FileType>(name, UpdatePatches::FileTypeInfo(), "file");
    Session session(ro);
    what = std::string("file of role ") + RoleName(UpdatePatches::FileTypeInfo(), role);
    if (every) {
      paths = session.reader().GetFileLocations(role, ro.os, session.version(), ro.relative);
    } else {
      paths.push_back(session.reader().GetFileLocation(role, ro.os, session.version(), ro.relative));
      if (paths.back().empty()) paths.clear();
    }
    if (paths.empty()) Fail(kFailure, "no " + what + " for OS '" + ro.os + "' in " + session.origin());
  } else {
    Session session(ro);
    paths.push_back(
        session.reader().GetFileLocation(options.name, ro.os, session.version(), ro.relative));
    if (paths.back().empty()) {
      Fail(kFailure, "no file named '" + options.name + "' for OS '" + ro.os + "' in " +
                         session.origin());
    }
  }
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

void Table(const ReaderOptions& options, bool json) {
  Session session(options);
  const auto& reader = dynamic_cast<const OxInstallCommonUtils::XmlCacheReader&>(session.reader());
  LayoutRoles roles;
  if (const auto* chosen = reader.GetFolderStruct()) {
    for (const auto& top : chosen->getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
      CollectRoles(top, roles);
    }
  }
  struct Row {
    const char* role;
    std::string path;  // empty: nothing found
  };
  std::vector<Row> directories;
  std::vector<Row> files;
  for (std::int64_t value : roles.directories) {
    directories.push_back(
        {RoleName(UpdatePatches::DirectoryTypeInfo(), value),
         reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(value), options.os,
                                  session.version(), options.relative)});
  }
  for (std::int64_t value : roles.files) {
    files.push_back({RoleName(UpdatePatches::FileTypeInfo(), value),
                     reader.GetFileLocation(static_cast<UpdatePatches::FileType>(value), options.os,
                                            session.version(), options.relative)});
  }
  // Without --version and --revision the query carries no version at all.
  const bool versioned = !options.version.empty() || options.revisionGiven;
  const std::string versionText = versioned ? session.version().formatted_str(FS_FULL) : "";
  const int revision = session.version().Get(VF_REVISIONID);

  if (json) {
    auto section = [](const std::vector<Row>& rows) {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const Row& row : rows) {
        object[row.role] = row.path.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.path);
      }
      return object;
    };
    nlohmann::ordered_json out;
    out["layout"] = session.origin();
    out["os"] = options.os;
    out["version"] = versioned ? nlohmann::ordered_json(versionText) : nlohmann::ordered_json();
    out["revision"] = versioned ? nlohmann::ordered_json(revision) : nlohmann::ordered_json();
    out["separator"] = options.separator;
    out["relative"] = options.relative;
    out["directories"] = section(directories);
    out["files"] = section(files);
    std::cout << out.dump(2) << '\n';
    return;
  }
  std::size_t width = 0;
  for (const auto* rows : {&directories, &files}) {
    for (const Row& row : *rows) width = std::max(width, std::strlen(row.role));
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
      std::cout << "  " << row.role << std::string(width - std::strlen(row.role) + 2, ' ')
                << (row.path.empty() ? "-" : row.path) << '\n';
    }
  };
  print("Directories", directories);
  print("Files", files);
}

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

}  // namespace
CACHEPATH_REGISTER(30, AddLocateCommands);
}  // namespace cachepath
