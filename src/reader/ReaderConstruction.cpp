// The reader's one-time work: choosing the folder structure for the service
// pack, merging the document's default key values, writing the effective values
// back into the document, and encoding the chosen structure.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "DefaultValues.h"
#include "ReaderTrace.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

using UpdatePatches::CacheHierarchy;
using UpdatePatches::FolderStruct;
using UpdatePatches::KeyValueList;
using UpdatePatches::KeyValuePair;

int FindFolderStruct(const CacheHierarchy& hierarchy, const _SPVersion& servicePack) {
  const RkList<const FolderStruct> candidates = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const FolderStruct& candidate = candidates[index];
    if (const auto* from = candidate.getObjectAccessor(FolderStruct::kValidFrom)) {
      if (_SPVersion::CompareSPVersionMajorMinor(servicePack, PopulateSPVersionFromXML(from)) == -1) {
        continue;
      }
    }
    if (const auto* to = candidate.getObjectAccessor(FolderStruct::kValidTo)) {
      if (_SPVersion::CompareSPVersionMajorMinor(servicePack, PopulateSPVersionFromXML(to)) == 1) {
        continue;
      }
    }
    return static_cast<int>(index);
  }
  return -1;
}

namespace {

// Override counts when it is set and its low 32 bits are 1.
bool Overrides(const KeyValuePair& entry) {
  return entry.isSet(KeyValuePair::kOverride) &&
         static_cast<std::int32_t>(entry.getint64(KeyValuePair::kOverride)) == 1;
}

}  // namespace

namespace detail {

void MergeDefaultValues(const FolderStruct& chosen, KeyMap& keyMap) {
  if (!chosen.isSet(FolderStruct::kDefaultValues)) return;
  const KeyValueList* defaults = chosen.getObjectAccessor(FolderStruct::kDefaultValues);
  if (defaults == nullptr || !defaults->isSet(KeyValueList::kKeyValue)) return;
  const sPathCalculation noQuery;
  for (const KeyValuePair& entry : defaults->getlistobject(KeyValueList::kKeyValue)) {
    const char* name = entry.getcstr(KeyValuePair::kName);
    if (name == nullptr) continue;
    const std::string key(name);
    if (!IsKeySet(keyMap, noQuery, key) || Overrides(entry)) {
      keyMap[key] = entry.getstring(KeyValuePair::kValue);
    }
  }
}

}  // namespace detail

namespace {

// Lists every key of `keyMap` in the structure's default values, with its
// effective value as the result (an overriding entry keeps its own). The
// entries are looked up by name through a sorted index, walked in step with the
// ordered key map: n log n for n entries, not a scan of the list per key.
void WriteBackKeyValues(FolderStruct& chosen, const KeyMap& keyMap) {
  KeyValueList* defaults = chosen.getObjectAccessor(FolderStruct::kDefaultValues, true);
  RkList<KeyValuePair> entries = defaults->getlistobject(KeyValueList::kKeyValue, true);
  struct Named {
    std::string_view name;
    KeyValuePair* entry;
  };
  std::vector<Named> index;
  index.reserve(entries.size());
  for (KeyValuePair& entry : entries) {
    if (const char* name = entry.getcstr(KeyValuePair::kName)) index.push_back({name, &entry});
  }
  // Among entries of one name the first in document order is the one updated.
  std::stable_sort(index.begin(), index.end(),
                   [](const Named& a, const Named& b) { return a.name < b.name; });
  auto named = index.begin();
  for (const auto& [key, value] : keyMap) {
    // The key map and the index share one order: byte-wise, as std::string compares.
    while (named != index.end() && named->name < key) ++named;
    if (named == index.end() || named->name != key) {
      KeyValuePair& added = entries.append();
      added.setstring(KeyValuePair::kName, key);
      added.setstring(KeyValuePair::kValue, value);
      added.setstring(KeyValuePair::kresult, value);
    } else if (!Overrides(*named->entry)) {
      named->entry->setstring(KeyValuePair::kresult, value);
    }
  }
}

}  // namespace

XmlCacheReader::XmlCacheReader(EvDebug* debugLog, CacheHierarchy* cacheHierarchy, KeyMap keys,
                               _SPVersion sp, std::string separator)
    : hierarchy(cacheHierarchy),
      folderStruct(nullptr),
      servicePack(sp),
      keyMap(std::move(keys)),
      pathSeparator(std::move(separator)),
      folderStructXml(),
      log(debugLog) {
  if (hierarchy == nullptr) throw std::runtime_error("NULL pointer to XML cache structure provided.");
  // Every query writes to the log; refuse here rather than crash there.
  if (log == nullptr) throw std::runtime_error("NULL pointer to debug log provided.");
  const int chosen = FindFolderStruct(*hierarchy, servicePack);
  // The queries all start from a chosen structure; without one there is nothing to encode.
  if (chosen < 0) {
    throw std::runtime_error("No FolderStruct of the XML cache structure applies to the service pack.");
  }
  folderStruct = &hierarchy->getlistobject(CacheHierarchy::kFolderStruct)[static_cast<std::size_t>(chosen)];
  detail::MergeDefaultValues(*folderStruct, keyMap);
  WriteBackKeyValues(*folderStruct, keyMap);
  XMLEncoder encoder;
  if (XMLSerializationSupport::initialize() == 0 &&
      encoder.serialize(folderStruct, folderStructXml, false) == 0) {
    OXICU_TRACE(log, "XmlCacheReader", "Serialized folder struct XML into object");
    return;
  }
  throw std::runtime_error("Failed to serialize FolderStruct XML object.");
}

XmlCacheReader::~XmlCacheReader() = default;

}  // namespace OxInstallCommonUtils
