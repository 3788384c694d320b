// The per-query context and the rules of keys: where a key's value comes from,
// how a list is split, and the OS filter of an element.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "FilterMatch.h"
#include "KeyLookup.h"
#include "Tokens.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <strings.h>

namespace OxInstallCommonUtils {

sPathCalculation::sPathCalculation() = default;

sPathCalculation::sPathCalculation(std::string osName, const FullVersion& version) {
  using namespace std::string_view_literals;  // key names of known length
  if (version.Get(VF_SPMAJOR) <= 0) {
    keys.emplace("OSNAME"sv, std::move(osName));
    return;
  }
  // Inserted in key order, each at the end: no search per key.
  const auto end = keys.end();
  keys.emplace_hint(end, "BUILD"sv, version.GetStr(VF_BUILD));
  keys.emplace_hint(end, "CUNUMBER"sv, version.GetStr(VF_CUNUMBER));
  keys.emplace_hint(end, "OSNAME"sv, std::move(osName));
  keys.emplace_hint(end, "REVISIONID"sv, version.GetStr(VF_REVISIONID));
  keys.emplace_hint(end, "SPMAJOR"sv, version.GetStr(VF_SPMAJOR));
  keys.emplace_hint(end, "SPMINOR"sv, version.GetStr(VF_SPMINOR));
  keys.emplace_hint(end, "TRANSACTIONID"sv, version.GetStr(VF_TRANSACTIONID));
  keys.emplace_hint(end, "VERSION"sv, version.GetStr(VF_VERSION));
}

sPathCalculation::~sPathCalculation() = default;

namespace detail {

const std::string* FindKey(const KeyMap& keyMap, const sPathCalculation& context,
                           std::string_view key) {
  const std::string name(key);  // the maps look up std::string names
  auto own = context.keys.find(name);
  if (own != context.keys.end()) return &own->second;
  auto shared = keyMap.find(name);
  if (shared != keyMap.end()) return &shared->second;
  return nullptr;
}

}  // namespace detail

bool IsKeySet(const KeyMap& keyMap, const sPathCalculation& context, const std::string& key) {
  return detail::FindKey(keyMap, context, key) != nullptr;
}

bool AreKeysSet(const KeyMap& keyMap, const sPathCalculation& context,
                const std::vector<std::string>& keys) {
  return detail::LookUpKeys(keyMap, context, keys.data(), keys.size(), nullptr);
}

std::string GetUnformattedKeyValue(const KeyMap& keyMap, const sPathCalculation& context,
                                   const std::string& key) {
  const std::string* value = detail::FindKey(keyMap, context, key);
  return value ? *value : std::string();
}

std::vector<std::string> GetTokens(const std::string& text, const char* separators) {
  std::vector<std::string> tokens;
  detail::ForEachToken(text, separators ? separators : "", [&tokens](std::string_view token) {
    tokens.emplace_back(token);
    return false;
  });
  return tokens;
}

namespace detail {

bool IsAlternativeOf(std::string_view value, std::string_view checkValue) {
  // Compared as strcasecmp compares: each text up to its first zero byte.
  value = value.substr(0, value.find('\0'));
  return ForEachToken(checkValue, kListSeparator, [value](std::string_view token) {
    // An alternative longer than the value can only match where a zero byte
    // ends it early; within the length, a zero byte in it is a mismatch.
    if (token.size() < value.size()) return false;
    if (token.size() > value.size() && token[value.size()] != '\0') return false;
    return strncasecmp(token.data(), value.data(), value.size()) == 0;
  });
}

}  // namespace detail

bool IsVariableValueMatch(std::string_view variable, std::string_view checkValue,
                          const sPathCalculation& context) {
  auto entry = context.keys.find(std::string(variable));
  if (entry == context.keys.end()) return false;
  return detail::IsAlternativeOf(entry->second, checkValue);
}

template <class Item>
bool CheckVariable(const Item& item, const sPathCalculation& context) {
  const char* variable = item.getcstr(Item::kVariable);
  if (variable == nullptr) return true;
  const char* checkValue = item.getcstr(Item::kcheckValue);
  if (checkValue == nullptr) return true;
  return IsVariableValueMatch(variable, checkValue, context);
}
template OXICU_API bool CheckVariable<UpdatePatches::Folder>(const UpdatePatches::Folder&,
                                                             const sPathCalculation&);
template OXICU_API bool CheckVariable<UpdatePatches::File>(const UpdatePatches::File&,
                                                           const sPathCalculation&);

}  // namespace OxInstallCommonUtils
