// The inventory of a cache on disk: the entry point, and the walk that maps
// every entry back to the layout once, as what it counts as, and records its
// readings and values.

#include "InventoryState.h"

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cachepath {
namespace inventory {
namespace {

constexpr std::uint32_t kNoEntry = static_cast<std::uint32_t>(-1);
constexpr std::size_t kProgressEvery = 1024;
constexpr std::size_t kTypicalEntries = 16;  // room made for a directory's listing
constexpr std::size_t kOsKey = static_cast<std::size_t>(QueryKey::kOsName);

// Directories whose content the layout does not list: media, binaries, hotfixes.
bool HoldsPayload(const LayoutElement& element) {
  for (auto role : element.directoryRoles) {
    switch (role) {
      case UpdatePatches::DVD_ROOT:
      case UpdatePatches::OS_BINARIES_ROOT:
      case UpdatePatches::HOTFIXES_ROOT:
      case UpdatePatches::CU_HOTFIXES_ROOT:
      case UpdatePatches::LOOSEUPDATES_ROOT:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  int fd;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace

InventoryReport Inventory::Run() {
  const PathMatcher::Cursor root = matcher_.Start(request_.root);
  entries_.push_back({kNoEntry, 0, request_.root, true});
  directoryPaths_.push_back(request_.root);
  Descend(0, root, false);
  // Linked directories last, each where it is found; one may defer others.
  while (!deferred_.empty()) {
    const Deferred linked = std::move(deferred_.front());
    deferred_.pop_front();
    const std::size_t below = parents_.size();
    Walk(linked.entry, linked.cursor, AnyPayload(linked.cursor));
    KeepBorneOut(linked.firstHit, linked.lastHit, below);
    parents_.resize(below);
  }
  if (request_.progress) request_.progress(report_.entries);
  report_.cap = std::max(InventoryReport::kListFloor, hits_.size());
  FindVersions();
  FindBuilds();
  // Each version gets its share of the rows the cap allows, and at least one.
  const std::size_t quota = std::max<std::size_t>(1, report_.cap / std::max<std::size_t>(1, versions_.size()));
  for (const Assignment& version : versions_) Report(version, quota);
  for (std::size_t b = 0; b < builds_.size(); ++b) ReportBuild(builds_[b], buildVersions_[b]);
  std::sort(report_.strays.begin(), report_.strays.end(),
            [](const Stray& a, const Stray& b) { return a.path < b.path; });
  std::sort(report_.links.begin(), report_.links.end(),
            [](const Link& a, const Link& b) { return a.path < b.path; });
  std::sort(report_.revisited.begin(), report_.revisited.end(),
            [](const Revisited& a, const Revisited& b) { return a.path < b.path; });
  return std::move(report_);
}

bool Inventory::AnyPayload(const PathMatcher::Cursor& cursor) const {
  for (const Way& way : cursor.ways()) {
    if (way.complete() && way.element() != PathMatcher::Cursor::kNoElement &&
        HoldsPayload(matcher_.Elements()[way.element()])) {
      return true;
    }
  }
  return false;
}

std::string Inventory::PathOf(std::uint32_t entry) const {
  const Entry& e = entries_[entry];
  if (e.isDirectory) return directoryPaths_[e.directoryPath];
  const std::string& directory = directoryPaths_[entries_[e.parent].directoryPath];
  std::string path;
  path.reserve(directory.size() + 1 + e.name.size());
  path += directory;
  path += '/';
  path += e.name;
  return path;
}

// Records the entry's readings and tells `parents` the elements they lie in;
// walks a directory, keeping of its readings those that what lies below bears
// out: SP16 under a download centre's build directory reads as a service
// pack and as an OS name, and only the first has a HotfixConfiguration.xml
// in it. A directory that bears out none keeps them all. A linked directory
// is walked after the others (Run).
//
// The elements that the entries of each directory lie in are collected on
// one stack, `parents_`: a directory's share starts where its walk began.
void Inventory::Descend(std::uint32_t entry, const PathMatcher::Cursor& cursor, bool linked) {
  const std::size_t first = hits_.size();
  for (const Way& way : cursor.ways()) {
    if (way.complete() && way.element() != PathMatcher::Cursor::kNoElement) {
      hits_.push_back(HitOf(entry, way));
      parents_.push_back(matcher_.Elements()[way.element()].parent);
    }
  }
  const std::size_t last = hits_.size();
  if (!entries_[entry].isDirectory) return;
  if (linked) {
    deferred_.push_back({entry, cursor, first, last});
    return;
  }
  const std::size_t below = parents_.size();
  Walk(entry, cursor, AnyPayload(cursor));
  KeepBorneOut(first, last, below);
  parents_.resize(below);
}

// Of the directory's readings hits_[firstHit, lastHit), drops those that the
// elements its entries lie in (parents_ from `below` on) do not bear out,
// unless none is borne out.
void Inventory::KeepBorneOut(std::size_t firstHit, std::size_t lastHit, std::size_t below) {
  const auto share = parents_.begin() + static_cast<std::ptrdiff_t>(below);
  // A directory read several ways (one per FolderStruct that has it) looks
  // its readings up in order, not each through all its entries' elements.
  const bool sorted = lastHit - firstHit > 1;
  if (sorted) std::sort(share, parents_.end());
  auto borne = [&](const Hit& hit) {
    return sorted ? std::binary_search(share, parents_.end(), hit.element)
                  : std::find(share, parents_.end(), hit.element) != parents_.end();
  };
  if (std::any_of(hits_.begin() + static_cast<std::ptrdiff_t>(firstHit),
                  hits_.begin() + static_cast<std::ptrdiff_t>(lastHit), borne)) {
    for (std::size_t i = firstHit; i < lastHit; ++i) hits_[i].dropped = !borne(hits_[i]);
  }
}

// The hit of `way`, its values interned. Consecutive hits mostly give the
// same values (the files of one directory): the last ones are reused.
Inventory::Hit Inventory::HitOf(std::uint32_t entry, const Way& way) {
  Hit hit{entry, way.element(), Assignment(), kNoValue};
  const int folderStruct = matcher_.Elements()[hit.element].folderStruct;
  bool same = !hits_.empty() && hits_.back().assignment.folderStruct == folderStruct;
  for (std::size_t k = 0; k < kQueryKeyCount && same; ++k) {
    const auto key = static_cast<QueryKey>(k);
    const std::uint32_t last = k == kOsKey ? hits_.back().os : hits_.back().assignment.values[k];
    same = way.has(key) ? last != kNoValue && texts_[last] == way.value(key) : last == kNoValue;
  }
  if (same) {
    hit.assignment = hits_.back().assignment;
    hit.os = hits_.back().os;
    return hit;
  }
  hit.assignment.folderStruct = folderStruct;
  for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
    const auto key = static_cast<QueryKey>(k);
    const std::uint32_t value = way.has(key) ? Intern(way.value(key)) : kNoValue;
    if (k == kOsKey) {
      hit.os = value;
      hit.assignment.values[k] = kNoValue;
    } else {
      hit.assignment.values[k] = value;
      if (value != kNoValue) hit.assignment.mask |= 1u << k;
    }
  }
  return hit;
}

// Lists the directory and maps each entry back to the layout, as what it
// counts as (EntryKind.h). A directory the walk has been in already, by
// another path, is reported and not listed again.
void Inventory::Walk(std::uint32_t directory, const PathMatcher::Cursor& cursor, bool payload) {
  const std::string& path = directoryPaths_[entries_[directory].directoryPath];  // a deque: stays put
  std::vector<OxInstallCommonUtils::filedata> listed;
  std::vector<EntryState> states;
  {
    // Open only while its entries are looked at: the walk below goes deep.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) {
      report_.unreadable.push_back(path);
      return;
    }
    const EntryState self = EntryAt(fd.fd, ".");
    const std::size_t first = self.kind == EntryKind::kDirectory ? walked_.Enter(self, directory) : directory;
    if (first != directory) {
      report_.revisited.push_back({path, PathOf(static_cast<std::uint32_t>(first))});
      return;
    }
    listed.reserve(kTypicalEntries);
    if (!OxInstallCommonUtils::GetListOfFiles(*request_.log, listed, path)) {
      report_.unreadable.push_back(path);
    }
    // The walker tells a directory from the rest without following links;
    // the rest is looked at. What cannot be looked at (in a directory without
    // search permission) counts as the walker saw it.
    states.resize(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EntryState& state = states[i];
      state.kind = EntryKind::kDirectory;
      if (listed[i].isDirectory) continue;
      state = EntryAt(fd.fd, listed[i].name);
      if (state.kind == EntryKind::kUnreadable && !state.link) state.kind = EntryKind::kFile;
    }
  }
  PathMatcher::Cursor next;  // one for all entries of the directory
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (++report_.entries % kProgressEvery == 0 && request_.progress) {
      request_.progress(report_.entries);
    }
    const EntryState& state = states[i];
    std::string& name = listed[i].name;
    const bool isDirectory = state.kind == EntryKind::kDirectory;
    const bool stepped = isDirectory || state.kind == EntryKind::kFile;
    if (stepped) {
      matcher_.Step(cursor, name, isDirectory ? PathMatcher::Kind::kDirectory : PathMatcher::Kind::kFile, next);
    }
    if (!stepped || next.empty()) {
      Unmatched(path + "/" + name, state, name, cursor, payload);
      continue;
    }
    ++report_.matched;
    if (state.link) report_.links.push_back({path + "/" + name, state.kind});
    const auto index = static_cast<std::uint32_t>(entries_.size());
    std::uint32_t own = 0;
    if (isDirectory) {
      own = static_cast<std::uint32_t>(directoryPaths_.size());
      directoryPaths_.push_back(path + "/" + name);
    }
    entries_.push_back({directory, own, std::move(name), isDirectory});
    Descend(index, next, state.link);
  }
}

// An entry the layout has nothing of its kind for: content of a payload
// directory, a stray, or a link that leads nowhere.
void Inventory::Unmatched(const std::string& path, const EntryState& state, const std::string& name,
                          const PathMatcher::Cursor& cursor, bool payload) {
  // Where the layout has an element of another kind; for what is neither a
  // file nor a directory, of either kind.
  EntryKind layoutHas = EntryKind::kMissing;
  for (const EntryKind kind : {EntryKind::kFile, EntryKind::kDirectory}) {
    if (kind == state.kind || layoutHas != EntryKind::kMissing) continue;
    const PathMatcher::Cursor elsewhere = matcher_.Step(
        cursor, name, kind == EntryKind::kFile ? PathMatcher::Kind::kFile : PathMatcher::Kind::kDirectory);
    if (std::any_of(elsewhere.ways().begin(), elsewhere.ways().end(),
                    [](const Way& way) { return way.complete(); })) {
      layoutHas = kind;
    }
  }
  if (layoutHas == EntryKind::kMissing && payload) {
    ++report_.unlisted;
    return;
  }
  if (state.link) report_.links.push_back({path, state.kind});
  switch (state.kind) {
    case EntryKind::kMissing:
      return;  // a link to nothing: where a role belongs, the role is missing
    case EntryKind::kUnreadable:
      report_.unreadable.push_back(path);
      return;
    default:
      break;
  }
  if (layoutHas != EntryKind::kMissing) wrongKindPaths_.insert(path);
  report_.strays.push_back({path, state.kind, layoutHas});
}

std::uint32_t Inventory::Intern(std::string_view text) {
  auto known = valueIds_.find(text);
  if (known != valueIds_.end()) return known->second;
  texts_.emplace_back(text);
  char* end = nullptr;
  const long long number = std::strtoll(texts_.back().c_str(), &end, 10);
  numbers_.push_back({!texts_.back().empty() && *end == '\0', number});
  const auto id = static_cast<std::uint32_t>(texts_.size() - 1);
  valueIds_.emplace(texts_.back(), id);
  return id;
}

}  // namespace inventory

InventoryReport TakeInventory(const InventoryRequest& request) {
  inventory::Inventory inventory(request);
  return inventory.Run();
}

}  // namespace cachepath
