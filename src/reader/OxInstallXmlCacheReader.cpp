// The folder-structure reader: construction, key values, item search, path
// assembly, location queries and the element dump.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <boost/format.hpp>
#include <boost/tokenizer.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <strings.h>

namespace OxInstallCommonUtils {

namespace {

using UpdatePatches::CacheDirectoryType;
using UpdatePatches::CacheFileType;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;
using UpdatePatches::KeyValueList;
using UpdatePatches::KeyValuePair;

constexpr int kTraceLevel = 20;
constexpr const char* kSeparatorBar = "|";

// The value of `key`: the query's own keys win over the reader's map. Null when
// neither holds it.
const std::string* FindKey(const KeyMap& keyMap, const sPathCalculation& context,
                           const std::string& key) {
  auto own = context.keys.find(key);
  if (own != context.keys.end()) return &own->second;
  auto shared = keyMap.find(key);
  if (shared != keyMap.end()) return &shared->second;
  return nullptr;
}

// strcasecmp(token, value) == 0 for a token given by pointer and length that
// holds no zero byte; `value` is read up to its first zero byte as strcasecmp would.
bool TokenEqualsIgnoringCase(const char* token, std::size_t length, const char* value) {
  return strncasecmp(token, value, length) == 0 && value[length] == '\0';
}

// The "|" alternatives of `checkValue`, empty ones dropped, compared with
// `value`; the same answer as splitting with GetTokens and comparing each token,
// without building the tokens.
bool MatchesAlternative(const char* checkValue, const std::string& value) {
  const char* p = checkValue;
  while (*p != '\0') {
    if (*p == '|') {
      ++p;
      continue;
    }
    const char* end = std::strchr(p, '|');
    const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (TokenEqualsIgnoringCase(p, length, value.c_str())) return true;
    p += length;
  }
  return false;
}

// Reads a run of digits starting at `p` the way the formatter does, saturating
// just above the bound so that no digit count overflows; returns past the run.
const char* ReadField(const char* p, long& value) {
  value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= kMaxFormatField) value = value * 10 + (*p - '0');
  }
  return p;
}

// True when a directive of `format` carries an argument number, width or
// precision above kMaxFormatField. Walks the directives as Boost.Format's parser
// does (%N%, %N$, flags, width, .precision, length modifiers, conversion, the
// %|...| brackets and the T fill character); malformed directives are left for
// Boost to report.
bool HasOversizedField(const char* format) {
  const char* p = format;
  while ((p = std::strchr(p, '%')) != nullptr) {
    ++p;
    if (*p == '%') {  // escaped percent sign
      ++p;
      continue;
    }
    if (*p == '|') ++p;
    long number = 0;
    if (*p >= '1' && *p <= '9') {  // argument number or width
      p = ReadField(p, number);
      if (number > kMaxFormatField) return true;
      if (*p == '%') {  // %N%
        ++p;
        continue;
      }
      if (*p == '$') {
        ++p;
      } else {
        goto precision;
      }
    }
    while (*p != '\0' && std::strchr("'-=_ +0#", *p) != nullptr) ++p;  // flags
    if (*p == '*') {
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      p = ReadField(p, number);
      if (number > kMaxFormatField) return true;
    }
  precision:
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
      } else if (*p >= '0' && *p <= '9') {
        p = ReadField(p, number);
        if (number > kMaxFormatField) return true;
      }
    }
    // Length modifiers (including I32 and I64) hold no sizes; skip to the conversion.
    while (*p != '\0' && std::strchr("hljzLwI36", *p) != nullptr) {
      if (*p == '3' || *p == '6') {
        ++p;
        if (*p != '\0') ++p;
        continue;
      }
      ++p;
    }
    if (*p == 'T' && p[1] != '\0') ++p;  // %T takes the next character as its fill
    if (*p != '\0') ++p;
  }
  return false;
}

// Number of "%s" directives when every '%' of `format` starts one; -1 otherwise.
long PlainDirectiveCount(const char* format) {
  long count = 0;
  for (const char* p = format; (p = std::strchr(p, '%')) != nullptr; p += 2) {
    if (p[1] != 's') return -1;
    ++count;
  }
  return count;
}

template <class Item>
struct ElementTraits;
template <>
struct ElementTraits<Folder> {
  static constexpr const char* kHeader =
      "Element debug =============== Folder type ================";
  static constexpr const char* kRoleLabel = "CacheDirectoryType: ";
};
template <>
struct ElementTraits<File> {
  static constexpr const char* kHeader =
      "Element debug =============== File type ==================";
  static constexpr const char* kRoleLabel = "CacheFileType: ";
};

void AppendLine(std::string& block, const char* label, const char* text) {
  if (text == nullptr) return;
  block += label;
  block += text;
  block += '\n';
}

FullVersion ZeroVersion() { return FullVersion(_SPVersion(0)); }

}  // namespace

// ---------------------------------------------------------------------------
// Context and keys

sPathCalculation::sPathCalculation() = default;

sPathCalculation::sPathCalculation(std::string osName, FullVersion version) {
  keys["OSNAME"] = std::move(osName);
  if (version.Get(VF_SPMAJOR) > 0) {
    keys["VERSION"] = version.GetStr(VF_VERSION);
    keys["BUILD"] = version.GetStr(VF_BUILD);
    keys["SPMAJOR"] = version.GetStr(VF_SPMAJOR);
    keys["SPMINOR"] = version.GetStr(VF_SPMINOR);
    keys["TRANSACTIONID"] = version.GetStr(VF_TRANSACTIONID);
    keys["REVISIONID"] = version.GetStr(VF_REVISIONID);
    keys["CUNUMBER"] = version.GetStr(VF_CUNUMBER);
  }
}

sPathCalculation::~sPathCalculation() = default;

bool IsKeySet(const KeyMap& keyMap, const sPathCalculation& context, const std::string& key) {
  return keyMap.count(key) != 0 || context.keys.count(key) != 0;
}

bool AreKeysSet(const KeyMap& keyMap, const sPathCalculation& context,
                const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (IsKeySet(keyMap, context, key)) return true;
  }
  return false;
}

std::string GetUnformattedKeyValue(const KeyMap& keyMap, const sPathCalculation& context,
                                   const std::string& key) {
  const std::string* value = FindKey(keyMap, context, key);
  return value ? *value : std::string();
}

std::vector<std::string> GetTokens(const std::string& text, const char* separators) {
  using Tokenizer = boost::tokenizer<boost::char_separator<char>>;
  const boost::char_separator<char> separator(separators ? separators : "", "",
                                              boost::drop_empty_tokens);
  const Tokenizer tokens(text, separator);
  return std::vector<std::string>(tokens.begin(), tokens.end());
}

bool IsVariableValueMatch(const std::string& variable, const std::string& checkValue,
                          const sPathCalculation& context) {
  auto value = context.keys.find(variable);
  if (value == context.keys.end()) return false;
  for (const std::string& alternative : GetTokens(checkValue, kSeparatorBar)) {
    if (strcasecmp(alternative.c_str(), value->second.c_str()) == 0) return true;
  }
  return false;
}

template <class Item>
bool CheckVariable(const Item& item, const sPathCalculation& context) {
  const char* variable = item.getcstr(Item::kVariable);
  if (variable == nullptr) return true;
  const char* checkValue = item.getcstr(Item::kcheckValue);
  if (checkValue == nullptr) return true;
  // Same rule as IsVariableValueMatch, on the attribute texts in place: this
  // runs for every filtered element a search passes.
  auto value = context.keys.find(variable);
  if (value == context.keys.end()) return false;
  return MatchesAlternative(checkValue, value->second);
}
template OXICU_API bool CheckVariable<Folder>(const Folder&, const sPathCalculation&);
template OXICU_API bool CheckVariable<File>(const File&, const sPathCalculation&);

KeyMap XmlCacheReader::GetKeys() const { return keyMap; }

void XmlCacheReader::SetKeyValue(std::string key, std::string value) {
  keyMap[std::move(key)] = std::move(value);
}

// Fills `values` into `format`; false after logging a format error. Formats made
// only of literal text and as many "%s" as there are values are joined directly:
// Boost.Format renders those identically (no width, no precision, each string as
// it is). Everything else goes through Boost.Format, which also reports every
// mismatch between directives and arguments.
bool XmlCacheReader::FillFormat(const char* format, const std::string* const* values,
                                std::size_t count, std::string& out) const {
  if (HasOversizedField(format)) {
    log->Debug("GetKeyValue",
               "Format string [%s] rejected: a width, precision or argument number exceeds %ld",
               format, kMaxFormatField);
    return false;
  }
  if (PlainDirectiveCount(format) == static_cast<long>(count)) {
    out.clear();
    std::size_t index = 0;
    const char* literal = format;
    for (const char* p; (p = std::strchr(literal, '%')) != nullptr; literal = p + 2) {
      out.append(literal, p);
      out += *values[index++];
    }
    out += literal;
    return true;
  }
  try {
    boost::format formatter(format);
    for (std::size_t i = 0; i < count; ++i) formatter % *values[i];
    out = formatter.str();
    return true;
  } catch (const boost::io::format_error& error) {
    log->Debug("GetKeyValue", "%s", error.what());
    return false;
  }
}

std::string XmlCacheReader::GetKeyValue(std::string key, const sPathCalculation& context,
                                        const char* format) const {
  log->DebugLvl("GetKeyValue", kTraceLevel, "Getting values for key [%s] and format string [%s]",
                key.c_str(), format ? format : "(null)");
  const std::string* value = FindKey(keyMap, context, key);
  if (value == nullptr) {
    log->Debug("GetKeyValue", "Key %s is not set", key.c_str());
    return "*";
  }
  if (format == nullptr) return *value;
  std::string text;
  if (!FillFormat(format, &value, 1, text)) return std::string();
  return text;
}

std::string XmlCacheReader::GetKeyValue(std::vector<std::string> keys,
                                        const sPathCalculation& context,
                                        const char* format) const {
  // A null format is read as the empty one: any key is then one argument too many.
  if (format == nullptr) format = "";
  log->DebugLvl("GetKeyValue", kTraceLevel, "Getting values for format string [%s]", format);
  static const std::string kUnset;
  std::vector<const std::string*> values;
  values.reserve(keys.size());
  for (const std::string& key : keys) {
    const std::string* value = FindKey(keyMap, context, key);
    values.push_back(value ? value : &kUnset);
  }
  std::string text;
  if (!FillFormat(format, values.data(), values.size(), text)) return std::string();
  if (text.empty()) return "*";
  return text;
}

// ---------------------------------------------------------------------------
// Construction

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
  ChooseFolderStruct();
  // The queries all start from a chosen structure; without one there is nothing to encode.
  if (folderStruct == nullptr) {
    throw std::runtime_error("No FolderStruct of the XML cache structure applies to the service pack.");
  }
  MergeDefaultValues();
  WriteBackKeyValues();
  XMLEncoder encoder;
  if (XMLSerializationSupport::initialize() == 0 &&
      encoder.serialize(folderStruct, folderStructXml, false) == 0) {
    log->DebugLvl("XmlCacheReader", kTraceLevel, "Serialized folder struct XML into object");
    return;
  }
  throw std::runtime_error("Failed to serialize FolderStruct XML object.");
}

XmlCacheReader::~XmlCacheReader() = default;

void XmlCacheReader::ChooseFolderStruct() {
  if (!hierarchy->isSet(CacheHierarchy::kFolderStruct)) return;
  for (FolderStruct& candidate : hierarchy->getlistobject(CacheHierarchy::kFolderStruct)) {
    if (candidate.isSet(FolderStruct::kValidFrom)) {
      const _SPVersion bound =
          PopulateSPVersionFromXML(candidate.getObjectAccessor(FolderStruct::kValidFrom));
      if (_SPVersion::CompareSPVersionMajorMinor(servicePack, bound) == -1) continue;
    }
    if (candidate.isSet(FolderStruct::kValidTo)) {
      const _SPVersion bound =
          PopulateSPVersionFromXML(candidate.getObjectAccessor(FolderStruct::kValidTo));
      if (_SPVersion::CompareSPVersionMajorMinor(servicePack, bound) == 1) continue;
    }
    folderStruct = &candidate;
    return;
  }
}

namespace {
// Override counts when it is set and its low 32 bits are 1.
bool Overrides(const KeyValuePair& entry) {
  return entry.isSet(KeyValuePair::kOverride) &&
         static_cast<std::int32_t>(entry.getint64(KeyValuePair::kOverride)) == 1;
}
}  // namespace

void XmlCacheReader::MergeDefaultValues() {
  if (!folderStruct->isSet(FolderStruct::kDefaultValues)) return;
  KeyValueList* defaults = folderStruct->getObjectAccessor(FolderStruct::kDefaultValues);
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

void XmlCacheReader::WriteBackKeyValues() {
  KeyValueList* defaults = folderStruct->getObjectAccessor(FolderStruct::kDefaultValues, true);
  RkList<KeyValuePair> entries = defaults->getlistobject(KeyValueList::kKeyValue, true);
  for (const auto& [key, value] : keyMap) {
    KeyValuePair* match = nullptr;
    for (KeyValuePair& entry : entries) {
      const char* name = entry.getcstr(KeyValuePair::kName);
      if (name != nullptr && key == name) {
        match = &entry;
        break;
      }
    }
    if (match == nullptr) {
      KeyValuePair& added = entries.append();
      added.setstring(KeyValuePair::kName, key);
      added.setstring(KeyValuePair::kValue, value);
      added.setstring(KeyValuePair::kresult, value);
    } else if (!Overrides(*match)) {
      match->setstring(KeyValuePair::kresult, value);
    }
  }
}

// ---------------------------------------------------------------------------
// Element helpers

bool AreTypesSet(const File& item) { return item.isSet(File::kCacheFileType); }
bool AreTypesSet(const Folder& item) { return item.isSet(Folder::kCacheDirectoryType); }
bool AreTypesSet(const CacheHierarchy& item) { return item.isSet(CacheHierarchy::kCacheTypes); }

RkList<const CacheFileType> GetTypes(const File& item) {
  return item.getlistobject(File::kCacheFileType);
}
RkList<const CacheDirectoryType> GetTypes(const Folder& item) {
  return item.getlistobject(Folder::kCacheDirectoryType);
}
RkList<const CacheFileType> GetTypes(const CacheHierarchy& item) {
  return item.getlistobject(CacheHierarchy::kCacheTypes);
}

namespace {
// The list of `folder` that a search for `Key` walks.
template <class Key>
RkList<const SearchItemT<Key>> ChildList(const Folder* folder) {
  if constexpr (std::is_same_v<Key, UpdatePatches::DirectoryType>) {
    return folder->getlistobject(Folder::kDirectory);
  } else {
    return folder->getlistobject(Folder::kFile);
  }
}

template <class Item, class Role>
bool HasRole(const Item& item, Role role) {
  if (!AreTypesSet(item)) return false;
  for (const auto& type : GetTypes(item)) {
    using TypeMessage = std::decay_t<decltype(type)>;
    if (type.isSet(TypeMessage::kType) && type.getenum(TypeMessage::kType) == role) return true;
  }
  return false;
}
}  // namespace

template <class Key>
bool IsFolderPopulated(const Folder* folder) {
  const RkList<const SearchItemT<Key>> children = ChildList<Key>(folder);
  return children.isSet() && !children.empty();
}

template <class Key>
RkList<const SearchItemT<Key>> GetFolderContents(const Folder* folder) {
  return ChildList<Key>(folder);
}

template <class Key>
bool IsSearchFolderAMatch(const Key& key, const SearchItemT<Key>** result, const Folder* folder) {
  if constexpr (std::is_same_v<Key, UpdatePatches::DirectoryType>) {
    if (IsItemMatch(*folder, key)) {
      *result = folder;
      return true;
    }
  }
  return false;
}

bool IsItemMatch(const Folder& item, const UpdatePatches::DirectoryType& type) {
  return HasRole(item, type);
}
bool IsItemMatch(const File& item, const UpdatePatches::FileType& type) {
  return HasRole(item, type);
}
bool IsItemMatch(const File& item, const std::string& name) {
  const char* own = item.getcstr(File::kName);
  return own != nullptr && strcasecmp(own, name.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Item search

const Folder* XmlCacheReader::FirstTopDirectory() const {
  if (folderStruct == nullptr) return nullptr;
  const RkList<const Folder> top =
      static_cast<const FolderStruct*>(folderStruct)->getlistobject(FolderStruct::kDirectory);
  if (!top.isSet() || top.empty()) return nullptr;
  return &top.front();
}

template <class Key>
int XmlCacheReader::GetItemByType(const Key& key, const SearchItemT<Key>** result,
                                  sPathCalculation& context, const Folder* start) const {
  log->DebugLvl("GetItemByType", kTraceLevel, "Getting item");
  if (start == nullptr) {
    start = FirstTopDirectory();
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
  log->DebugLvl("SearchChildItemsForType", kTraceLevel, "Searching child items for type");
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
  log->DebugLvl("SetItemPathsRecursive", kTraceLevel, "Setting item paths recursively");
  if (start == nullptr) {
    start = FirstTopDirectory();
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
  log->DebugLvl("SearchChildItemsAndSetPaths", kTraceLevel,
                "Searching child items and setting path");
  if (!IsFolderPopulated<UpdatePatches::FileType>(folder)) return 0;
  for (const File& file : folder->getlistobject(Folder::kFile)) {
    if (IsItemMatch(file, type) && CheckVariable(file, context)) {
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

// ---------------------------------------------------------------------------
// Path assembly

template <class Item>
std::string XmlCacheReader::ElementString(const Item* element,
                                          const sPathCalculation& context) const {
  log->DebugLvl("GetElementString", kTraceLevel, "Getting string for element");
  if (const char* name = element->getcstr(Item::kName)) return name;
  if (const char* keyText = element->getcstr(Item::kKey)) {
    const char* format = element->getcstr(Item::kformatString);
    std::string key(keyText);
    if (key.find('|') != std::string::npos) {
      std::vector<std::string> keys = GetTokens(key, kSeparatorBar);
      if (!AreKeysSet(keyMap, context, keys)) return "*";
      if (format != nullptr) return GetKeyValue(std::move(keys), context, format);
      // Without a format the whole text, bars included, is taken as one key name.
    }
    if (!IsKeySet(keyMap, context, key)) return key;
    return GetKeyValue(std::move(key), context, format);
  }
  if (const char* variable = element->getcstr(Item::kVariable)) {
    auto value = context.keys.find(variable);
    if (value != context.keys.end()) return value->second;
    return variable;
  }
  log->Debug("GetElementString", "No element identifier");
  return std::string();
}

std::string XmlCacheReader::GetElementString(const Folder* element,
                                             const sPathCalculation& context) const {
  return ElementString(element, context);
}

std::string XmlCacheReader::GetElementString(const File* element,
                                             const sPathCalculation& context) const {
  return ElementString(element, context);
}

std::vector<const Folder*> GetReversedStack(DirStack stack) {
  std::vector<const Folder*> entries;
  entries.reserve(stack.size());
  while (!stack.empty()) {
    entries.push_back(stack.top());
    stack.pop();
  }
  std::reverse(entries.begin(), entries.end());
  return entries;
}

std::string XmlCacheReader::ConcatenateDirs(const sPathCalculation& context) const {
  log->DebugLvl("ConcatenateDirs", kTraceLevel, "Concatenating directories into a path");
  const std::vector<const Folder*> chain = GetReversedStack(context.dirs);
  std::string path;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string name = GetElementString(chain[i], context);
    if (name.empty()) {
      path += '*';
    } else {
      path += name;
    }
    if (i + 1 < chain.size()) path += pathSeparator;
  }
  log->DebugLvl("ConcatenateDirs", kTraceLevel, "Path is [%s]", path.c_str());
  return path;
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const Folder&,
                                                        const sPathCalculation& context) const {
  log->DebugLvl("CalculatePathToItemFromDirs<UpdatePatches::Folder>", kTraceLevel,
                "Calculating path from dirs");
  return ConcatenateDirs(context);
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const File& item,
                                                        const sPathCalculation& context) const {
  log->DebugLvl("CalculatePathToItemFromDirs<UpdatePatches::File>", kTraceLevel,
                "Calculating path from dirs");
  std::string name = GetElementString(&item, context);
  if (name.empty()) name = "*.*";
  std::string path = ConcatenateDirs(context);
  path += pathSeparator;
  path += name;
  return path;
}

// ---------------------------------------------------------------------------
// Location queries

template <class Key>
std::string XmlCacheReader::GetPathToItem(Key key, sPathCalculation& context) const {
  log->DebugLvl("GetPathToItem", kTraceLevel, "Getting path to item");
  const SearchItemT<Key>* item = nullptr;
  if (GetItemByType<Key>(key, &item, context, nullptr) != 0) return std::string();
  return CalculatePathToItemFromDirs(*item, context);
}

void stripHeadingPath(std::string& path, const std::string& prefix) {
  if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
}

std::string XmlCacheReader::BuildPathString(std::string& path, bool relative) const {
  if (!relative) return path;
  const IFolderStruct& self = *this;
  std::string prefix =
      self.GetFolderLocation(UpdatePatches::MEDIA_ROOT, std::string(), ZeroVersion(), false);
  prefix += pathSeparator;
  stripHeadingPath(path, prefix);
  return path;
}

std::string XmlCacheReader::GetFolderLocation(UpdatePatches::DirectoryType type,
                                              std::string osName, FullVersion version,
                                              bool relative) const {
  sPathCalculation context(osName, std::move(version));
  log->DebugLvl("GetFolderLocation", kTraceLevel, "Getting folder location for OS [%s]",
                osName.c_str());
  std::string path = GetPathToItem(type, context);
  return BuildPathString(path, relative);
}

std::string XmlCacheReader::GetFileLocation(std::string fileName, std::string osName,
                                            FullVersion version, bool relative) const {
  sPathCalculation context(osName, std::move(version));
  log->DebugLvl("GetFileLocation", kTraceLevel, "Getting file location for file [%s] OS [%s]",
                fileName.c_str(), osName.c_str());
  std::string path = GetPathToItem(std::move(fileName), context);
  return BuildPathString(path, relative);
}

std::string XmlCacheReader::GetFileLocation(UpdatePatches::FileType type, std::string osName,
                                            FullVersion version, bool relative) const {
  sPathCalculation context(osName, std::move(version));
  log->DebugLvl("GetFileLocation", kTraceLevel, "Getting file location for OS [%s]",
                osName.c_str());
  std::string path = GetPathToItem(type, context);
  return BuildPathString(path, relative);
}

std::vector<std::string> XmlCacheReader::GetFileLocations(UpdatePatches::FileType type,
                                                          std::string osName,
                                                          FullVersion version,
                                                          bool relative) const {
  sPathCalculation context(osName, std::move(version));
  log->DebugLvl("GetFileLocations", kTraceLevel, "Getting file locations for OS [%s]",
                osName.c_str());
  std::vector<std::string> paths = GetPathsToItems(type, context);
  if (relative) {
    const IFolderStruct& self = *this;
    std::string prefix = self.GetFolderLocation(UpdatePatches::DVD_ROOT, osName, ZeroVersion(), false);
    prefix += pathSeparator;
    for (std::string& path : paths) stripHeadingPath(path, prefix);
  }
  return paths;
}

// ---------------------------------------------------------------------------
// Element dump

template <class Item>
void DebugElement(const Item* element, EvDebug* log) {
  // The block is costly to build; only a log that would write it pays for it.
  if (element == nullptr || log == nullptr || log->getDebugLevel() < kTraceLevel) return;
  std::string block = ElementTraits<Item>::kHeader;
  block += '\n';
  AppendLine(block, "Name: ", element->getcstr(Item::kName));
  AppendLine(block, "Key: ", element->getcstr(Item::kKey));
  AppendLine(block, "Var: ", element->getcstr(Item::kVariable));
  AppendLine(block, "CheckVal: ", element->getcstr(Item::kcheckValue));
  AppendLine(block, "Format: ", element->getcstr(Item::kformatString));
  const auto types = GetTypes(*element);
  if (!types.empty()) {
    using TypeMessage = std::decay_t<decltype(types.front())>;
    block += ElementTraits<Item>::kRoleLabel;
    block += std::to_string(static_cast<std::int32_t>(types.front().getint64(TypeMessage::kType)));
    block += '\n';
  }
  block += "==========================================================\n";
  log->DebugLvl("Debug", kTraceLevel, "%s", block.c_str());
}

// ---------------------------------------------------------------------------
// The instances built into the library

#define OXICU_DEFINE_SEARCH(Key)                                                            \
  template OXICU_API bool IsFolderPopulated<Key>(const Folder*);                            \
  template OXICU_API RkList<const SearchItemT<Key>> GetFolderContents<Key>(const Folder*);  \
  template OXICU_API bool IsSearchFolderAMatch<Key>(const Key&, const SearchItemT<Key>**,   \
                                                    const Folder*);                         \
  template int XmlCacheReader::GetItemByType<Key>(const Key&, const SearchItemT<Key>**,     \
                                                  sPathCalculation&, const Folder*) const;  \
  template int XmlCacheReader::SearchChildItemsForType<Key>(                                \
      const Key&, const SearchItemT<Key>**, sPathCalculation&, const Folder*) const;        \
  template std::string XmlCacheReader::GetPathToItem<Key>(Key, sPathCalculation&) const;
OXICU_SEARCH_KEYS(OXICU_DEFINE_SEARCH)
#undef OXICU_DEFINE_SEARCH

template OXICU_API void DebugElement<Folder>(const Folder*, EvDebug*);
template OXICU_API void DebugElement<File>(const File*, EvDebug*);

}  // namespace OxInstallCommonUtils
