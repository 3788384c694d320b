#ifndef CACHEPATH_INVENTORYSTATE_H
#define CACHEPATH_INVENTORYSTATE_H

// The inventory at work: the readings of the entries walked, the values they
// hold, the versions and builds found and what their roles resolve to, shared
// by the walk (Inventory.cpp), the grouping into versions
// (InventoryVersions.cpp) and the resolution of roles (InventoryRoles.cpp).
// Internal to those units.

#include "Inventory.h"

#include <OxInstallCommonUtils/FileSearcher.h>
#include <OxInstallCommonUtils/FullVersion.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cachepath::inventory {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::kQueryKeyCount;
using OxInstallCommonUtils::LayoutElement;
using OxInstallCommonUtils::PathMatch;
using OxInstallCommonUtils::PathMatcher;
using OxInstallCommonUtils::QueryKey;
using OxInstallCommonUtils::QueryKeyName;
using Way = PathMatcher::Cursor::Way;

constexpr std::uint32_t kNoValue = static_cast<std::uint32_t>(-1);

// The version keys in the order versions are sorted and written.
constexpr QueryKey kVersionOrder[] = {QueryKey::kVersion,  QueryKey::kBuild,
                                      QueryKey::kSpMajor,  QueryKey::kSpMinor,
                                      QueryKey::kTransactionId, QueryKey::kRevisionId,
                                      QueryKey::kCuNumber};

inline bool Has(unsigned mask, std::size_t key) { return (mask >> key) & 1u; }
inline bool Within(unsigned inner, unsigned outer) { return (inner & outer) == inner; }
constexpr unsigned Bit(QueryKey key) { return 1u << static_cast<unsigned>(key); }
// The keys of a build, and those that name one service pack (or update pack) of it.
constexpr unsigned kBuildKeys = Bit(QueryKey::kVersion) | Bit(QueryKey::kBuild);
constexpr unsigned kServicePackKeys = Bit(QueryKey::kSpMajor) | Bit(QueryKey::kSpMinor) |
                                      Bit(QueryKey::kTransactionId) | Bit(QueryKey::kRevisionId) |
                                      Bit(QueryKey::kCuNumber);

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
inline std::size_t KeyAt(std::size_t element, const Assignment& assignment) {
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

  InventoryReport Run();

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
  // A linked directory, walked after every directory the walk reaches
  // without a link, so that a directory's own path is the one it is walked
  // under: its cursor and its share of hits_.
  struct Deferred {
    std::uint32_t entry;
    PathMatcher::Cursor cursor;
    std::size_t firstHit;
    std::size_t lastHit;
  };
  // What a version expects for one OS name: the elements the reader resolves
  // each role to.
  struct Expected {
    bool isFile;
    std::int64_t role;
    std::size_t element;
  };
  // Which roles a row resolves: all of them; those of one service pack (the
  // build's are in the build's rows); or those of the build.
  enum class Level { kAll, kServicePack, kBuild };
  // The OS names of a version or build, each a value id, in name order.
  struct OsNames {
    std::vector<std::uint32_t> listed;  // at most the quota, those of service-pack entries first
    std::size_t total = 0;
  };

  // The walk (Inventory.cpp).
  bool AnyPayload(const PathMatcher::Cursor& cursor) const;
  std::string PathOf(std::uint32_t entry) const;
  void Descend(std::uint32_t entry, const PathMatcher::Cursor& cursor, bool linked);
  void KeepBorneOut(std::size_t firstHit, std::size_t lastHit, std::size_t below);
  Hit HitOf(std::uint32_t entry, const Way& way);
  void Walk(std::uint32_t directory, const PathMatcher::Cursor& cursor, bool payload);
  void Unmatched(const std::string& path, const EntryState& state, const std::string& name,
                 const PathMatcher::Cursor& cursor, bool payload);
  std::uint32_t Intern(std::string_view text);

  // The versions and builds (InventoryVersions.cpp).
  void FindVersions();
  void FindBuilds();
  bool ValueLess(std::uint32_t a, std::uint32_t b) const;
  bool NameLess(std::uint32_t a, std::uint32_t b) const { return texts_[a] < texts_[b]; }
  bool AssignmentLess(const Assignment& a, const Assignment& b) const;
  static std::vector<Assignment> Maximal(std::vector<Assignment> all);
  std::vector<Assignment> Joins(std::size_t room, std::size_t& count,
                                std::unordered_set<Assignment, AssignmentHash>& leftOut) const;
  std::uint32_t OsOf(const Hit& hit);
  OsNames VersionOsNames(const Assignment& version, std::size_t quota) const;
  std::vector<std::uint32_t> BuildOsNames(const Assignment& build,
                                          const std::vector<const Assignment*>& versions) const;

  // The roles of each version and build (InventoryRoles.cpp).
  void Report(const Assignment& version, std::size_t quota);
  void ReportBuild(const Assignment& build, const std::vector<const Assignment*>& versions);
  OxInstallCommonUtils::KeyMap KeysOf(const Assignment& assignment) const;
  std::vector<InventoryRow> Rows(const Assignment& assignment, const FullVersion& query,
                                 const std::vector<std::uint32_t>& names, Level level);
  void Resolve(const IFolderStruct& reader, const Assignment& version, const FullVersion& query,
               Level level, InventoryRow& row);
  FullVersion QueryVersion(const Assignment& version) const;
  const IFolderStruct* ReaderFor(int folderStruct, const FullVersion& query);
  static std::vector<std::string> Locate(const IFolderStruct& reader, bool isFile, std::int64_t role,
                                         const std::string& os, const FullVersion& query);
  std::vector<std::size_t> ElementsAt(const std::string& path, int folderStruct, bool isFile,
                                      std::int64_t role);
  const std::vector<std::size_t>& Carriers(int folderStruct, bool isFile, std::int64_t role);
  bool Readable(std::size_t element);
  const std::vector<Expected>& ExpectedElements(const IFolderStruct& reader, int folderStruct,
                                                const std::string& os, const FullVersion& query);
  const std::vector<std::size_t>& ElementsOf(int folderStruct);
  bool VersionFilters(int folderStruct);
  const Hit* Found(const Assignment& version, std::size_t element, const std::string& os) const;
  bool OsAdmits(const Hit& hit, const std::string& os) const;
  static bool BuildLevel(const LayoutElement& element);

  const InventoryRequest& request_;
  const PathMatcher& matcher_;
  InventoryReport report_;

  // Filled by the walk.
  std::vector<Entry> entries_;
  std::deque<std::string> directoryPaths_;  // a deque: a directory's path stays put during its walk
  std::vector<Hit> hits_;
  std::unordered_set<std::string> wrongKindPaths_;
  WalkedDirectories walked_;  // by directory: the entry it was walked under
  std::deque<Deferred> deferred_;
  // Every value text once (a deque: the map's views into it stay valid);
  // assignments hold their indices.
  std::deque<std::string> texts_;
  struct Number {
    bool isNumber;
    long long value;
  };
  std::vector<Number> numbers_;  // each text read as a number, for ordering
  std::unordered_map<std::string_view, std::uint32_t> valueIds_;
  std::vector<std::size_t> parents_;  // the elements entries lie in, a share per directory walked

  // Filled by the grouping into versions.
  std::vector<Assignment> versions_;
  std::vector<Assignment> builds_;
  std::vector<std::vector<const Assignment*>> buildVersions_;  // by build: its versions
  std::unordered_set<Assignment, AssignmentHash> inBuild_;      // the versions of a build
  std::map<int, std::set<unsigned>> masks_;
  std::vector<std::vector<unsigned>> elementMasks_;  // by element: the masks of its hits
  // (KeyAt, hit), sorted after the walk; equal keys are checked in full.
  std::vector<std::pair<std::size_t, const Hit*>> hitIndex_;
  // By the assignment of entries: the OS names they show, value ids in name order.
  std::unordered_map<Assignment, std::vector<std::uint32_t>, AssignmentHash> osNames_;

  // Kept while the roles are resolved.
  std::map<int, IFolderStruct*> readers_;
  std::map<std::pair<int, int>, int> chosen_;  // by service-pack major and minor: the FolderStruct
  std::map<std::pair<int, std::string>, std::vector<Expected>> expected_;
  std::map<int, bool> versionFilters_;  // by folder structure: a filter reads a version key
  std::map<int, std::vector<std::size_t>> elementsOf_;  // by folder structure: its elements
  // By folder structure, kind and role: the elements that carry the role.
  std::map<std::tuple<int, bool, std::int64_t>, std::vector<std::size_t>> carriers_;
  std::vector<char> readable_;  // by element: its path can be read back
};

}  // namespace cachepath::inventory

#endif  // CACHEPATH_INVENTORYSTATE_H
