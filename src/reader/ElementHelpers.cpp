// What the search asks of one element: its role lists, its children of the kind
// sought, and whether it is the item sought.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "SearchKeys.h"

#include <string>
#include <type_traits>

#include <strings.h>

namespace OxInstallCommonUtils {

using UpdatePatches::CacheDirectoryType;
using UpdatePatches::CacheFileType;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;

// Each overload only reports whether the element's role list is set at all, not whether it has
// entries.
bool AreTypesSet(const File& item) { return item.isSet(File::kCacheFileType); }
bool AreTypesSet(const Folder& item) { return item.isSet(Folder::kCacheDirectoryType); }
bool AreTypesSet(const CacheHierarchy& item) { return item.isSet(CacheHierarchy::kCacheTypes); }

RkList<const CacheFileType> GetTypes(const File& item) {
  return item.getlistobject(File::kCacheFileType);
}
RkList<const CacheDirectoryType> GetTypes(const Folder& item) {
  return item.getlistobject(Folder::kCacheDirectoryType);
}
// A CacheHierarchy's roles share the CacheFileType list type with File, so both go through the
// same HasRole instantiation.
RkList<const CacheFileType> GetTypes(const CacheHierarchy& item) {
  return item.getlistobject(CacheHierarchy::kCacheTypes);
}

namespace {
// Whether one of the element's role children has `role`, in document order.
template <class Item, class Role>
bool HasRole(const Item& item, Role role) {
  const auto types = GetTypes(item);
  // An unset list matches nothing and is not walked.
  if (!types.isSet()) return false;
  for (const auto& type : types) {
    using TypeMessage = std::decay_t<decltype(type)>;
    // An entry whose Type is unset never matches, even when the sought role is the enum's default.
    if (type.isSet(TypeMessage::kType) && type.getenum(TypeMessage::kType) == role) return true;
  }
  return false;
}
}  // namespace

bool IsItemMatch(const Folder& item, const UpdatePatches::DirectoryType& type) {
  return HasRole(item, type);
}
bool IsItemMatch(const File& item, const UpdatePatches::FileType& type) {
  return HasRole(item, type);
}
// The whole Name is compared without regard to case, so "Setup.EXE" matches "setup.exe"; an
// element without a Name never matches.
bool IsItemMatch(const File& item, const std::string& name) {
  const char* own = item.getcstr(File::kName);
  return own != nullptr && strcasecmp(own, name.c_str()) == 0;
}

template <class Key>
RkList<const SearchItemT<Key>> GetFolderContents(const Folder* folder) {
  // The choice is made at compile time: a DirectoryType key walks the Directory children, and any
  // other key walks the File children.
  if constexpr (std::is_same_v<Key, UpdatePatches::DirectoryType>) {
    return folder->getlistobject(Folder::kDirectory);
  } else {
    return folder->getlistobject(Folder::kFile);
  }
}

template <class Key>
bool IsFolderPopulated(const Folder* folder) {
  const RkList<const SearchItemT<Key>> children = GetFolderContents<Key>(folder);
  // A list that is set but holds no entries counts as unpopulated.
  return children.isSet() && !children.empty();
}

template <class Key>
bool IsSearchFolderAMatch(const Key& key, const SearchItemT<Key>** result, const Folder* folder) {
  // A Directory is never the file sought.
  if constexpr (std::is_same_v<Key, UpdatePatches::DirectoryType>) {
    // On a match the folder itself becomes the result; otherwise `*result` is left unchanged.
    if (IsItemMatch(*folder, key)) {
      *result = folder;
      return true;
    }
  }
  return false;
}

// This exports the three templates for each key that OXICU_FOR_EACH_SEARCH_KEY names, so callers
// in other units can link against them.
#define OXICU_DEFINE_ELEMENT_HELPERS(Key)                                                   \
  template OXICU_API bool IsFolderPopulated<Key>(const Folder*);                            \
  template OXICU_API RkList<const SearchItemT<Key>> GetFolderContents<Key>(const Folder*);  \
  template OXICU_API bool IsSearchFolderAMatch<Key>(const Key&, const SearchItemT<Key>**,   \
                                                    const Folder*);
OXICU_FOR_EACH_SEARCH_KEY(OXICU_DEFINE_ELEMENT_HELPERS)
#undef OXICU_DEFINE_ELEMENT_HELPERS

}  // namespace OxInstallCommonUtils
