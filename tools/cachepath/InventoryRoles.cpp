// The inventory's roles: for each version and build found and each OS name,
// what the reader resolves every role of the layout to, and whether an entry
// walked is there (present), nothing is (missing) or an entry of another kind
// is. A version of a build has the roles of one service pack; the build has
// those that no service-pack key names.

#include "InventoryState.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>

namespace cachepath::inventory {

// One version in the report: its keys, and a row for each OS name it shows
// (or the one OS name asked for), as many as its quota allows.
void Inventory::Report(const Assignment& version, std::size_t quota) {
  InventoryVersion out;
  out.folderStruct = version.folderStruct;
  out.keys = KeysOf(version);
  std::vector<std::uint32_t> names;
  if (request_.osGiven) {
    names.push_back(Intern(request_.os));
  } else {
    OsNames shown = VersionOsNames(version, quota);
    out.rowsLeftOut = shown.total - shown.listed.size();
    names = std::move(shown.listed);
  }
  // A version of a build leaves the build's roles to the build's rows.
  out.rows = Rows(version, QueryVersion(version), names,
                  inBuild_.count(version) != 0 ? Level::kServicePack : Level::kAll);
  report_.versions.push_back(std::move(out));
}

// One build in the report: its keys, and a row for each OS name its entries
// show, with the roles that no service-pack key names.
void Inventory::ReportBuild(const Assignment& build, const std::vector<const Assignment*>& versions) {
  InventoryBuild out;
  out.folderStruct = build.folderStruct;
  out.keys = KeysOf(build);
  std::vector<std::uint32_t> names;
  if (request_.osGiven) {
    names.push_back(Intern(request_.os));
  } else {
    names = BuildOsNames(build, versions);
  }
  // The query of any of its versions selects the folder structure; the
  // build's paths take nothing else from it.
  out.rows = Rows(build, QueryVersion(*versions.front()), names, Level::kBuild);
  report_.builds.push_back(std::move(out));
}

// The keys of an assignment by name, with their texts.
OxInstallCommonUtils::KeyMap Inventory::KeysOf(const Assignment& assignment) const {
  OxInstallCommonUtils::KeyMap keys;
  for (QueryKey key : kVersionOrder) {
    const auto k = static_cast<std::size_t>(key);
    if (Has(assignment.mask, k)) keys.emplace(QueryKeyName(key), texts_[assignment.values[k]]);
  }
  return keys;
}

// A row for each of `names` (value ids), or one without an OS name when there
// are none.
std::vector<InventoryRow> Inventory::Rows(const Assignment& assignment, const FullVersion& query,
                                          const std::vector<std::uint32_t>& names, Level level) {
  const IFolderStruct* reader = ReaderFor(assignment.folderStruct, query);
  std::vector<InventoryRow> rows;
  auto add = [&](std::string os, bool osFound) {
    InventoryRow row;
    row.os = std::move(os);
    row.osFound = osFound;
    row.resolved = reader != nullptr;
    if (reader != nullptr) Resolve(*reader, assignment, query, level, row);
    rows.push_back(std::move(row));
  };
  if (names.empty()) add(std::string(), false);
  for (std::uint32_t name : names) add(texts_[name], true);
  return rows;
}

// The roles of one row at `level`: present where an entry walked agrees with
// the version and admits the OS name; else undetermined, missing or of the
// wrong kind.
void Inventory::Resolve(const IFolderStruct& reader, const Assignment& version, const FullVersion& query,
                        Level level, InventoryRow& row) {
  const std::vector<Expected>& expected = ExpectedElements(reader, version.folderStruct, row.os, query);
  row.present.reserve(expected.size());
  for (const Expected& want : expected) {
    const LayoutElement& element = matcher_.Elements()[want.element];
    if (level != Level::kAll && BuildLevel(element) != (level == Level::kBuild)) continue;
    if (const Hit* hit = Found(version, want.element, row.os)) {
      row.present.push_back({want.isFile, want.role, PathOf(hit->entry)});
      continue;
    }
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

// Whether the element's path names a build (VERSION or BUILD) and no service
// pack of it.
bool Inventory::BuildLevel(const LayoutElement& element) {
  unsigned keys = 0;
  for (QueryKey key : element.pathKeys) keys |= Bit(key);
  return (keys & kBuildKeys) != 0 && (keys & kServicePackKeys) == 0;
}

// The version a query asks for: the keys found, 0 elsewhere; a service-pack
// major of 1 where none was found, so that the query sets the version keys.
FullVersion Inventory::QueryVersion(const Assignment& version) const {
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
// that selects it; null when `query` selects another one. Which structure a
// service pack selects is looked up once per major and minor.
const IFolderStruct* Inventory::ReaderFor(int folderStruct, const FullVersion& query) {
  auto known = readers_.find(folderStruct);
  if (known != readers_.end()) return known->second;
  const std::pair<int, int> servicePack(query.Get(VF_SPMAJOR), query.Get(VF_SPMINOR));
  auto chosen = chosen_.find(servicePack);
  if (chosen == chosen_.end()) {
    chosen = chosen_.emplace(servicePack, OxInstallCommonUtils::FindFolderStruct(*request_.hierarchy,
                                                                                 _SPVersion(query))).first;
  }
  if (chosen->second != folderStruct) return nullptr;
  IFolderStruct* reader = nullptr;
  if (CreateFolderStructReader(reader, request_.log, request_.hierarchy, request_.keys, query, "/") != 0) {
    throw std::runtime_error("no reader over the layout for folder structure " +
                             std::to_string(folderStruct));
  }
  readers_.emplace(folderStruct, reader);
  return reader;
}

// The paths the reader gives the role for `os` and `query`.
std::vector<std::string> Inventory::Locate(const IFolderStruct& reader, bool isFile, std::int64_t role,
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
// Where one element alone carries it, the reader formed the path from that
// one: the path is read back only where several could have.
std::vector<std::size_t> Inventory::ElementsAt(const std::string& path, int folderStruct, bool isFile,
                                               std::int64_t role) {
  const std::vector<std::size_t>& carriers = Carriers(folderStruct, isFile, role);
  if (carriers.size() == 1 && Readable(carriers.front())) return carriers;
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
const std::vector<Inventory::Expected>& Inventory::ExpectedElements(const IFolderStruct& reader,
                                                                    int folderStruct, const std::string& os,
                                                                    const FullVersion& query) {
  const auto key = std::make_pair(folderStruct, os);
  auto known = expected_.find(key);
  if (known != expected_.end() && !VersionFilters(folderStruct)) return known->second;
  std::vector<Expected>& expected = expected_[key];
  expected.clear();
  std::set<std::pair<bool, std::int64_t>> roles;
  for (std::size_t index : ElementsOf(folderStruct)) {
    const LayoutElement& element = matcher_.Elements()[index];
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

// The elements of `folderStruct` that carry the role.
const std::vector<std::size_t>& Inventory::Carriers(int folderStruct, bool isFile, std::int64_t role) {
  const auto key = std::make_tuple(folderStruct, isFile, role);
  auto known = carriers_.find(key);
  if (known != carriers_.end()) return known->second;
  std::vector<std::size_t>& carriers = carriers_[key];
  for (std::size_t index : ElementsOf(folderStruct)) {
    const LayoutElement& element = matcher_.Elements()[index];
    if (element.isFile() != isFile) continue;
    const bool hasRole =
        isFile ? std::count(element.fileRoles.begin(), element.fileRoles.end(), role) != 0
               : std::count(element.directoryRoles.begin(), element.directoryRoles.end(), role) != 0;
    if (hasRole) carriers.push_back(index);
  }
  return carriers;
}

// Whether the names from the top down to the element can all be read back.
bool Inventory::Readable(std::size_t element) {
  if (readable_.empty()) {
    const std::vector<LayoutElement>& elements = matcher_.Elements();
    readable_.assign(elements.size(), 1);
    for (const PathMatcher::Unreadable& unreadable : matcher_.UnreadableNames()) readable_[unreadable.element] = 0;
    // A parent stands before its children.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].parent != LayoutElement::kNoParent && readable_[elements[i].parent] == 0) readable_[i] = 0;
    }
  }
  return readable_[element] != 0;
}

// The elements of `folderStruct`, all structures sorted out in one pass.
const std::vector<std::size_t>& Inventory::ElementsOf(int folderStruct) {
  if (elementsOf_.empty()) {
    const std::vector<LayoutElement>& elements = matcher_.Elements();
    for (std::size_t i = 0; i < elements.size(); ++i) elementsOf_[elements[i].folderStruct].push_back(i);
  }
  return elementsOf_[folderStruct];
}

bool Inventory::VersionFilters(int folderStruct) {
  auto known = versionFilters_.find(folderStruct);
  if (known != versionFilters_.end()) return known->second;
  bool any = false;
  for (std::size_t index : ElementsOf(folderStruct)) {
    for (const auto& [key, values] : matcher_.Elements()[index].admitted) any = any || key != "OSNAME";
  }
  versionFilters_.emplace(folderStruct, any);
  return any;
}

// An entry at `element` that agrees with the version and admits the OS name.
const Inventory::Hit* Inventory::Found(const Assignment& version, std::size_t element,
                                       const std::string& os) const {
  for (unsigned mask : elementMasks_[element]) {
    if (!Within(mask, version.mask)) continue;
    const Assignment projected = version.Projected(mask);
    const std::size_t key = KeyAt(element, projected);
    auto at = std::lower_bound(hitIndex_.begin(), hitIndex_.end(), std::make_pair(key, static_cast<const Hit*>(nullptr)));
    for (; at != hitIndex_.end() && at->first == key; ++at) {
      const Hit& hit = *at->second;
      if (hit.element == element && hit.assignment == projected && OsAdmits(hit, os)) return &hit;
    }
  }
  return nullptr;
}

// Whether the entry of `hit` can belong to `os`: its own OS name is `os`, or
// its filters admit `os`.
bool Inventory::OsAdmits(const Hit& hit, const std::string& os) const {
  if (hit.os != kNoValue) return texts_[hit.os] == os;
  const auto& admitted = matcher_.Elements()[hit.element].admitted;
  auto names = admitted.find("OSNAME");
  return names == admitted.end() ||
         std::any_of(names->second.begin(), names->second.end(),
                     [&](const std::string& name) { return strcasecmp(name.c_str(), os.c_str()) == 0; });
}

}  // namespace cachepath::inventory
