// The directory search: listing one directory, searching a tree for a file
// at a given depth, and path arithmetic.

#include <OxInstallCommonUtils/FileSearcher.h>

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <unistd.h>

namespace OxInstallCommonUtils {
namespace {

constexpr char kSeparator = '/';
constexpr int kListLevel = 16;
constexpr int kWalkLevel = 20;
// Room made for a directory's entries up front, to spare the first regrowths.
constexpr std::size_t kTypicalEntries = 32;

// What a search has put into the caller's output vector, so that the "already
// there" test stays cheap when thousands of paths are found. The index maps a
// path's hash to its position in the vector (the strings move when the vector
// grows, positions do not). It is built only once the vector is past a handful
// of paths, then kept in step with every path appended.
class FoundPaths {
 public:
  explicit FoundPaths(std::vector<std::string>& paths) : paths_(paths) {}

  // Appends `path` unless the vector holds it already; the appended element,
  // or null.
  const std::string* Insert(std::string path) {
    if (!indexing_ && paths_.size() <= kLinearLimit) {
      for (const std::string& known : paths_) {
        if (known == path) return nullptr;
      }
      paths_.push_back(std::move(path));
      return &paths_.back();
    }
    if (!indexing_) {
      index_.reserve(paths_.size() * 2);
      for (std::size_t i = 0; i < paths_.size(); ++i) index_.emplace(HashOf(paths_[i]), i);
      indexing_ = true;
    }
    const std::size_t hash = HashOf(path);
    for (auto [it, end] = index_.equal_range(hash); it != end; ++it) {
      if (paths_[it->second] == path) return nullptr;
    }
    index_.emplace(hash, paths_.size());
    paths_.push_back(std::move(path));
    return &paths_.back();
  }

 private:
  static constexpr std::size_t kLinearLimit = 16;
  static std::size_t HashOf(std::string_view path) { return std::hash<std::string_view>()(path); }

  std::vector<std::string>& paths_;
  std::unordered_multimap<std::size_t, std::size_t> index_;
  bool indexing_ = false;
};

// GetListOfFiles, with the walker's result.
CLmError ListFiles(EvDebug& log, std::vector<filedata>& files, const std::string& currentDirectory) {
  log.DebugLvl("GetListOfFiles", kListLevel, "Called function with currentDirectory [%s]",
               currentDirectory.c_str());
  return CLmDirectory::Walk(currentDirectory, &files, 0, true, populateData);
}

// A listing that failed, noted when the caller asked for it.
void NoteUnreadable(const CLmError& result, const std::string& directory,
                    std::vector<UnreadableDirectory>* unreadable) {
  if (unreadable == nullptr || !result.IsError()) return;
  const auto& details = result.Details();
  unreadable->push_back({directory, details ? details->systemError : 0});
}

// GetListOfDirectories; a listing that fails is noted in `unreadable`.
bool ListDirectories(EvDebug& log, std::vector<std::string>& directories,
                     const std::string& currentDirectory,
                     std::vector<UnreadableDirectory>* unreadable) {
  static const char kFunction[] = "GetListOfDirectories";
  log.DebugLvl(kFunction, kListLevel, "Called function with currentDirectory [%s]",
               currentDirectory.c_str());
  std::vector<filedata> entries;
  entries.reserve(kTypicalEntries);
  // A walker error keeps what was listed.
  NoteUnreadable(ListFiles(log, entries, currentDirectory), currentDirectory, unreadable);

  bool found = false;
  for (const filedata& entry : entries) {
    if (!entry.isDirectory) continue;
    found = true;
    std::string path;
    path.reserve(currentDirectory.size() + entry.name.size() + 1);
    path += currentDirectory;
    path += entry.name;
    path += kSeparator;
    directories.push_back(std::move(path));
  }
  if (log.getDebugLevel() >= kListLevel) {
    for (const std::string& directory : directories) {
      log.DebugLvl(kFunction, kListLevel, "Directory found: %s", directory.c_str());
    }
  }
  return found;
}

bool Search(EvDebug& log, FoundPaths& found, const std::string& filename,
            std::string currentDirectory, int levelsToSearch,
            std::vector<UnreadableDirectory>* unreadable) {
  static const char kFunction[] = "SearchDirectoryForFile";
  log.DebugLvl(kFunction, kListLevel,
               "Called function with filename [%s], currentDirectory [%s], levelsToSearch [%d]",
               filename.c_str(), currentDirectory.c_str(), levelsToSearch);
  if (filename.empty() || currentDirectory.empty()) return false;
  // Every directory gets its separator, a one-letter relative name included,
  // so that names are never glued to it.
  if (currentDirectory.back() != kSeparator) currentDirectory += kSeparator;

  if (levelsToSearch > 1) {
    std::vector<std::string> subdirectories;
    ListDirectories(log, subdirectories, currentDirectory, unreadable);
    bool added = false;
    for (std::string& subdirectory : subdirectories) {
      added |= Search(log, found, filename, std::move(subdirectory), levelsToSearch - 1, unreadable);
    }
    return added;
  }

  std::vector<filedata> entries;
  entries.reserve(kTypicalEntries);
  NoteUnreadable(ListFiles(log, entries, currentDirectory), currentDirectory, unreadable);
  for (const filedata& entry : entries) {
    if (entry.name != filename) continue;
    std::string path = std::move(currentDirectory);
    path += filename;
    const std::string* added = found.Insert(std::move(path));
    if (!added) return false;
    log.DebugLvl(kFunction, kListLevel, "Path found: [%s]", added->c_str());
    return true;  // a directory holds one entry of a name
  }
  return false;
}

}  // namespace

CLmError populateData(const char* directory, const char* name, bool isDirectory, void* context) {
  // The walker passes no log through; this one has no file and its messages
  // go nowhere unless a build wires it up.
  EvDebug log(static_cast<EvDebugFileInstance*>(nullptr));
  if (directory && name && context) {
    log.DebugLvl("populateData", kWalkLevel, "Walking through folder [%s%c%s]", directory,
                 kSeparator, name);
    static_cast<std::vector<filedata>*>(context)->emplace_back(name, isDirectory);
    return CLmError::Success();
  }
  log.Debug("populateData", "At lease one input param [%s], [%s] or context is empty.",
            directory ? directory : "NULL", name ? name : "NULL");
  return FXErrorUtil::ErrorHResult(
      FXCodeLocation{"OxInstallFileSearcher",
                     "CLmError OxInstallCommonUtils::populateData(const char*, const char*, "
                     "bool, void*)",
                     20},
      -1, "Invalid input param detected.");
}

bool GetListOfFiles(EvDebug& log, std::vector<filedata>& files, std::string currentDirectory) {
  return !ListFiles(log, files, currentDirectory).IsError();
}

bool GetListOfDirectories(EvDebug& log, std::vector<std::string>& directories,
                          std::string currentDirectory) {
  return ListDirectories(log, directories, currentDirectory, nullptr);
}

bool SearchDirectoryForFile(EvDebug& log, std::vector<std::string>& paths, std::string filename,
                            std::string currentDirectory, int levelsToSearch) {
  FoundPaths found(paths);
  return Search(log, found, filename, std::move(currentDirectory), levelsToSearch, nullptr);
}

bool SearchDirectoryForFile(EvDebug& log, std::vector<std::string>& paths, std::string filename,
                            std::string currentDirectory, int levelsToSearch,
                            std::vector<UnreadableDirectory>& unreadable) {
  FoundPaths found(paths);
  return Search(log, found, filename, std::move(currentDirectory), levelsToSearch, &unreadable);
}

bool GetLevelsToFileFromRoot(EvDebug& log, int& levels, const std::string& path,
                             const std::string& filename, const std::string& root) {
  static const char kFunction[] = "GetLevelsToFileFromRoot";
  log.DebugLvl(kFunction, kListLevel, "Called function with path [%s], filename [%s], root [%s]",
               path.c_str(), filename.c_str(), root.c_str());
  if (path.empty() || filename.empty() || root.empty()) return false;

  levels = 0;
  bool inElement = false;
  std::size_t length = 0;
  // A root as long as the path or longer leaves nothing to count.
  for (std::size_t i = root.size(); i < path.size(); ++i) {
    if (path[i] == kSeparator) {
      if (inElement && length >= 1) ++levels;
      length = 0;
      inElement = false;
    } else {
      inElement = true;
      ++length;
    }
  }
  if (inElement) ++levels;
  log.DebugLvl(kFunction, kListLevel, "Levels to file is [%d]", levels);
  return true;
}

bool GetLastPathElement(EvDebug& log, std::string& element, std::string path) {
  static const char kFunction[] = "GetLastPathElement";
  log.DebugLvl(kFunction, kListLevel, "Called function with path [%s]", path.c_str());
  if (path.empty()) return false;

  std::size_t end = path.size();  // one past the element's last character
  if (path[end - 1] == kSeparator) --end;
  const std::size_t slash = end == 0 ? std::string::npos : path.rfind(kSeparator, end - 1);
  const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
  element = path.substr(begin, end - begin);
  log.DebugLvl(kFunction, kListLevel, "Last element is [%s]", element.c_str());
  return true;
}

int OxInstallAccess(const char* path, int mode) { return access(path, mode); }

int OxInstallmystat(const char* path, struct stat* buffer) { return stat(path, buffer); }

}  // namespace OxInstallCommonUtils
