#ifndef CACHEPATH_INVENTORYSTATE_H
#define CACHEPATH_INVENTORYSTATE_H

// The inventory at work: the readings of the entries walked, the values they
// hold, the versions found and what each version's roles resolve to, shared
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
  // What a version expects for one OS name: the elements the reader resolves
  // each role to.
  struct Expected {
    bool isFile;
    std::int64_t role;
    std::size_t element;
  };

  // The walk (Inventory.cpp).
  bool AnyPayload(const PathMatcher::Cursor& cursor) const;
  std::string PathOf(std::uint32_t entry) const;
  void Descend(std::uint32_t entry, const PathMatcher::Cursor& cursor);
  Hit HitOf(std::uint32_t entry, const Way& way);
  void Walk(std::uint32_t directory, const PathMatcher::Cursor& cursor, bool payload);
  void Unmatched(const std::string& directory, const OxInstallCommonUtils::filedata& item,
                 const PathMatcher::Cursor& cursor, bool payload);
  std::uint32_t Intern(std::string_view text);

  // The versions (InventoryVersions.cpp).
  void FindVersions();
  bool ValueLess(std::uint32_t a, std::uint32_t b) const;
  static std::vector<Assignment> Maximal(std::vector<Assignment> all);
  std::vector<Assignment> Joins() const;
  std::string_view OsOf(const Hit& hit) const;
  std::set<std::string> OsNames(const Assignment& version) const;

  // The roles of each version (InventoryRoles.cpp).
  void Report(const Assignment& version);
  void Resolve(const IFolderStruct& reader, const Assignment& version, const FullVersion& query,
               InventoryRow& row);
  FullVersion QueryVersion(const Assignment& version) const;
  const IFolderStruct* ReaderFor(int folderStruct, const FullVersion& query);
  static std::vector<std::string> Locate(const IFolderStruct& reader, bool isFile, std::int64_t role,
                                         const std::string& os, const FullVersion& query);
  std::vector<std::size_t> ElementsAt(const std::string& path, int folderStruct, bool isFile,
                                      std::int64_t role) const;
  const std::vector<Expected>& ExpectedElements(const IFolderStruct& reader, int folderStruct,
                                                const std::string& os, const FullVersion& query);
  bool VersionFilters(int folderStruct);
  const Hit* Found(const Assignment& version, std::size_t element, const std::string& os,
                   std::vector<signed char>& admits) const;
  bool OsAdmits(const Hit& hit, const std::string& os, std::vector<signed char>& admits) const;

  const InventoryRequest& request_;
  const PathMatcher& matcher_;
  InventoryReport report_;

  // Filled by the walk.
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
  std::vector<std::size_t> parents_;  // the elements entries lie in, a share per directory walked

  // Filled by the grouping into versions.
  std::vector<Assignment> versions_;
  std::map<int, std::set<unsigned>> masks_;
  std::vector<std::vector<unsigned>> elementMasks_;  // by element: the masks of its hits
  // (KeyAt, hit), sorted after the walk; equal keys are checked in full.
  std::vector<std::pair<std::size_t, const Hit*>> hitIndex_;
  std::unordered_map<Assignment, std::set<std::string, std::less<>>, AssignmentHash> osNames_;

  // Kept while the roles are resolved.
  std::map<int, IFolderStruct*> readers_;
  std::map<std::pair<int, std::string>, std::vector<Expected>> expected_;
  std::map<int, bool> versionFilters_;  // by folder structure: a filter reads a version key
  // By OS name, per element: whether its filters admit the name (-1: not yet known).
  std::unordered_map<std::string, std::vector<signed char>> admits_;
};

}  // namespace cachepath::inventory

#endif  // CACHEPATH_INVENTORYSTATE_H
