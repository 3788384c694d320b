// The inventory of a cache on disk: the walk, the versions found, and the
// roles of each version and OS name.

#include "Inventory.h"

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <strings.h>

namespace cachepath {
namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::kQueryKeyCount;
using OxInstallCommonUtils::LayoutElement;
using OxInstallCommonUtils::PathMatch;
using OxInstallCommonUtils::PathMatcher;
using OxInstallCommonUtils::QueryKey;
using OxInstallCommonUtils::QueryKeyName;
using Way = PathMatcher::Cursor::Way;

constexpr std::uint32_t kNoEntry = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kNoValue = static_cast<std::uint32_t>(-1);
constexpr std::size_t kProgressEvery = 1024;
constexpr std::size_t kTypicalEntries = 16;  // room made for a directory's listing
// The version keys: every query key but the OS name, as bits by QueryKey.
constexpr std::size_t kOsKey = static_cast<std::size_t>(QueryKey::kOsName);
constexpr unsigned kOsBit = 1u << kOsKey;
constexpr unsigned kVersionBits = ((1u << kQueryKeyCount) - 1) & ~kOsBit;

// The version keys in the order versions are sorted and written.
constexpr QueryKey kVersionOrder[] = {QueryKey::kVersion,  QueryKey::kBuild,
                                      QueryKey::kSpMajor,  QueryKey::kSpMinor,
                                      QueryKey::kTransactionId, QueryKey::kRevisionId,
                                      QueryKey::kCuNumber};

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

bool Has(unsigned mask, std::size_t key) { return (mask >> key) & 1u; }
bool Within(unsigned inner, unsigned outer) { return (inner & outer) == inner; }

// Values of some version keys in one folder structure, each value an index
// into the inventory's table of texts.
struct Assignment {
  int folderStruct = 0;
  unsigned mask = 0;
  std::array<std::uint32_t, kQueryKeyCount> values{};

  // The same keys and values, limited to `keys`.
  Assignment Projected(unsigned keys) const {
    Assignment projected = *this;
    projected.mask = mask & keys;
    for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
      if (!Has(projected.mask, k)) projected.values[k] = kNoValue;
    }
    return projected;
  }
  bool operator==(const Assignment& other) const {
    return folderStruct == other.folderStruct && mask == other.mask && values == other.values;
  }
};
struct AssignmentHash {
  std::size_t operator()(const Assignment& a) const {
    std::size_t hash = std::hash<int>()(a.folderStruct) * 31 + a.mask;
    for (std::uint32_t value : a.values) hash = hash * 1000003u ^ value;
    return hash;
  }
};
// The key of an assignment at one element in the sorted index of hits.
std::size_t KeyAt(std::size_t element, const Assignment& assignment) {
  return AssignmentHash()(assignment) * 131 + element;
}

class Inventory {
 public:
  explicit Inventory(const InventoryRequest& request) : request_(request), matcher_(*request.matcher) {}
  ~Inventory() {
    for (auto& [folderStruct, reader] : readers_) DestroyFolderStructReader(reader);
  }
  Inventory(const Inventory&) = delete;
  Inventory& operator=(const Inventory&) = delete;

  InventoryReport Run() {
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

 private:
  struct Entry {
    std::uint32_t parent;
    std::uint32_t directoryPath;  // for a directory: its index in directoryPaths_
    std::string name;
    bool isDirectory;
  };
  // One reading of an entry: the element, the version keys and the OS name
  // (a value id, or kNoValue) that the path gives.
  struct Hit {
    std::uint32_t entry;
    std::size_t element;
    Assignment assignment;
    std::uint32_t os;
    bool dropped = false;  // a reading of a directory that its entries do not bear out
  };
  // What a version expects for one OS name: the elements the reader resolves
  // each role to.
  struct Expected {
    bool isFile;
    std::int64_t role;
    std::size_t element;
  };

  bool AnyPayload(const PathMatcher::Cursor& cursor) const {
    for (const Way& way : cursor.ways()) {
      if (way.complete() && way.element() != PathMatcher::Cursor::kNoElement &&
          HoldsPayload(matcher_.Elements()[way.element()])) {
        return true;
      }
    }
    return false;
  }

  std::string PathOf(std::uint32_t entry) const {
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
  void Descend(std::uint32_t entry, const PathMatcher::Cursor& cursor) {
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
  Hit HitOf(std::uint32_t entry, const Way& way) {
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

  void Walk(std::uint32_t directory, const PathMatcher::Cursor& cursor, bool payload) {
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

  void Unmatched(const std::string& directory, const OxInstallCommonUtils::filedata& item,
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

  std::uint32_t Intern(std::string_view text) {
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

  // The versions: the most specific sets of version keys that entries show,
  // joined where branches carry different keys of one version.
  void FindVersions() {
    std::unordered_set<Assignment, AssignmentHash> distinct;
    elementMasks_.resize(matcher_.Elements().size());
    const Hit* previous = nullptr;
    for (const Hit& hit : hits_) {
      if (hit.dropped) continue;
      const Assignment& assignment = hit.assignment;
      std::vector<unsigned>& elementMasks = elementMasks_[hit.element];
      if (std::find(elementMasks.begin(), elementMasks.end(), assignment.mask) == elementMasks.end()) {
        elementMasks.push_back(assignment.mask);
      }
      hitIndex_.emplace_back(KeyAt(hit.element, assignment), &hit);
      const std::string_view os = OsOf(hit);
      const bool repeated = previous != nullptr && previous->assignment == assignment;
      if (os.data() != nullptr && !(repeated && OsOf(*previous) == os)) {
        std::set<std::string, std::less<>>& names = osNames_[assignment];
        if (names.find(os) == names.end()) names.emplace(os);
      }
      if (!repeated) {
        masks_[assignment.folderStruct].insert(assignment.mask);
        distinct.insert(assignment);
      }
      previous = &hit;
    }
    std::sort(hitIndex_.begin(), hitIndex_.end());
    versions_ = Maximal(std::vector<Assignment>(distinct.begin(), distinct.end()));
    // The download centre's updates name no transaction id, its media no
    // update pack: such branches join where they agree, until no two can.
    for (;;) {
      std::vector<Assignment> joins = Joins();
      if (joins.empty()) break;
      joins.insert(joins.end(), versions_.begin(), versions_.end());
      versions_ = Maximal(std::move(joins));
    }
    // Entries that show no version key (the media root) belong to every
    // version; alone they make none.
    versions_.erase(std::remove_if(versions_.begin(), versions_.end(),
                                   [](const Assignment& a) { return a.mask == 0; }),
                    versions_.end());
    std::sort(versions_.begin(), versions_.end(), [this](const Assignment& a, const Assignment& b) {
      if (a.folderStruct != b.folderStruct) return a.folderStruct < b.folderStruct;
      for (QueryKey key : kVersionOrder) {
        const auto k = static_cast<std::size_t>(key);
        if (Has(a.mask, k) != Has(b.mask, k)) return Has(b.mask, k);
        if (Has(a.mask, k) && a.values[k] != b.values[k]) return ValueLess(a.values[k], b.values[k]);
      }
      return false;
    });
  }

  // Orders values as numbers where both are numbers, else as text.
  bool ValueLess(std::uint32_t a, std::uint32_t b) const {
    const Number& x = numbers_[a];
    const Number& y = numbers_[b];
    if (x.isNumber && y.isNumber && x.value != y.value) return x.value < y.value;
    return texts_[a] < texts_[b];
  }

  // The assignments that agree with no larger one.
  static std::vector<Assignment> Maximal(std::vector<Assignment> all) {
    std::sort(all.begin(), all.end(), [](const Assignment& a, const Assignment& b) {
      return __builtin_popcount(a.mask) > __builtin_popcount(b.mask);
    });
    std::set<unsigned> masks;
    for (const Assignment& assignment : all) masks.insert(assignment.mask);
    std::unordered_set<Assignment, AssignmentHash> covered;
    std::vector<Assignment> kept;
    for (const Assignment& assignment : all) {
      if (covered.count(assignment) != 0) continue;
      for (unsigned mask : masks) {
        if (Within(mask, assignment.mask)) covered.insert(assignment.Projected(mask));
      }
      kept.push_back(assignment);
    }
    return kept;
  }

  // Every join of two versions that agree on the keys they share and that
  // neither holds the other.
  std::vector<Assignment> Joins() const {
    std::vector<Assignment> joins;
    std::map<std::pair<int, unsigned>, std::vector<const Assignment*>> groups;
    for (const Assignment& version : versions_) groups[{version.folderStruct, version.mask}].push_back(&version);
    for (const auto& [keyA, groupA] : groups) {
      for (const auto& [keyB, groupB] : groups) {
        const unsigned a = keyA.second;
        const unsigned b = keyB.second;
        if (keyA.first != keyB.first || a >= b || Within(a, b) || Within(b, a)) continue;
        std::unordered_map<Assignment, std::vector<const Assignment*>, AssignmentHash> byCommon;
        for (const Assignment* version : groupB) byCommon[version->Projected(a & b)].push_back(version);
        for (const Assignment* left : groupA) {
          auto partners = byCommon.find(left->Projected(a & b));
          if (partners == byCommon.end()) continue;
          for (const Assignment* right : partners->second) {
            Assignment join = *left;
            join.mask = a | b;
            for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
              if (Has(b, k)) join.values[k] = right->values[k];
            }
            joins.push_back(join);
          }
        }
      }
    }
    return joins;
  }

  // The OS name an entry shows: read from its path, or the one name its
  // filters admit; a null view when it shows none.
  std::string_view OsOf(const Hit& hit) const {
    if (hit.os != kNoValue) return texts_[hit.os];
    const auto& admitted = matcher_.Elements()[hit.element].admitted;
    auto names = admitted.find("OSNAME");
    if (names != admitted.end() && names->second.size() == 1) return names->second.front();
    return std::string_view();
  }

  // Whether the entry of `hit` can belong to `os`: its own OS name is `os`,
  // or its filters admit `os` (remembered per element for the OS name of the
  // row being resolved, `admits`).
  bool OsAdmits(const Hit& hit, const std::string& os, std::vector<signed char>& admits) const {
    if (hit.os != kNoValue) return texts_[hit.os] == os;
    signed char& known = admits[hit.element];
    if (known < 0) {
      const auto& admitted = matcher_.Elements()[hit.element].admitted;
      auto names = admitted.find("OSNAME");
      known = names == admitted.end() ||
              std::any_of(names->second.begin(), names->second.end(), [&](const std::string& name) {
                return strcasecmp(name.c_str(), os.c_str()) == 0;
              });
    }
    return known != 0;
  }

  // The version a query asks for: the keys found, 0 elsewhere; a service-pack
  // major of 1 where none was found, so that the query sets the version keys.
  FullVersion QueryVersion(const Assignment& version) const {
    FullVersion query;
    for (QueryKey key : kVersionOrder) {
      const auto k = static_cast<std::size_t>(key);
      if (!Has(version.mask, k)) continue;
      const std::string& value = texts_[version.values[k]];
      switch (key) {
        case QueryKey::kVersion: query.SetStr(VF_VERSION, value); break;
        case QueryKey::kBuild: query.SetStr(VF_BUILD, value); break;
        case QueryKey::kSpMajor: query.SetStr(VF_SPMAJOR, value); break;
        case QueryKey::kSpMinor:
          query.Set(VF_SPMINOR, value.empty() ? 0 : (value[0] | 0x20) - 'a' + 1);
          break;
        case QueryKey::kTransactionId: query.SetStr(VF_TRANSACTIONID, value); break;
        case QueryKey::kRevisionId: query.SetStr(VF_REVISIONID, value); break;
        case QueryKey::kCuNumber: query.SetStr(VF_CUNUMBER, value); break;
        default: break;
      }
    }
    if (!Has(version.mask, static_cast<std::size_t>(QueryKey::kSpMajor))) query.Set(VF_SPMAJOR, 1);
    return query;
  }

  // A reader that answers from `folderStruct`, made with the first version
  // that selects it; null when `query` selects another one.
  const IFolderStruct* ReaderFor(int folderStruct, const FullVersion& query) {
    auto known = readers_.find(folderStruct);
    if (known != readers_.end()) return known->second;
    if (OxInstallCommonUtils::FindFolderStruct(*request_.hierarchy, _SPVersion(query)) != folderStruct) {
      return nullptr;
    }
    IFolderStruct* reader = nullptr;
    if (CreateFolderStructReader(reader, request_.log, request_.hierarchy, request_.keys, query, "/") != 0) {
      throw std::runtime_error("no reader over the layout for folder structure " +
                               std::to_string(folderStruct));
    }
    readers_.emplace(folderStruct, reader);
    return reader;
  }

  // The paths the reader gives the role for `os` and `query`.
  static std::vector<std::string> Locate(const IFolderStruct& reader, bool isFile, std::int64_t role,
                                         const std::string& os, const FullVersion& query) {
    if (isFile) {
      return reader.GetFileLocations(static_cast<UpdatePatches::FileType>(role), os, query, false);
    }
    std::string path = reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(role), os,
                                                query, false);
    if (path.empty()) return {};
    return {std::move(path)};
  }

  // The elements of `folderStruct` that `path` matches and that carry the role.
  std::vector<std::size_t> ElementsAt(const std::string& path, int folderStruct, bool isFile,
                                      std::int64_t role) const {
    std::vector<std::size_t> found;
    for (const PathMatch& match : matcher_.Match(path)) {
      const LayoutElement& element = *match.element;
      if (element.folderStruct != folderStruct || element.isFile() != isFile) continue;
      const bool hasRole =
          isFile ? std::count(element.fileRoles.begin(), element.fileRoles.end(), role) != 0
                 : std::count(element.directoryRoles.begin(), element.directoryRoles.end(), role) != 0;
      if (hasRole) found.push_back(static_cast<std::size_t>(match.element - matcher_.Elements().data()));
    }
    return found;
  }

  // What the reader resolves each role of the structure to, for `os`. The
  // elements chosen depend on the filters alone, so on the OS name unless a
  // filter reads a version key.
  const std::vector<Expected>& ExpectedElements(const IFolderStruct& reader, int folderStruct,
                                                const std::string& os, const FullVersion& query) {
    const auto key = std::make_pair(folderStruct, os);
    auto known = expected_.find(key);
    if (known != expected_.end() && !VersionFilters(folderStruct)) return known->second;
    std::vector<Expected>& expected = expected_[key];
    expected.clear();
    std::set<std::pair<bool, std::int64_t>> roles;
    for (const LayoutElement& element : matcher_.Elements()) {
      if (element.folderStruct != folderStruct) continue;
      for (auto role : element.directoryRoles) roles.emplace(false, role);
      for (auto role : element.fileRoles) roles.emplace(true, role);
    }
    for (const auto& [isFile, role] : roles) {
      for (const std::string& path : Locate(reader, isFile, role, os, query)) {
        for (std::size_t element : ElementsAt(path, folderStruct, isFile, role)) {
          expected.push_back({isFile, role, element});
        }
      }
    }
    return expected;
  }

  bool VersionFilters(int folderStruct) {
    auto known = versionFilters_.find(folderStruct);
    if (known != versionFilters_.end()) return known->second;
    bool any = false;
    for (const LayoutElement& element : matcher_.Elements()) {
      if (element.folderStruct != folderStruct) continue;
      for (const auto& [key, values] : element.admitted) any = any || key != "OSNAME";
    }
    versionFilters_.emplace(folderStruct, any);
    return any;
  }

  // An entry at `element` that agrees with the version and admits the OS name.
  const Hit* Found(const Assignment& version, std::size_t element, const std::string& os,
                   std::vector<signed char>& admits) const {
    for (unsigned mask : elementMasks_[element]) {
      if (!Within(mask, version.mask)) continue;
      const Assignment projected = version.Projected(mask);
      const std::size_t key = KeyAt(element, projected);
      auto at = std::lower_bound(hitIndex_.begin(), hitIndex_.end(), std::make_pair(key, static_cast<const Hit*>(nullptr)));
      for (; at != hitIndex_.end() && at->first == key; ++at) {
        const Hit& hit = *at->second;
        if (hit.element == element && hit.assignment == projected && OsAdmits(hit, os, admits)) return &hit;
      }
    }
    return nullptr;
  }

  std::set<std::string> OsNames(const Assignment& version) const {
    std::set<std::string> names;
    auto masks = masks_.find(version.folderStruct);
    if (masks == masks_.end()) return names;
    for (unsigned mask : masks->second) {
      if (!Within(mask, version.mask)) continue;
      auto found = osNames_.find(version.Projected(mask));
      if (found != osNames_.end()) names.insert(found->second.begin(), found->second.end());
    }
    return names;
  }

  void Report(const Assignment& version) {
    InventoryVersion out;
    out.folderStruct = version.folderStruct;
    for (QueryKey key : kVersionOrder) {
      const auto k = static_cast<std::size_t>(key);
      if (Has(version.mask, k)) out.keys.emplace(QueryKeyName(key), texts_[version.values[k]]);
    }
    std::set<std::string> names;
    if (request_.osGiven) {
      names.insert(request_.os);
    } else {
      names = OsNames(version);
    }
    const bool osFound = !names.empty();
    if (!osFound) names.insert(std::string());
    const FullVersion query = QueryVersion(version);
    const IFolderStruct* reader = ReaderFor(version.folderStruct, query);
    for (const std::string& os : names) {
      InventoryRow row;
      row.os = os;
      row.osFound = osFound;
      row.resolved = reader != nullptr;
      if (reader != nullptr) Resolve(*reader, version, query, row);
      out.rows.push_back(std::move(row));
    }
    report_.versions.push_back(std::move(out));
  }

  void Resolve(const IFolderStruct& reader, const Assignment& version, const FullVersion& query,
               InventoryRow& row) {
    const std::vector<Expected>& expected = ExpectedElements(reader, version.folderStruct, row.os, query);
    std::vector<signed char>& admits = admits_[row.os];
    if (admits.empty()) admits.assign(matcher_.Elements().size(), -1);
    row.present.reserve(expected.size());
    for (const Expected& want : expected) {
      if (const Hit* hit = Found(version, want.element, row.os, admits)) {
        row.present.push_back({want.isFile, want.role, PathOf(hit->entry)});
        continue;
      }
      const LayoutElement& element = matcher_.Elements()[want.element];
      const bool determined = std::all_of(element.pathKeys.begin(), element.pathKeys.end(), [&](QueryKey key) {
        return key == QueryKey::kOsName || Has(version.mask, static_cast<std::size_t>(key));
      });
      if (!determined) {
        row.undetermined.push_back({want.isFile, want.role, std::string()});
        continue;
      }
      // Where it belongs: the reader's path for the role that maps to this element.
      std::string where;
      for (const std::string& path : Locate(reader, want.isFile, want.role, row.os, query)) {
        const auto at = ElementsAt(path, version.folderStruct, want.isFile, want.role);
        if (std::find(at.begin(), at.end(), want.element) != at.end()) {
          where = path;
          break;
        }
      }
      (wrongKindPaths_.count(where) != 0 ? row.wrongKind : row.missing)
          .push_back({want.isFile, want.role, where});
    }
  }

  const InventoryRequest& request_;
  const PathMatcher& matcher_;
  InventoryReport report_;
  std::vector<Entry> entries_;
  std::deque<std::string> directoryPaths_;  // a deque: a directory's path stays put during its walk
  std::vector<Hit> hits_;
  std::unordered_set<std::string> wrongKindPaths_;
  // Every value text once (a deque: the map's views into it stay valid);
  // assignments hold their indices.
  std::deque<std::string> texts_;
  struct Number {
    bool isNumber;
    long long value;
  };
  std::vector<Number> numbers_;  // each text read as a number, for ordering
  std::unordered_map<std::string_view, std::uint32_t> valueIds_;
  std::vector<Assignment> versions_;
  std::map<int, std::set<unsigned>> masks_;
  std::vector<std::vector<unsigned>> elementMasks_;  // by element: the masks of its hits
  std::vector<std::size_t> parents_;  // the elements entries lie in, a share per directory walked
  // (KeyAt, hit), sorted after the walk; equal keys are checked in full.
  std::vector<std::pair<std::size_t, const Hit*>> hitIndex_;
  std::unordered_map<Assignment, std::set<std::string, std::less<>>, AssignmentHash> osNames_;
  std::map<int, IFolderStruct*> readers_;
  std::map<std::pair<int, std::string>, std::vector<Expected>> expected_;
  std::map<int, bool> versionFilters_;  // by folder structure: a filter reads a version key
  // By OS name, per element: whether its filters admit the name (-1: not yet known).
  std::unordered_map<std::string, std::vector<signed char>> admits_;
};

}  // namespace

InventoryReport TakeInventory(const InventoryRequest& request) {
  Inventory inventory(request);
  return inventory.Run();
}

}  // namespace cachepath
