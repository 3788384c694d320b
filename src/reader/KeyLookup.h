#ifndef OXINSTALLCOMMONUTILS_SRC_READER_KEYLOOKUP_H
#define OXINSTALLCOMMONUTILS_SRC_READER_KEYLOOKUP_H

// Where a key's value comes from, the query's keys or the reader's map: the
// rule behind IsKeySet, AreKeysSet and GetUnformattedKeyValue, in the form the
// reader's own units use without copying values. Internal: not installed.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

/// The value of `key`: the query's own keys win over the reader's map. Null when
/// neither holds it.
const std::string* FindKey(const KeyMap& keyMap, const sPathCalculation& context,
                           std::string_view key);

/// Looks up the `count` keys at `names` in order. With `values`, stores each
/// value there (null: set nowhere) and returns whether any key is set; without,
/// returns true at the first key that is set. False for no keys.
template <class Name>
bool LookUpKeys(const KeyMap& keyMap, const sPathCalculation& context, const Name* names,
                std::size_t count, const std::string** values) {
  bool anySet = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* value = FindKey(keyMap, context, names[i]);
    if (values == nullptr && value != nullptr) return true;
    if (values != nullptr) values[i] = value;
    anySet = anySet || value != nullptr;
  }
  return anySet;
}

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_KEYLOOKUP_H
