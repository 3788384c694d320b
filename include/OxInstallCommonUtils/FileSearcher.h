#ifndef OXINSTALLCOMMONUTILS_FILESEARCHER_H
#define OXINSTALLCOMMONUTILS_FILESEARCHER_H

// Looking at a directory tree on disk: listing one directory, searching a tree
// for a file at a given depth, and path arithmetic. Paths use "/" throughout.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/LmUtils.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>  // struct stat for OxInstallmystat

class EvDebug;

namespace OxInstallCommonUtils {

/// One entry of a directory as the walker reports it.
struct filedata {
  filedata(std::string entryName, bool entryIsDirectory)
      : name(std::move(entryName)), isDirectory(entryIsDirectory) {}

  std::string name;  ///< the entry's name, without its directory
  bool isDirectory;  ///< true for a directory (a symbolic link is not one)
};

/// The walker callback of GetListOfFiles: appends the entry to the
/// std::vector<filedata> that `context` points to. An error result when the
/// directory, the name or the context is missing. Not meant for callers; it is
/// exported so that it can be tested.
OXICU_API CLmError populateData(const char* directory, const char* name, bool isDirectory,
                                void* context);

/// Appends the entries of `currentDirectory` to `files`; false when the
/// directory cannot be read (entries reported before the failure stay).
OXICU_API bool GetListOfFiles(EvDebug& log, std::vector<filedata>& files,
                              std::string currentDirectory);

/// Appends `currentDirectory` + name + "/" for each subdirectory to
/// `directories`; true when at least one was found. `currentDirectory` is
/// expected to end with "/".
OXICU_API bool GetListOfDirectories(EvDebug& log, std::vector<std::string>& directories,
                                    std::string currentDirectory);

/// Appends to `paths` every entry named `filename` (exact case) that lies
/// `levelsToSearch` - 1 directory levels below `currentDirectory` (1 or less:
/// the directory itself), skipping paths already in `paths`. True when at
/// least one path was added.
OXICU_API bool SearchDirectoryForFile(EvDebug& log, std::vector<std::string>& paths,
                                      std::string filename, std::string currentDirectory,
                                      int levelsToSearch);

/// A directory that a search could not list.
struct UnreadableDirectory {
  std::string path;  ///< as the search names it, ending in "/"
  int error;         ///< the system's reason (errno): EACCES, ENAMETOOLONG, ...
};

/// SearchDirectoryForFile that also tells what it could not look at: the same
/// search, the same paths added, the same log lines, and in `unreadable` (after
/// whatever it holds) each directory on the way that could not be listed, in
/// the order met. A directory that cannot be listed hides whatever lies in it,
/// which the search above ignores.
OXICU_API bool SearchDirectoryForFile(EvDebug& log, std::vector<std::string>& paths,
                                      std::string filename, std::string currentDirectory,
                                      int levelsToSearch,
                                      std::vector<UnreadableDirectory>& unreadable);

/// Sets `levels` to the number of non-empty path elements of `path` after its
/// first root.size() characters (0 when `root` is as long as `path` or longer).
/// False, `levels` untouched, when an argument is empty.
OXICU_API bool GetLevelsToFileFromRoot(EvDebug& log, int& levels, const std::string& path,
                                       const std::string& filename, const std::string& root);

/// Sets `element` to the last element of `path`, ignoring one trailing "/".
/// False, `element` untouched, when `path` is empty.
OXICU_API bool GetLastPathElement(EvDebug& log, std::string& element, std::string path);

/// The system's access() for `path` and `mode`.
OXICU_API int OxInstallAccess(const char* path, int mode);

/// The system's stat() for `path` (64-bit sizes and offsets on 64-bit Linux).
OXICU_API int OxInstallmystat(const char* path, struct stat* buffer);

}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_FILESEARCHER_H
