// The reader's key values: its key map (GetKeys, SetKeyValue) and the values of
// one key or several keys filled into a format string (GetKeyValue).

#include "KeyValues.h"

#include "FormatFill.h"
#include "KeyLookup.h"
#include "ReaderTrace.h"

#include <string>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

namespace detail {

namespace {
// FillFormat, with a format error written to the log.
bool AppendFilled(EvDebug* log, const char* format, const std::string* const* values,
                  std::size_t count, std::string& out) {
  std::string error;
  if (FillFormat(format, values, count, out, error)) return true;
  log->Debug("GetKeyValue", "%s", error.c_str());
  return false;
}
}  // namespace

void AppendKeyValue(EvDebug* log, const char* key, const std::string* value, const char* format,
                    std::string& out) {
  OXICU_TRACE(log, "GetKeyValue", "Getting values for key [%s] and format string [%s]", key,
              format ? format : "(null)");
  if (value == nullptr) {
    log->Debug("GetKeyValue", "Key %s is not set", key);
    out += '*';
    return;
  }
  if (format == nullptr) {
    out += *value;
    return;
  }
  AppendFilled(log, format, &value, 1, out);
}

void AppendKeyValues(EvDebug* log, const KeyValueList& values, const char* format,
                     std::string& out) {
  OXICU_TRACE(log, "GetKeyValue", "Getting values for format string [%s]", format);
  const std::size_t before = out.size();
  if (AppendFilled(log, format, values.data(), values.size(), out) && out.size() == before) {
    out += '*';
  }
}

}  // namespace detail

KeyMap XmlCacheReader::GetKeys() const { return keyMap; }

void XmlCacheReader::SetKeyValue(std::string key, std::string value) {
  keyMap[std::move(key)] = std::move(value);
}

std::string XmlCacheReader::GetKeyValue(std::string key, const sPathCalculation& context,
                                        const char* format) const {
  std::string text;
  detail::AppendKeyValue(log, key.c_str(), detail::FindKey(keyMap, context, key), format, text);
  return text;
}

std::string XmlCacheReader::GetKeyValue(std::vector<std::string> keys,
                                        const sPathCalculation& context,
                                        const char* format) const {
  // A null format is read as the empty one: any key is then one argument too many.
  std::string text;
  const detail::KeyValueList values(keyMap, context, keys.data(), keys.size());
  detail::AppendKeyValues(log, values, format ? format : "", text);
  return text;
}

}  // namespace OxInstallCommonUtils
