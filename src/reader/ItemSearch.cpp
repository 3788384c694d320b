// The item search: the depth-first walk for one item, and the walk that
// collects the path of every file of a role.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "PathAssembly.h"
#include "ReaderTrace.h"
#include "SearchKeys.h"

#include <cstddef>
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

// The paths one all-matches search adds to the context. They are an answer as
// a whole: a path that path assembly refuses, or a total beyond
// kMaxQueryPathBytes, refuses them all (a list with paths left out would be a
// wrong answer), and the walk stops there.
class PathCollection {
 public:
  PathCollection(const detail::Assembly& assembly, sPathCalculation& context)
      : assembly_(assembly), context_(context), first_(context.paths.size()) {}

  const detail::Assembly& assembly() const { return assembly_; }
  bool refused() const { return refused_; }

  // The path of `file` below the context's chain; false once refused.
  bool Add(const XmlCacheReader& reader, const File& file) {
    static const char kFunction[] = "SearchChildItemsAndSetPaths";
    std::string path;
    if (!detail::JoinDirs(assembly_, context_, path)) return Refuse();
    // The file's name as it comes: an unnamed file leaves the path ending in
    // the separator.
    if (!detail::AppendFileName(assembly_, kFunction, reader.GetElementString(&file, context_),
                                path)) {
      return Refuse();
    }
    if (path.size() > detail::kMaxQueryPathBytes - bytes_) {
      assembly_.log->Debug(kFunction,
                           "File locations rejected: their paths together would be longer "
                           "than %zu bytes",
                           detail::kMaxQueryPathBytes);
      return Refuse();
    }
    bytes_ += path.size();
    context_.paths.push_back(std::move(path));
    return true;
  }

  // Takes back what the search added when it was refused; the result the
  // search members return.
  int Finish(int result) {
    if (!refused_) return result;
    context_.paths.erase(context_.paths.begin() + static_cast<std::ptrdiff_t>(first_),
                         context_.paths.end());
    return -1;
  }

 private:
  bool Refuse() {
    refused_ = true;
    return false;
  }

  const detail::Assembly& assembly_;
  sPathCalculation& context_;
  std::size_t first_;
  std::size_t bytes_ = 0;
  bool refused_ = false;
};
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

namespace {

// SearchChildItemsAndSetPaths into `paths`; false once they are refused.
bool CollectChildPaths(const XmlCacheReader& reader, UpdatePatches::FileType type,
                       sPathCalculation& context, const Folder* folder, PathCollection& paths) {
  EvDebug* log = paths.assembly().log;
  OXICU_TRACE(log, "SearchChildItemsAndSetPaths", "Searching child items and setting path");
  if (!IsFolderPopulated<UpdatePatches::FileType>(folder)) return true;
  for (const File& file : GetFolderContents<UpdatePatches::FileType>(folder)) {
    if (IsItemMatch(file, type) && CheckVariable(file, context) && !paths.Add(reader, file)) {
      return false;
    }
  }
  return true;
}

// SetItemPathsRecursive into `paths`; the walk stops once they are refused.
int CollectPaths(const XmlCacheReader& reader, const FolderStruct* folderStruct,
                 UpdatePatches::FileType type, sPathCalculation& context, const Folder* start,
                 PathCollection& paths) {
  OXICU_TRACE(paths.assembly().log, "SetItemPathsRecursive", "Setting item paths recursively");
  if (start == nullptr) {
    start = FirstTopDirectory(folderStruct);
    if (start == nullptr) return -1;
  }
  context.dirs.push(start);
  if (CollectChildPaths(reader, type, context, start, paths)) {
    for (const Folder& child : start->getlistobject(Folder::kDirectory)) {
      if (!CheckVariable(child, context)) continue;
      CollectPaths(reader, folderStruct, type, context, &child, paths);
      if (paths.refused()) break;
    }
  }
  context.dirs.pop();
  return 0;
}

}  // namespace

int XmlCacheReader::SetItemPathsRecursive(UpdatePatches::FileType type, sPathCalculation& context,
                                          const Folder* start) const {
  const detail::Assembly assembly{log, keyMap, pathSeparator};
  PathCollection paths(assembly, context);
  return paths.Finish(CollectPaths(*this, folderStruct, type, context, start, paths));
}

int XmlCacheReader::SearchChildItemsAndSetPaths(UpdatePatches::FileType type,
                                                sPathCalculation& context,
                                                const Folder* folder) const {
  const detail::Assembly assembly{log, keyMap, pathSeparator};
  PathCollection paths(assembly, context);
  CollectChildPaths(*this, type, context, folder, paths);
  return paths.Finish(0);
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
