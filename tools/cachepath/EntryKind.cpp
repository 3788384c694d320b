// What an entry on disk counts as: links followed, kinds told apart, and the
// directories a walk has entered.

#include "EntryKind.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace cachepath {
namespace {

EntryState FromStat(const struct stat& info, bool link) {
  EntryState state;
  state.link = link;
  if (S_ISDIR(info.st_mode)) {
    state.kind = EntryKind::kDirectory;
    state.device = info.st_dev;
    state.inode = info.st_ino;
  } else {
    state.kind = S_ISREG(info.st_mode) ? EntryKind::kFile : EntryKind::kOther;
  }
  return state;
}

// A name that a component of the way does not lead to is as missing as one
// that is absent.
EntryState Failed(int error, bool link) {
  EntryState state;
  state.link = link;
  if (error == ENOENT || error == ENOTDIR) return state;
  state.kind = EntryKind::kUnreadable;
  state.error = error;
  return state;
}

// The name itself first, without following it, so that a link is known as
// one; then what it points to.
EntryState Classify(int directory, const char* name) {
  struct stat info;
  if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return Failed(errno, false);
  if (!S_ISLNK(info.st_mode)) return FromStat(info, false);
  if (fstatat(directory, name, &info, 0) != 0) return Failed(errno, true);
  return FromStat(info, true);
}

}  // namespace

EntryState EntryAt(const std::string& path) { return Classify(AT_FDCWD, path.c_str()); }

EntryState EntryAt(int directory, const std::string& name) { return Classify(directory, name.c_str()); }

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kMissing: return "nothing";
    case EntryKind::kFile: return "file";
    case EntryKind::kDirectory: return "directory";
    case EntryKind::kOther: return "other";
    case EntryKind::kUnreadable: return "unreadable";
  }
  return "unreadable";
}

std::size_t WalkedDirectories::Enter(const EntryState& entry, std::size_t id) {
  return entered_.emplace(Identity{entry.device, entry.inode}, id).first->second;
}

}  // namespace cachepath
