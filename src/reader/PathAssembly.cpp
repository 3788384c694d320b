// Path assembly: the name of one element (Name, Key values through a format, or
// Variable), the joined directory chain, and the path of a found item; a path
// longer than any that can be opened is refused.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "KeyLookup.h"
#include "KeyValues.h"
#include "PathAssembly.h"
#include "ReaderTrace.h"
#include "Tokens.h"

#include <boost/container/small_vector.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace OxInstallCommonUtils {

using UpdatePatches::File;
using UpdatePatches::Folder;

namespace {

// GetElementString, appended to `out`.
template <class Item>
void AppendElementString(EvDebug* log, const KeyMap& keyMap, const Item* element,
                         const sPathCalculation& context, std::string& out) {
  OXICU_TRACE(log, "GetElementString", "Getting string for element");
  // The first identifier present decides the text: a Name is copied as it stands, and Key and
  // Variable are then not read.
  if (const char* name = element->getcstr(Item::kName)) {
    out += name;
    return;
  }
  if (const char* keyText = element->getcstr(Item::kKey)) {
    const char* format = element->getcstr(Item::kformatString);
    // A bar in the key text marks a list of key names: they are split at kListSeparator and their
    // values are looked up together.
    if (std::strchr(keyText, '|') != nullptr) {
      boost::container::small_vector<std::string_view, 8> names;
      detail::ForEachToken(keyText, detail::kListSeparator, [&names](std::string_view name) {
        names.push_back(name);
        return false;
      });
      const detail::KeyValueList values(keyMap, context, names.data(), names.size());
      // If the list reports no key set, a single '*' stands in for the element.
      if (!values.AnySet()) {
        out += '*';
        return;
      }
      if (format != nullptr) {
        detail::AppendKeyValues(log, values, format, out);
        return;
      }
      // Without a format the whole text, bars included, is taken as one key name.
    }
    const std::string* value = detail::FindKey(keyMap, context, keyText);
    if (value == nullptr) {  // set nowhere: the key's own name stands
      out += keyText;
      return;
    }
    // The value found in the context or the key map is written through the format, which may be
    // null.
    detail::AppendKeyValue(log, keyText, value, format, out);
    return;
  }
  if (const char* variable = element->getcstr(Item::kVariable)) {
    // A Variable is looked up only in the context's own keys, not in the shared key map; if it is
    // unset, its name stands in its place.
    auto value = context.keys.find(variable);
    out += value != context.keys.end() ? std::string_view(value->second)
                                       : std::string_view(variable);
    return;
  }
  // With no Name, Key or Variable nothing is appended, and callers see an empty string: JoinDirs
  // turns it into '*' and a file into "*.*".
  log->Debug("GetElementString", "No element identifier");
}

}  // namespace

std::string XmlCacheReader::GetElementString(const Folder* element,
                                             const sPathCalculation& context) const {
  std::string name;
  AppendElementString(log, keyMap, element, context, name);
  return name;
}

std::string XmlCacheReader::GetElementString(const File* element,
                                             const sPathCalculation& context) const {
  std::string name;
  AppendElementString(log, keyMap, element, context, name);
  return name;
}

std::vector<const Folder*> GetReversedStack(DirStack stack) {
  // Copies the elements in the order the DirStack's iterators give them.
  return std::vector<const Folder*>(stack.begin(), stack.end());
}

namespace detail {

namespace {
// The refusal of a path that passed kMaxPathLength, quoted by its beginning
// (`head`, then `tail`) as a long format is.
void RefusePath(EvDebug* log, const char* function, std::string_view head, std::string_view tail) {
  constexpr std::size_t kQuoted = 256;
  std::string quoted(head.substr(0, kQuoted));
  // Up to 256 bytes are quoted, taken from `head` first and filled from `tail`: with a 10-byte
  // head and a 300-byte tail, 10 bytes come from the head and 246 from the tail.
  if (quoted.size() < kQuoted) quoted.append(tail.substr(0, kQuoted - quoted.size()));
  log->Debug(function, "Path [%s...] rejected: longer than %zu bytes", quoted.c_str(),
             kMaxPathLength);
}
}  // namespace

bool JoinDirs(const Assembly& assembly, const sPathCalculation& context, std::string& path) {
  EvDebug* log = assembly.log;
  OXICU_TRACE(log, "ConcatenateDirs", "Concatenating directories into a path");
  path.clear();
  path.reserve(128);
  const DirStack& chain = context.dirs;
  for (auto entry = chain.begin(); entry != chain.end(); ++entry) {
    // The separator goes only between elements, never at the start or end: elements a and b with
    // "/" give "a/b".
    if (entry != chain.begin()) path += assembly.separator;
    const std::size_t before = path.size();
    AppendElementString(log, assembly.keyMap, *entry, context, path);
    // An element that yields no text becomes '*', so its level still holds a place in the path.
    if (path.size() == before) path += '*';
    // The length is checked after each element, so the join stops at the first element that passes
    // the limit.
    if (path.size() > kMaxPathLength) {
      RefusePath(log, "ConcatenateDirs", path, std::string_view());
      path.clear();
      return false;
    }
  }
  OXICU_TRACE(log, "ConcatenateDirs", "Path is [%s]", path.c_str());
  return true;
}

bool AppendFileName(const Assembly& assembly, const char* function, std::string_view name,
                    std::string& path) {
  const std::string& separator = assembly.separator;
  // The limit is checked before anything is appended, so a refused `path` is left unchanged. For
  // example, 4000 + 1 + 95 = 4096 is more than 4095, so the name is refused.
  if (path.size() + separator.size() + name.size() > kMaxPathLength) {
    RefusePath(assembly.log, function, path, separator + std::string(name.substr(0, 256)));
    return false;
  }
  path += separator;
  path += name;
  return true;
}

}  // namespace detail

std::string XmlCacheReader::ConcatenateDirs(const sPathCalculation& context) const {
  std::string path;
  // The success flag is dropped, because a refused join leaves `path` empty and so this returns an
  // empty string.
  detail::JoinDirs({log, keyMap, pathSeparator}, context, path);
  return path;
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const Folder&,
                                                        const sPathCalculation& context) const {
  OXICU_TRACE(log, "CalculatePathToItemFromDirs<UpdatePatches::Folder>",
              "Calculating path from dirs");
  // For a folder, nothing is added for the item itself: its path is the joined directory chain
  // alone.
  return ConcatenateDirs(context);
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const File& item,
                                                        const sPathCalculation& context) const {
  static const char kFunction[] = "CalculatePathToItemFromDirs<UpdatePatches::File>";
  OXICU_TRACE(log, kFunction, "Calculating path from dirs");
  std::string name;
  AppendElementString(log, keyMap, &item, context, name);
  // A file whose name comes out empty matches any name through "*.*".
  if (name.empty()) name = "*.*";
  const detail::Assembly assembly{log, keyMap, pathSeparator};
  std::string path;
  // AppendFileName runs only after JoinDirs succeeds, and a failure in either step gives an empty
  // path.
  if (!detail::JoinDirs(assembly, context, path) ||
      !detail::AppendFileName(assembly, kFunction, name, path)) {
    return std::string();
  }
  return path;
}

}  // namespace OxInstallCommonUtils
