// The inventory of a cache on disk: the entry point, and the walk that maps
// every entry back to the layout once and records its readings and values.

#include "InventoryState.h"

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace

InventoryReport Inventory::Run() {
  const PathMatcher::Cursor root = matcher_.Start(request_.root);
  entries_.push_back({kNoEntry, 0, request_.root, true});
  directoryPaths_.push_back(request_.root);
  Descend(0, root);
  if (request_.progress) request_.progress(report_.entries);
  FindVersions();
  for (const Assignment& version : versions_) Report(version);
  std::sort(report_.strays.begin(), report_.strays.end(),
            [](const Stray& a, const Stray& b) { return a.path < b.path; });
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
// in it. A directory that bears out none keeps them all.
//
// The elements that the entries of each directory lie in are collected on
// one stack, `parents_`: a directory's share starts where its walk began.
void Inventory::Descend(std::uint32_t entry, const PathMatcher::Cursor& cursor) {
  const std::size_t first = hits_.size();
  for (const Way& way : cursor.ways()) {
    if (way.complete() && way.element() != PathMatcher::Cursor::kNoElement) {
      hits_.push_back(HitOf(entry, way));
      parents_.push_back(matcher_.Elements()[way.element()].parent);
    }
  }
  const std::size_t last = hits_.size();
  if (!entries_[entry].isDirectory) return;
  const std::size_t below = parents_.size();
  Walk(entry, cursor, AnyPayload(cursor));
  auto borne = [&](const Hit& hit) {
    return std::find(parents_.begin() + static_cast<std::ptrdiff_t>(below), parents_.end(), hit.element) !=
           parents_.end();
  };
  if (std::any_of(hits_.begin() + first, hits_.begin() + last, borne)) {
    for (std::size_t i = first; i < last; ++i) hits_[i].dropped = !borne(hits_[i]);
  }
  parents_.resize(below);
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

void Inventory::Walk(std::uint32_t directory, const PathMatcher::Cursor& cursor, bool payload) {
  const std::string& path = directoryPaths_[entries_[directory].directoryPath];  // a deque: stays put
  std::vector<OxInstallCommonUtils::filedata> listed;
  listed.reserve(kTypicalEntries);
  if (!OxInstallCommonUtils::GetListOfFiles(*request_.log, listed, path)) {
    report_.unreadable.push_back(path);
  }
  PathMatcher::Cursor next;  // one for all entries of the directory
  for (OxInstallCommonUtils::filedata& item : listed) {
    if (++report_.entries % kProgressEvery == 0 && request_.progress) {
      request_.progress(report_.entries);
    }
    const auto kind = item.isDirectory ? PathMatcher::Kind::kDirectory : PathMatcher::Kind::kFile;
    matcher_.Step(cursor, item.name, kind, next);
    if (next.empty()) {
      Unmatched(path, item, cursor, payload);
      continue;
    }
    ++report_.matched;
    const auto index = static_cast<std::uint32_t>(entries_.size());
    std::uint32_t own = 0;
    if (item.isDirectory) {
      own = static_cast<std::uint32_t>(directoryPaths_.size());
      directoryPaths_.push_back(path + "/" + item.name);
    }
    entries_.push_back({directory, own, std::move(item.name), item.isDirectory});
    Descend(index, next);
  }
}

void Inventory::Unmatched(const std::string& directory, const OxInstallCommonUtils::filedata& item,
                          const PathMatcher::Cursor& cursor, bool payload) {
  const auto other = item.isDirectory ? PathMatcher::Kind::kFile : PathMatcher::Kind::kDirectory;
  const PathMatcher::Cursor elsewhere = matcher_.Step(cursor, item.name, other);
  const bool wrongKind = std::any_of(elsewhere.ways().begin(), elsewhere.ways().end(),
                                     [](const Way& way) { return way.complete(); });
  if (!wrongKind && payload) {
    ++report_.unlisted;
    return;
  }
  const std::string path = directory + "/" + item.name;
  if (wrongKind) wrongKindPaths_.insert(path);
  report_.strays.push_back({path, item.isDirectory, wrongKind});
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
