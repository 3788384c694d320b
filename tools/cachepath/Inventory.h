#ifndef CACHEPATH_INVENTORY_H
#define CACHEPATH_INVENTORY_H

// What a cache on disk holds: one walk through the library's directory walker,
// every entry mapped back to the layout, the versions found, and for each
// version and OS name the roles present, missing or of the wrong kind; the
// roles that belong to a build rather than to a service pack once per build;
// and the entries that belong to no role (strays). Uses the library alone, so
// that the benchmarks can run it as the tool does.

#include "EntryKind.h"

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EvDebug;

namespace cachepath {

/// A role with a path: where it was found, or where it belongs.
struct RolePath {
  bool isFile = false;
  std::int64_t role = 0;  ///< an UpdatePatches::DirectoryType or FileType value
  std::string path;
};

/// One version, or one build, for one OS name.
struct InventoryRow {
  std::string os;        ///< the OS name the roles were resolved for
  bool osFound = false;  ///< false when the cache shows no OS name for the version (os is "")
  std::vector<RolePath> present;    ///< entries of the roles the reader resolves
  std::vector<RolePath> missing;    ///< where a role belongs and nothing is
  /// Where a directory belongs something else is, or where a file belongs
  /// something other than a regular file.
  std::vector<RolePath> wrongKind;
  /// Roles whose path needs a key the version's entries do not show (no CU
  /// directory, so no CUNUMBER): neither present nor missing.
  std::vector<RolePath> undetermined;
  /// False when no reader answers for the version's folder structure (its
  /// keys select another one): no role was resolved.
  bool resolved = true;

  bool complete() const { return resolved && missing.empty() && wrongKind.empty(); }
};

/// One version found: the most specific set of version keys that entries show
/// (at least one key).
struct InventoryVersion {
  int folderStruct = 0;
  OxInstallCommonUtils::KeyMap keys;  ///< VERSION, BUILD, SPMAJOR, ... as the paths write them
  /// One per OS name listed, in name order. When the version belongs to a
  /// build (InventoryBuild), the roles of the build are in the build's rows.
  std::vector<InventoryRow> rows;
  std::size_t rowsLeftOut = 0;  ///< OS names the version shows that the cap left out
};

/// A build of versions with service-pack keys (the VERSION and BUILD keys they
/// share): the roles whose paths no service-pack key names, for every OS name
/// the build's entries show.
struct InventoryBuild {
  int folderStruct = 0;
  OxInstallCommonUtils::KeyMap keys;  ///< VERSION and BUILD, as far as the paths write them
  std::vector<InventoryRow> rows;     ///< one per OS name, in name order
};

/// An entry that belongs to no role.
struct Stray {
  std::string path;
  EntryKind kind = EntryKind::kFile;  ///< kFile, kDirectory or kOther (for a link: what it points to)
  /// Where the layout has an element of another kind there (a file where a
  /// directory belongs): that kind (kFile or kDirectory); kMissing when the
  /// layout has nothing there.
  EntryKind layoutHas = EntryKind::kMissing;
  bool wrongKind() const { return layoutHas != EntryKind::kMissing; }
};

/// A symbolic link the walk met, and what it counts as.
struct Link {
  std::string path;
  EntryKind to = EntryKind::kMissing;
};

/// A directory the walk reached a second time (through a loop of links, or a
/// second path to it) and did not walk again.
struct Revisited {
  std::string path;
  std::string first;  ///< the path it was walked under
};

struct InventoryReport {
  std::vector<InventoryVersion> versions;  ///< by FolderStruct, then by version keys
  std::vector<InventoryBuild> builds;      ///< by FolderStruct, then by VERSION and BUILD
  std::vector<Stray> strays;               ///< by path
  std::vector<Link> links;                 ///< by path; none inside payload directories
  std::size_t entries = 0;      ///< entries the walk saw
  std::size_t matched = 0;      ///< of those, the ones in the layout
  /// Entries in payload directories (DVD_ROOT, OS_BINARIES_ROOT, HOTFIXES_ROOT,
  /// CU_HOTFIXES_ROOT, LOOSEUPDATES_ROOT) that the layout does not list: their
  /// content, neither strays nor walked into.
  std::size_t unlisted = 0;
  /// Directories the walker could not read, and links that cannot be followed.
  std::vector<std::string> unreadable;
  std::vector<Revisited> revisited;  ///< by path
  /// The most versions listed, and the most OS rows over all versions: the
  /// larger of kListFloor and the readings of the entries walked.
  std::size_t cap = 0;
  std::size_t versionsLeftOut = 0;  ///< versions found beyond the cap, not listed
  static constexpr std::size_t kListFloor = 1000;
};

struct InventoryRequest {
  const OxInstallCommonUtils::PathMatcher* matcher = nullptr;  ///< with separator "/"
  UpdatePatches::CacheHierarchy* hierarchy = nullptr;  ///< the matcher's; readers write into it
  OxInstallCommonUtils::KeyMap keys;  ///< the reader's key map; MEDIAROOT is the root
  std::string root;                   ///< the directory walked
  std::string os;                     ///< with osGiven: the only OS name reported
  bool osGiven = false;
  EvDebug* log = nullptr;
  /// Called now and then during the walk with the number of entries seen.
  std::function<void(std::size_t entries)> progress;
};

/// Walks `request.root` once and reports. Throws std::runtime_error when a
/// reader cannot be made over the hierarchy.
InventoryReport TakeInventory(const InventoryRequest& request);

}  // namespace cachepath

#endif  // CACHEPATH_INVENTORY_H
