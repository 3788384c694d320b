// The inventory of a cache on disk: the walk, the versions found, and the
// roles of each version and OS name.

#include "Inventory.h"

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <strings.h>

namespace cachepath {
namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::LayoutElement;
using OxInstallCommonUtils::PathMatch;
using OxInstallCommonUtils::PathMatcher;
using OxInstallCommonUtils::QueryKey;
using OxInstallCommonUtils::QueryKeyName;
using Way = PathMatcher::Cursor::Way;

constexpr std::uint32_t kNoEntry = static_cast<std::uint32_t>(-1);
constexpr std::size_t kProgressEvery = 1024;
// The version keys: every query key but the OS name, as bits by QueryKey.
constexpr unsigned kOsBit = 1u << static_cast<unsigned>(QueryKey::kOsName);
constexpr unsigned kVersionBits = ((1u << OxInstallCommonUtils::kQueryKeyCount) - 1) & ~kOsBit;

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

unsigned VersionMask(const Way& way) {
  unsigned mask = 0;
  for (std::size_t k = 0; k < OxInstallCommonUtils::kQueryKeyCount; ++k) {
    if (way.value(static_cast<QueryKey>(k)) != nullptr) mask |= 1u << k;
  }
  return mask & kVersionBits;
}

// A version: values of the keys in `mask`.
struct Assignment {
  int folderStruct = 0;
  unsigned mask = 0;
  std::array<std::string, OxInstallCommonUtils::kQueryKeyCount> values;
};

// The folder structure, the keys in `mask` and their values, as one text.
template <class ValueOf>
std::string Signature(int folderStruct, unsigned mask, ValueOf valueOf) {
  std::string text = std::to_string(folderStruct);
  text += ':';
  text += std::to_string(mask);
  for (std::size_t k = 0; k < OxInstallCommonUtils::kQueryKeyCount; ++k) {
    if (!((mask >> k) & 1u)) continue;
    const std::string& value = valueOf(k);
    text += ':';
    text += std::to_string(value.size());
    text += '=';
    text += value;
  }
  return text;
}
std::string Signature(int folderStruct, unsigned mask, const Way& way) {
  return Signature(folderStruct, mask,
                   [&](std::size_t k) -> const std::string& { return *way.value(static_cast<QueryKey>(k)); });
}
std::string Signature(int folderStruct, unsigned mask, const Assignment& assignment) {
  return Signature(folderStruct, mask,
                   [&](std::size_t k) -> const std::string& { return assignment.values[k]; });
}

// Orders version texts as numbers where both are numbers.
bool ValueLess(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  const long long x = std::strtoll(a.c_str(), &endA, 10);
  const long long y = std::strtoll(b.c_str(), &endB, 10);
  const bool numbers = !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0';
  if (numbers && x != y) return x < y;
  return a < b;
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
    entries_.push_back({kNoEntry, request_.root, true});
    std::vector<std::size_t> above;
    Descend(0, request_.root, root, above);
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
    std::string name;
    bool isDirectory;
  };
  struct Hit {
    std::uint32_t entry;
    Way way;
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

  // Records the entry's readings and tells `parents` the elements they lie in;
  // walks a directory, keeping of its readings those that what lies below bears
  // out: SP16 under a download centre's build directory reads as a service
  // pack and as an OS name, and only the first has a HotfixConfiguration.xml
  // in it. A directory that bears out none keeps them all.
  void Descend(std::uint32_t entry, const std::string& path, const PathMatcher::Cursor& cursor,
               std::vector<std::size_t>& parents) {
    const std::size_t first = hits_.size();
    for (const Way& way : cursor.ways()) {
      if (way.complete() && way.element() != PathMatcher::Cursor::kNoElement) {
        hits_.push_back({entry, way});
        parents.push_back(matcher_.Elements()[way.element()].parent);
      }
    }
    const std::size_t last = hits_.size();
    if (!entries_[entry].isDirectory) return;
    std::vector<std::size_t> below;
    Walk(entry, path, cursor, AnyPayload(cursor), below);
    auto borne = [&](const Hit& hit) {
      return std::find(below.begin(), below.end(), hit.way.element()) != below.end();
    };
    if (!std::any_of(hits_.begin() + first, hits_.begin() + last, borne)) return;
    for (std::size_t i = first; i < last; ++i) hits_[i].dropped = !borne(hits_[i]);
  }

  std::string PathOf(std::uint32_t entry) const {
    const Entry& e = entries_[entry];
    if (e.parent == kNoEntry) return e.name;
    return PathOf(e.parent) + "/" + e.name;
  }

  void Walk(std::uint32_t directory, const std::string& path, const PathMatcher::Cursor& cursor,
            bool payload, std::vector<std::size_t>& parents) {
    std::vector<OxInstallCommonUtils::filedata> listed;
    if (!OxInstallCommonUtils::GetListOfFiles(*request_.log, listed, path)) {
      report_.unreadable.push_back(path);
    }
    for (OxInstallCommonUtils::filedata& item : listed) {
      if (++report_.entries % kProgressEvery == 0 && request_.progress) {
        request_.progress(report_.entries);
      }
      const auto kind = item.isDirectory ? PathMatcher::Kind::kDirectory : PathMatcher::Kind::kFile;
      PathMatcher::Cursor next = matcher_.Step(cursor, item.name, kind);
      if (next.empty()) {
        Unmatched(path, item, cursor, payload);
        continue;
      }
      ++report_.matched;
      const auto index = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({directory, std::move(item.name), item.isDirectory});
      Descend(index, path + "/" + entries_[index].name, next, parents);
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

  // The versions: the most specific sets of version keys that entries show.
  // A set that agrees with a larger one is part of it.
  void FindVersions() {
    std::unordered_map<std::string, Assignment> distinct;
    for (const Hit& hit : hits_) {
      if (hit.dropped) continue;
      const int folderStruct = matcher_.Elements()[hit.way.element()].folderStruct;
      const unsigned mask = VersionMask(hit.way);
      masks_[folderStruct].insert(mask);
      elementMasks_[hit.way.element()].insert(mask);
      const std::string signature = Signature(folderStruct, mask, hit.way);
      hitsBySignature_[signature + "#" + std::to_string(hit.way.element())].push_back(&hit);
      if (const std::string* os = OsOf(hit.way)) osBySignature_[signature].insert(*os);
      if (distinct.count(signature) != 0) continue;
      Assignment assignment;
      assignment.folderStruct = folderStruct;
      assignment.mask = mask;
      for (std::size_t k = 0; k < OxInstallCommonUtils::kQueryKeyCount; ++k) {
        if ((mask >> k) & 1u) assignment.values[k] = *hit.way.value(static_cast<QueryKey>(k));
      }
      distinct.emplace(signature, std::move(assignment));
    }
    versions_ = Maximal(std::move(distinct));
    // Branches that carry different keys of one version (the download
    // centre's updates name no transaction id, its media no update pack) join
    // where they agree, until no two versions can.
    for (;;) {
      std::unordered_map<std::string, Assignment> joined = Joins();
      if (joined.empty()) break;
      for (Assignment& version : versions_) {
        joined.emplace(Signature(version.folderStruct, version.mask, version), std::move(version));
      }
      versions_ = Maximal(std::move(joined));
    }
    std::sort(versions_.begin(), versions_.end(), [](const Assignment& a, const Assignment& b) {
      if (a.folderStruct != b.folderStruct) return a.folderStruct < b.folderStruct;
      for (QueryKey key : kVersionOrder) {
        const auto k = static_cast<std::size_t>(key);
        const bool hasA = (a.mask >> k) & 1u;
        const bool hasB = (b.mask >> k) & 1u;
        if (hasA != hasB) return hasB;
        if (hasA && a.values[k] != b.values[k]) return ValueLess(a.values[k], b.values[k]);
      }
      return false;
    });
  }

  // The assignments that agree with no larger one.
  std::vector<Assignment> Maximal(std::unordered_map<std::string, Assignment> all) {
    std::vector<std::pair<std::string, Assignment>> ordered(all.begin(), all.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      const int bitsA = __builtin_popcount(a.second.mask);
      const int bitsB = __builtin_popcount(b.second.mask);
      return bitsA != bitsB ? bitsA > bitsB : a.first < b.first;
    });
    std::set<unsigned> masks;
    for (const auto& [signature, assignment] : ordered) masks.insert(assignment.mask);
    std::unordered_set<std::string> covered;
    std::vector<Assignment> kept;
    for (auto& [signature, assignment] : ordered) {
      if (covered.count(signature) != 0) continue;
      for (unsigned mask : masks) {
        if ((mask & assignment.mask) == mask) {
          covered.insert(Signature(assignment.folderStruct, mask, assignment));
        }
      }
      kept.push_back(std::move(assignment));
    }
    return kept;
  }

  // Every join of two versions that agree on the keys they share and that
  // neither holds the other; none when there is no such pair.
  std::unordered_map<std::string, Assignment> Joins() const {
    std::unordered_map<std::string, Assignment> joins;
    // Versions by structure and mask, to pair masks rather than versions.
    std::map<std::pair<int, unsigned>, std::vector<const Assignment*>> groups;
    for (const Assignment& version : versions_) {
      groups[{version.folderStruct, version.mask}].push_back(&version);
    }
    for (const auto& [keyA, groupA] : groups) {
      for (const auto& [keyB, groupB] : groups) {
        const unsigned a = keyA.second;
        const unsigned b = keyB.second;
        if (keyA.first != keyB.first || a >= b || (a & b) == a || (a & b) == b) continue;
        const unsigned common = a & b;
        std::unordered_map<std::string, std::vector<const Assignment*>> byCommon;
        for (const Assignment* version : groupB) {
          byCommon[Signature(version->folderStruct, common, *version)].push_back(version);
        }
        for (const Assignment* left : groupA) {
          auto partners = byCommon.find(Signature(left->folderStruct, common, *left));
          if (partners == byCommon.end()) continue;
          for (const Assignment* right : partners->second) {
            Assignment join = *left;
            join.mask = a | b;
            for (std::size_t k = 0; k < OxInstallCommonUtils::kQueryKeyCount; ++k) {
              if ((b >> k) & 1u) join.values[k] = right->values[k];
            }
            joins.emplace(Signature(join.folderStruct, join.mask, join), std::move(join));
          }
        }
      }
    }
    return joins;
  }

  // The OS name an entry shows: read from its path, or the one name its
  // filters admit.
  const std::string* OsOf(const Way& way) const {
    if (const std::string* os = way.value(QueryKey::kOsName)) return os;
    const auto& admitted = matcher_.Elements()[way.element()].admitted;
    auto names = admitted.find("OSNAME");
    if (names != admitted.end() && names->second.size() == 1) return &names->second.front();
    return nullptr;
  }

  bool OsAdmits(const Way& way, const std::string& os) const {
    if (const std::string* own = way.value(QueryKey::kOsName)) return *own == os;
    const auto& admitted = matcher_.Elements()[way.element()].admitted;
    auto names = admitted.find("OSNAME");
    if (names == admitted.end()) return true;
    return std::any_of(names->second.begin(), names->second.end(),
                       [&](const std::string& name) { return strcasecmp(name.c_str(), os.c_str()) == 0; });
  }

  // The version a query asks for: the keys found, 0 elsewhere; a service-pack
  // major of 1 where none was found, so that the query sets the version keys.
  static FullVersion QueryVersion(const Assignment& version) {
    FullVersion query;
    for (QueryKey key : kVersionOrder) {
      const auto k = static_cast<std::size_t>(key);
      if (!((version.mask >> k) & 1u)) continue;
      const std::string& value = version.values[k];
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
    if (!((version.mask >> static_cast<unsigned>(QueryKey::kSpMajor)) & 1u)) query.Set(VF_SPMAJOR, 1);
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
    const bool versionFilters = VersionFilters(folderStruct);
    auto known = expected_.find(key);
    if (known != expected_.end() && !versionFilters) return known->second;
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

  bool VersionFilters(int folderStruct) const {
    for (const LayoutElement& element : matcher_.Elements()) {
      if (element.folderStruct != folderStruct) continue;
      for (const auto& [key, values] : element.admitted) {
        if (key != "OSNAME") return true;
      }
    }
    return false;
  }

  // An entry at `element` that agrees with the version and admits the OS name.
  const Hit* Found(const Assignment& version, std::size_t element, const std::string& os) const {
    auto masks = elementMasks_.find(element);
    if (masks == elementMasks_.end()) return nullptr;
    for (unsigned mask : masks->second) {
      if ((mask & version.mask) != mask) continue;
      auto hits = hitsBySignature_.find(Signature(version.folderStruct, mask, version) + "#" +
                                        std::to_string(element));
      if (hits == hitsBySignature_.end()) continue;
      for (const Hit* hit : hits->second) {
        if (OsAdmits(hit->way, os)) return hit;
      }
    }
    return nullptr;
  }

  std::set<std::string> OsNames(const Assignment& version) const {
    std::set<std::string> names;
    auto masks = masks_.find(version.folderStruct);
    if (masks == masks_.end()) return names;
    for (unsigned mask : masks->second) {
      if ((mask & version.mask) != mask) continue;
      auto found = osBySignature_.find(Signature(version.folderStruct, mask, version));
      if (found != osBySignature_.end()) names.insert(found->second.begin(), found->second.end());
    }
    return names;
  }

  void Report(const Assignment& version) {
    InventoryVersion out;
    out.folderStruct = version.folderStruct;
    for (QueryKey key : kVersionOrder) {
      const auto k = static_cast<std::size_t>(key);
      if ((version.mask >> k) & 1u) out.keys.emplace(QueryKeyName(key), version.values[k]);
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
    const std::vector<Expected> expected = ExpectedElements(reader, version.folderStruct, row.os, query);
    for (const Expected& want : expected) {
      if (const Hit* hit = Found(version, want.element, row.os)) {
        row.present.push_back({want.isFile, want.role, PathOf(hit->entry)});
        continue;
      }
      const LayoutElement& element = matcher_.Elements()[want.element];
      const bool determined = std::all_of(element.pathKeys.begin(), element.pathKeys.end(), [&](QueryKey key) {
        return key == QueryKey::kOsName || ((version.mask >> static_cast<unsigned>(key)) & 1u);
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
  std::vector<Hit> hits_;
  std::unordered_set<std::string> wrongKindPaths_;
  std::vector<Assignment> versions_;
  std::map<int, std::set<unsigned>> masks_;
  std::unordered_map<std::size_t, std::set<unsigned>> elementMasks_;
  std::unordered_map<std::string, std::vector<const Hit*>> hitsBySignature_;
  std::unordered_map<std::string, std::set<std::string>> osBySignature_;
  std::map<int, IFolderStruct*> readers_;
  std::map<std::pair<int, std::string>, std::vector<Expected>> expected_;
};

}  // namespace

InventoryReport TakeInventory(const InventoryRequest& request) {
  Inventory inventory(request);
  return inventory.Run();
}

}  // namespace cachepath
