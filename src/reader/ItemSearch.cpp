// The item search: the depth-first walk for one item, and the walk that
// collects the path of every file of a role.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "ReaderTrace.h"
#include "SearchKeys.h"

#include <string>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;

namespace {
// Where a search without a start element starts: the first top-level Directory
// of the chosen structure; null when there is none.
const Folder* FirstTopDirectory(const FolderStruct* folderStruct) {
  if (folderStruct == nullptr) return nullptr;
  const RkList<const Folder> top = folderStruct->getlistobject(FolderStruct::kDirectory);
  if (!top.isSet() || top.empty()) return nullptr;
  return &top.front();
}
}  // namespace

template <class Key>
int XmlCacheReader::GetItemByType(const Key& key, const SearchItemT<Key>** result,
                                  sPathCalculation& context, const Folder* start) const {
  OXICU_TRACE(log, "GetItemByType", "Getting item");
  if (start == nullptr) {
    start = FirstTopDirectory(folderStruct);
    if (start == nullptr) return -1;
  }
  context.dirs.push(start);
  if (IsSearchFolderAMatch<Key>(key, result, start)) return 0;
  if (SearchChildItemsForType<Key>(key, result, context, start) == 0) return 0;
  for (const Folder& child : start->getlistobject(Folder::kDirectory)) {
    DebugElement(&child, log);
    if (CheckVariable(child, context) && GetItemByType<Key>(key, result, context, &child) == 0) {
      return 0;
    }
  }
  context.dirs.pop();
  return -1;
}

template <class Key>
int XmlCacheReader::SearchChildItemsForType(const Key& key, const SearchItemT<Key>** result,
                                            sPathCalculation& context,
                                            const Folder* folder) const {
  OXICU_TRACE(log, "SearchChildItemsForType", "Searching child items for type");
  if (!IsFolderPopulated<Key>(folder)) return -1;
  for (const SearchItemT<Key>& child : GetFolderContents<Key>(folder)) {
    if (IsItemMatch(child, key) && CheckVariable(child, context)) {
      *result = &child;
      AddDirectoryToDirs(&child, context);
      return 0;
    }
  }
  return -1;
}

void XmlCacheReader::AddDirectoryToDirs(const Folder* folder, sPathCalculation& context) const {
  context.dirs.push(folder);
}

void XmlCacheReader::AddDirectoryToDirs(const File*, sPathCalculation&) const {}

int XmlCacheReader::SetItemPathsRecursive(UpdatePatches::FileType type, sPathCalculation& context,
                                          const Folder* start) const {
  OXICU_TRACE(log, "SetItemPathsRecursive", "Setting item paths recursively");
  if (start == nullptr) {
    start = FirstTopDirectory(folderStruct);
    if (start == nullptr) return -1;
  }
  context.dirs.push(start);
  SearchChildItemsAndSetPaths(type, context, start);
  for (const Folder& child : start->getlistobject(Folder::kDirectory)) {
    if (CheckVariable(child, context)) SetItemPathsRecursive(type, context, &child);
  }
  context.dirs.pop();
  return 0;
}

int XmlCacheReader::SearchChildItemsAndSetPaths(UpdatePatches::FileType type,
                                                sPathCalculation& context,
                                                const Folder* folder) const {
  OXICU_TRACE(log, "SearchChildItemsAndSetPaths", "Searching child items and setting path");
  if (!IsFolderPopulated<UpdatePatches::FileType>(folder)) return 0;
  for (const File& file : GetFolderContents<UpdatePatches::FileType>(folder)) {
    if (IsItemMatch(file, type) && CheckVariable(file, context)) {
      // The file's name as it comes: an unnamed file leaves the path ending in
      // the separator.
      std::string path = ConcatenateDirs(context);
      path += pathSeparator;
      path += GetElementString(&file, context);
      context.paths.push_back(std::move(path));
    }
  }
  return 0;
}

std::vector<std::string> XmlCacheReader::GetPathsToItems(UpdatePatches::FileType type,
                                                         sPathCalculation& context) const {
  SetItemPathsRecursive(type, context, nullptr);
  return context.paths;
}

#define OXICU_DEFINE_SEARCH(Key)                                                            \
  template int XmlCacheReader::GetItemByType<Key>(const Key&, const SearchItemT<Key>**,     \
                                                  sPathCalculation&, const Folder*) const;  \
  template int XmlCacheReader::SearchChildItemsForType<Key>(                                \
      const Key&, const SearchItemT<Key>**, sPathCalculation&, const Folder*) const;
OXICU_FOR_EACH_SEARCH_KEY(OXICU_DEFINE_SEARCH)
#undef OXICU_DEFINE_SEARCH

}  // namespace OxInstallCommonUtils
