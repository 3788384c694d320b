#ifndef CACHEPATH_ENTRYKIND_H
#define CACHEPATH_ENTRYKIND_H

// What an entry on disk counts as when a cache is checked, for every command
// that looks at one: a symbolic link counts as what it points to (and is
// marked as a link); a directory role takes a directory, a file role a regular
// file, and anything else there is the wrong kind. Also the directories a walk
// has entered, by device and inode, so that a loop or a second path to one
// directory is walked once. Depends on nothing but the system.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include <sys/types.h>

namespace cachepath {

enum class EntryKind {
  kMissing,     ///< nothing there (for a link: it points to nothing)
  kFile,        ///< a regular file
  kDirectory,   ///< a directory
  kOther,       ///< a FIFO, a device, a socket
  kUnreadable,  ///< cannot be looked at: `error` says why (a loop of links, no permission)
};

struct EntryState {
  EntryKind kind = EntryKind::kMissing;
  bool link = false;  ///< the name is a symbolic link; `kind` is what it points to
  int error = 0;      ///< the errno, for kUnreadable
  dev_t device = 0;   ///< of what the entry counts as, for kDirectory
  ino_t inode = 0;
};

/// The state of `path`.
EntryState EntryAt(const std::string& path);
/// The state of `name` in the directory open as `directory`.
EntryState EntryAt(int directory, const std::string& name);

/// Whether the entry fills a directory role (`directoryRole`) or a file role.
inline bool FitsRole(const EntryState& entry, bool directoryRole) {
  return entry.kind == (directoryRole ? EntryKind::kDirectory : EntryKind::kFile);
}

/// "file", "directory", "other", "nothing" or "unreadable".
const char* KindName(EntryKind kind);

/// The directories a walk has entered, each once.
class WalkedDirectories {
 public:
  /// Records the directory `entry` as entered by the walk's `id` and returns
  /// `id`; or, when the walk entered it before, the id it was entered by.
  std::size_t Enter(const EntryState& entry, std::size_t id);

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
  };
  struct IdentityHash {
    std::size_t operator()(const Identity& identity) const {
      return std::hash<unsigned long long>()(static_cast<unsigned long long>(identity.inode) * 31u +
                                             static_cast<unsigned long long>(identity.device));
    }
  };
  std::unordered_map<Identity, std::size_t, IdentityHash> entered_;
};

}  // namespace cachepath

#endif  // CACHEPATH_ENTRYKIND_H
