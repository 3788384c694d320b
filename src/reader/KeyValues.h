#ifndef OXINSTALLCOMMONUTILS_SRC_READER_KEYVALUES_H
#define OXINSTALLCOMMONUTILS_SRC_READER_KEYVALUES_H

// Key values filled into a format string, as the two GetKeyValue members give
// them, in the appending form that path assembly shares. Internal: not
// installed.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "KeyLookup.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <string>

namespace OxInstallCommonUtils {
namespace detail {

/// The values of a list of keys, looked up once, in order; a key set nowhere
/// reads as empty text. A real Key list fits without allocating.
class KeyValueList {
 public:
  template <class Name>
  KeyValueList(const KeyMap& keyMap, const sPathCalculation& context, const Name* names,
               std::size_t count)
      : values_(count) {
    anySet_ = LookUpKeys(keyMap, context, names, count, values_.data());
    for (const std::string*& value : values_) {
      if (value == nullptr) value = &unset_;
    }
  }
  // The values may point into the list itself.
  KeyValueList(const KeyValueList&) = delete;
  KeyValueList& operator=(const KeyValueList&) = delete;

  /// Whether one of the keys is set (AreKeysSet).
  bool AnySet() const { return anySet_; }
  const std::string* const* data() const { return values_.data(); }
  std::size_t size() const { return values_.size(); }

 private:
  const std::string unset_;
  boost::container::small_vector<const std::string*, 8> values_;
  bool anySet_ = false;
};

/// The one-key GetKeyValue of `key` whose value is `value` (null: set nowhere),
/// appended to `out`: its trace line, then "*" (logged) for an unset key, the raw
/// value without a format, or the value filled into `format` (nothing after a
/// logged format error).
void AppendKeyValue(EvDebug* log, const char* key, const std::string* value, const char* format,
                    std::string& out);

/// The several-key GetKeyValue, appended to `out`: the `values` filled into
/// `format` in order; "*" when that renders empty, nothing after a logged
/// format error.
void AppendKeyValues(EvDebug* log, const KeyValueList& values, const char* format,
                     std::string& out);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_KEYVALUES_H
