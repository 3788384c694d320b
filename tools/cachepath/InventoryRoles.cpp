// The inventory's roles: for each version found and each OS name, what the
// reader resolves every role of the layout to, and whether an entry walked is
// there (present), nothing is (missing) or an entry of the other kind is.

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
// (or the one OS name asked for).
void Inventory::Report(const Assignment& version) {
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

// The roles of one row: present where an entry walked agrees with the
// version and admits the OS name; else undetermined, missing or of the wrong
// kind.
void Inventory::Resolve(const IFolderStruct& reader, const Assignment& version, const FullVersion& query,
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
// that selects it; null when `query` selects another one.
const IFolderStruct* Inventory::ReaderFor(int folderStruct, const FullVersion& query) {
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
std::vector<std::size_t> Inventory::ElementsAt(const std::string& path, int folderStruct, bool isFile,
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
const std::vector<Inventory::Expected>& Inventory::ExpectedElements(const IFolderStruct& reader,
                                                                    int folderStruct, const std::string& os,
                                                                    const FullVersion& query) {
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

bool Inventory::VersionFilters(int folderStruct) {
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
const Inventory::Hit* Inventory::Found(const Assignment& version, std::size_t element,
                                       const std::string& os, std::vector<signed char>& admits) const {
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

// Whether the entry of `hit` can belong to `os`: its own OS name is `os`,
// or its filters admit `os` (remembered per element for the OS name of the
// row being resolved, `admits`).
bool Inventory::OsAdmits(const Hit& hit, const std::string& os, std::vector<signed char>& admits) const {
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

}  // namespace cachepath::inventory
