// The location queries: each builds its own context, searches, assembles the
// path and, on request, strips the root folder's prefix from it.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "ReaderTrace.h"
#include "SearchKeys.h"

#include <string>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

namespace {

// What relative paths lose: the folder of `root`, resolved as any caller would
// (through the interface, with a zero version), and the separator.
std::string RootPrefix(const IFolderStruct& reader, UpdatePatches::DirectoryType root,
                       const std::string& osName, const std::string& separator) {
  std::string prefix = reader.GetFolderLocation(root, osName, FullVersion(_SPVersion(0)), false);
  prefix += separator;
  return prefix;
}

// The steps of the single-path queries: a context of their own, the query's
// trace line (written by `announce`), the search with path assembly, and the
// stripping of the media root when `relative`.
template <class Key, class Announce>
std::string LocateItem(const XmlCacheReader& reader, Key key, const std::string& osName,
                       const FullVersion& version, bool relative, Announce announce) {
  sPathCalculation context(osName, version);
  announce();
  std::string path = reader.GetPathToItem(std::move(key), context);
  if (!relative) return path;  // what BuildPathString would copy
  return reader.BuildPathString(path, relative);
}

}  // namespace

template <class Key>
std::string XmlCacheReader::GetPathToItem(Key key, sPathCalculation& context) const {
  OXICU_TRACE(log, "GetPathToItem", "Getting path to item");
  const SearchItemT<Key>* item = nullptr;
  if (GetItemByType<Key>(key, &item, context, nullptr) != 0) return std::string();
  return CalculatePathToItemFromDirs(*item, context);
}

void stripHeadingPath(std::string& path, const std::string& prefix) {
  if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
}

std::string XmlCacheReader::BuildPathString(std::string& path, bool relative) const {
  if (relative) {
    stripHeadingPath(path, RootPrefix(*this, UpdatePatches::MEDIA_ROOT, std::string(), pathSeparator));
  }
  return path;
}

std::string XmlCacheReader::GetFolderLocation(UpdatePatches::DirectoryType type,
                                              std::string osName, FullVersion version,
                                              bool relative) const {
  return LocateItem(*this, type, osName, version, relative, [&] {
    OXICU_TRACE(log, "GetFolderLocation", "Getting folder location for OS [%s]", osName.c_str());
  });
}

std::string XmlCacheReader::GetFileLocation(std::string fileName, std::string osName,
                                            FullVersion version, bool relative) const {
  return LocateItem(*this, fileName, osName, version, relative, [&] {
    OXICU_TRACE(log, "GetFileLocation", "Getting file location for file [%s] OS [%s]",
                fileName.c_str(), osName.c_str());
  });
}

std::string XmlCacheReader::GetFileLocation(UpdatePatches::FileType type, std::string osName,
                                            FullVersion version, bool relative) const {
  return LocateItem(*this, type, osName, version, relative, [&] {
    OXICU_TRACE(log, "GetFileLocation", "Getting file location for OS [%s]", osName.c_str());
  });
}

std::vector<std::string> XmlCacheReader::GetFileLocations(UpdatePatches::FileType type,
                                                          std::string osName,
                                                          FullVersion version,
                                                          bool relative) const {
  sPathCalculation context(osName, version);
  OXICU_TRACE(log, "GetFileLocations", "Getting file locations for OS [%s]", osName.c_str());
  std::vector<std::string> paths = GetPathsToItems(type, context);
  if (relative) {
    // Relative to the DVD root of the query's own OS, unlike the single-path queries.
    const std::string prefix = RootPrefix(*this, UpdatePatches::DVD_ROOT, osName, pathSeparator);
    for (std::string& path : paths) stripHeadingPath(path, prefix);
  }
  return paths;
}

#define OXICU_DEFINE_PATH_TO_ITEM(Key) \
  template std::string XmlCacheReader::GetPathToItem<Key>(Key, sPathCalculation&) const;
OXICU_FOR_EACH_SEARCH_KEY(OXICU_DEFINE_PATH_TO_ITEM)
#undef OXICU_DEFINE_PATH_TO_ITEM

}  // namespace OxInstallCommonUtils
