// The folder-structure reader: construction, key values, item search, path
// assembly, location queries and the element dump.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <boost/format.hpp>
#include <boost/tokenizer.hpp>

#include <algorithm>
#include <iterator>
#include <ctype.h>  // __ctype_tolower_loc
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

// Trace messages, the element dump in GetItemByType and DebugElement's block all need the log's
// debug level to be at least this value.
constexpr int kTraceLevel = 20;

// DebugLvl at the trace level. The level is tested here first, the same test
// DebugLvl makes, so that a quiet log costs a query no calls.
#define OXICU_TRACE(debugLog, function, ...)                                  \
  (((debugLog)->getDebugLevel() >= kTraceLevel)                               \
       ? (debugLog)->DebugLvl(function, kTraceLevel, __VA_ARGS__)             \
       : void())
// Separates the alternatives of a checkValue text in IsVariableValueMatch.
constexpr const char* kSeparatorBar = "|";

// The value of `key`: the query's own keys win over the reader's map. Null when
// neither holds it.
const std::string* FindKey(const KeyMap& keyMap, const sPathCalculation& context,
                           const std::string& key) {
  // The context's own keys are looked up first, so a query key shadows a reader key of the same
  // name. The pointer returned points into one of the two maps and stays valid only while that
  // entry stays in its map.
  auto own = context.keys.find(key);
  if (own != context.keys.end()) return &own->second;
  auto shared = keyMap.find(key);
  if (shared != keyMap.end()) return &shared->second;
  return nullptr;
}

// Calls `visit(begin, length)` for each "|"-separated token of `text`, empty ones
// dropped, until it returns true: what GetTokens(text, "|") yields, without
// building the tokens. True when a visit returned true.
template <class Visit>
bool ForEachBarToken(const char* text, Visit visit) {
  // Bars are skipped one at a time, so leading, doubled and trailing bars give no empty token. For
  // example, "|A||BC|" visits ("A", 1) and then ("BC", 2).
  for (const char* p = text; *p != '\0';) {
    if (*p == '|') {
      ++p;
      continue;
    }
    const char* end = std::strchr(p, '|');
    const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (visit(p, length)) return true;
    // Lands on the next bar or on the terminator, and the loop takes it from there.
    p += length;
  }
  return false;
}

// Whether one "|" alternative of `checkValue` equals `value` as strcasecmp
// compares. Lengths are compared first, since strings equal under strcasecmp
// have equal lengths (`value` read up to its first zero byte, as strcasecmp
// reads it).
bool MatchesAlternative(const char* checkValue, const std::string& value) {
  // strlen on c_str stops at the first zero byte, which is where strcasecmp would stop too.
  const std::size_t valueLength = std::strlen(value.c_str());
  return ForEachBarToken(checkValue, [&](const char* token, std::size_t length) {
    // The lengths are equal, so comparing exactly `length` bytes matches strcasecmp. For example,
    // checkValue "win|LINUX" against "linux": "win" fails on length (3 against 5), and "LINUX" has
    // length 5 and compares equal, so the result is true.
    return length == valueLength && strncasecmp(token, value.c_str(), length) == 0;
  });
}

// Reads a run of digits starting at `p` the way the formatter does, saturating
// just above the bound so that no digit count overflows; returns past the run.
const char* ReadField(const char* p, long& value) {
  // Once the value passes kMaxFormatField it stops growing, but the rest of the digits are still
  // consumed. The value then stays at most ten times the bound plus nine, and the caller only asks
  // whether it is above the bound.
  value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= kMaxFormatField) value = value * 10 + (*p - '0');
  }
  return p;
}

// The characters accepted as flags after the optional argument number. '0' is among them, which is
// why a width must start with 1 to 9 at the first test.
bool IsFlag(char c) {
  switch (c) {
    case '\'': case '-': case '=': case '_': case ' ': case '+': case '0': case '#': return true;
    default: return false;
  }
}

// '3' and '6' count here as the starts of the two-character I32 and I64 modifiers, handled in the
// skipping loop below.
bool IsLengthModifier(char c) {
  switch (c) {
    case 'h': case 'l': case 'j': case 'z': case 'L': case 'w': case 'I': case '3': case '6':
      return true;
    default: return false;
  }
}

// True when a directive of `format` carries an argument number, width or
// precision above kMaxFormatField. Walks the directives as Boost.Format's parser
// does (%N%, %N$, flags, width, .precision, length modifiers, conversion, the
// %|...| brackets and the T fill character); malformed directives are left for
// Boost to report.
bool HasOversizedField(const char* format) {
  // Each iteration handles one directive, starting from the next '%', and ends just past the
  // directive's conversion character. Text that is not a directive is skipped by strchr.
  const char* p = format;
  while ((p = std::strchr(p, '%')) != nullptr) {
    ++p;
    // "%%" is literal text and holds no fields.
    if (*p == '%') {  // escaped percent sign
      ++p;
      continue;
    }
    // The opening bar of "%|...|" is skipped. The closing bar is later passed over as literal
    // text.
    if (*p == '|') ++p;
    long number = 0;
    // A leading 1-9 digit is an argument number when '%' or '$' follows it, and a width otherwise.
    // Either way its size is checked at once.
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
        // Digits without a '$' were the width, so flags and width are done. For example, "%5.2f"
        // reads 5, sees '.', and continues at the precision.
        goto precision;
      }
    }
    while (IsFlag(*p)) ++p;
    // A '*' width takes its value from the arguments and holds no digits to check.
    if (*p == '*') {
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      p = ReadField(p, number);
      if (number > kMaxFormatField) return true;
    }
  precision:
    // The precision is checked in the same way as the width. A '.' with no digits after it is
    // accepted.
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
    while (IsLengthModifier(*p)) {
      // For I32 or I64, the '3' or '6' and the character after it are both skipped. The guard
      // stops the walk at the terminator.
      if (*p == '3' || *p == '6') {
        ++p;
        if (*p != '\0') ++p;
        continue;
      }
      ++p;
    }
    // After %T the next character is the fill, not a conversion. It is consumed so that a '%' used
    // as fill does not start a directive.
    if (*p == 'T' && p[1] != '\0') ++p;  // %T takes the next character as its fill
    // Consumes the conversion character. A directive cut off at the end of the text consumes
    // nothing more, and strchr then finds no further '%'.
    if (*p != '\0') ++p;
  }
  return false;
}

// Number of "%s" directives when every '%' of `format` starts one; -1 otherwise.
long PlainDirectiveCount(const char* format) {
  // Counts only when every '%' is followed by 's'. For example, "a%sb%s" gives 2, while "%d",
  // "100%" (whose '%' is followed by the terminator) and "%%" all give -1.
  long count = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] != 's') return -1;
    ++count;
    // Steps over the 's' so that the loop's own increment moves past the directive.
    ++p;
  }
  return count;
}

// The header line and type label that DebugElement prints for each element type.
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

// An attribute that is not set (null text) adds no line at all.
void AppendLine(std::string& block, const char* label, const char* text) {
  if (text == nullptr) return;
  block += label;
  block += text;
  block += '\n';
}

// The version built from _SPVersion(0). The prefix lookups in BuildPathString and GetFileLocations
// pass it as their version.
FullVersion ZeroVersion() { return FullVersion(_SPVersion(0)); }

// True at the first key found in either map. A count of zero gives false.
bool AnyKeySet(const KeyMap& keyMap, const sPathCalculation& context, const std::string* keys,
               std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (FindKey(keyMap, context, keys[i]) != nullptr) return true;
  }
  return false;
}

// The key names of a Key attribute: what GetTokens(text, "|") gives (the runs of
// characters between bars, empty ones dropped), without the tokenizer's
// per-character overhead, and for a few names without allocating.
class KeyNames {
 public:
  // The visitor returns false, so every token is pushed, in text order.
  explicit KeyNames(const char* text) {
    ForEachBarToken(text, [this](const char* token, std::size_t length) {
      Push(token, token + length);
      return false;
    });
  }
  // The inline array until a ninth name arrives. After that, many_ holds every name in order.
  const std::string* data() const { return many_.empty() ? few_ : many_.data(); }
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kFew = 8;
  void Push(const char* begin, const char* end) {
    // The first kFew names fill the inline strings without allocating a vector.
    if (count_ < kFew) {
      few_[count_].assign(begin, end);
    } else {
      // On the ninth name the eight inline names are copied over first, so many_ alone holds all
      // names in order. few_ is then left unused.
      if (count_ == kFew) many_.assign(few_, few_ + kFew);
      many_.emplace_back(begin, end);
    }
    ++count_;
  }
  std::string few_[kFew];
  std::vector<std::string> many_;
  std::size_t count_ = 0;
};

// The stack's storage, bottom entry first.
struct StackAccess : DirStack {
  // Derives from DirStack only to name its protected container `c` through a member pointer. This
  // reads or reuses the stack's storage without popping.
  static const container_type& Of(const DirStack& s) { return s.*&StackAccess::c; }
  static container_type& Of(DirStack& s) { return s.*&StackAccess::c; }
};
// The container is a vector, and push adds at its back, so index 0 is the folder pushed first.
const DirStack::container_type& StackEntries(const DirStack& stack) {
  return StackAccess::Of(stack);
}

}  // namespace

// ---------------------------------------------------------------------------
// Context and keys

sPathCalculation::sPathCalculation() = default;

namespace {
// The keys of a context built from a set version, in key order.
constexpr const char* kVersionContextKeys[] = {"BUILD",   "CUNUMBER", "OSNAME",        "REVISIONID",
                                               "SPMAJOR", "SPMINOR",  "TRANSACTIONID", "VERSION"};

// Storage of the last context that ended on this thread: the next query fills
// the same map nodes and stack room instead of allocating them again. A query
// nested in another one finds it taken and allocates as usual.
struct SpareContext {
  // Never the keys of a context that callers changed, since the destructor stores only the exact
  // version shape. The constructor depends on this when it writes values by position.
  KeyMap keys;  // empty, or exactly kVersionContextKeys
  // Storage only. The constructor clears it before use, because the destructor may store it with
  // entries still in it.
  DirStack::container_type dirs;
};
// Each thread has its own spare, so contexts on different threads never share storage.
thread_local SpareContext spare;

// The map iterates in key order and kVersionContextKeys is sorted in the same order. A walk in
// step over both therefore checks both names and count.
bool HasVersionContextKeys(const KeyMap& keys) {
  if (keys.size() != std::size(kVersionContextKeys)) return false;
  auto entry = keys.begin();
  for (const char* name : kVersionContextKeys) {
    if ((entry++)->first != name) return false;
  }
  return true;
}
}  // namespace

sPathCalculation::sPathCalculation(std::string osName, const FullVersion& version) {
  auto& chain = StackAccess::Of(dirs);
  // Takes the spare storage, and the spare receives this stack's empty storage. A context made
  // while another is alive finds the spare empty and so gets fresh storage.
  chain.swap(spare.dirs);
  // The spare may still hold the entries of the context that stored it.
  chain.clear();
  // Only a capacity hint: a deeper chain simply grows the vector.
  chain.reserve(16);  // room for the directory chain of any real layout
  // Without a positive SPMAJOR only OSNAME is set, so the version keys read as unset in FindKey
  // and IsKeySet.
  if (version.Get(VF_SPMAJOR) <= 0) {
    keys.emplace("OSNAME", std::move(osName));
    return;
  }
  // A non-empty spare holds exactly the eight version keys. Their nodes are reused, and the values
  // are overwritten in key order.
  if (!spare.keys.empty()) {
    keys.swap(spare.keys);
    // The values must follow the sorted order of kVersionContextKeys: BUILD, CUNUMBER, OSNAME, and
    // so on.
    auto value = keys.begin();  // in the order of kVersionContextKeys
    (value++)->second = version.GetStr(VF_BUILD);
    (value++)->second = version.GetStr(VF_CUNUMBER);
    (value++)->second = std::move(osName);
    (value++)->second = version.GetStr(VF_REVISIONID);
    (value++)->second = version.GetStr(VF_SPMAJOR);
    (value++)->second = version.GetStr(VF_SPMINOR);
    (value++)->second = version.GetStr(VF_TRANSACTIONID);
    value->second = version.GetStr(VF_VERSION);
    return;
  }
  // Inserted in key order, each at the end: no search per key.
  const auto end = keys.end();
  // Each key sorts after the one before it, so the end() hint is always right and each insertion
  // skips the tree search.
  keys.emplace_hint(end, "BUILD", version.GetStr(VF_BUILD));
  keys.emplace_hint(end, "CUNUMBER", version.GetStr(VF_CUNUMBER));
  keys.emplace_hint(end, "OSNAME", std::move(osName));
  keys.emplace_hint(end, "REVISIONID", version.GetStr(VF_REVISIONID));
  keys.emplace_hint(end, "SPMAJOR", version.GetStr(VF_SPMAJOR));
  keys.emplace_hint(end, "SPMINOR", version.GetStr(VF_SPMINOR));
  keys.emplace_hint(end, "TRANSACTIONID", version.GetStr(VF_TRANSACTIONID));
  keys.emplace_hint(end, "VERSION", version.GetStr(VF_VERSION));
}

// Returns storage to this thread's spare for the next context.
sPathCalculation::~sPathCalculation() {
  auto& chain = StackAccess::Of(dirs);
  // Keeps the larger of the two stack buffers. The one given up is freed with this context.
  if (spare.dirs.capacity() < chain.capacity()) spare.dirs.swap(chain);
  // Callers may have changed the keys; only the exact version shape is kept.
  if (spare.keys.empty() && HasVersionContextKeys(keys)) spare.keys.swap(keys);
}

// True when either the context or the reader's map holds the key, even with an empty value.
bool IsKeySet(const KeyMap& keyMap, const sPathCalculation& context, const std::string& key) {
  return FindKey(keyMap, context, key) != nullptr;
}

// True when at least one of the keys is set. An empty list gives false.
bool AreKeysSet(const KeyMap& keyMap, const sPathCalculation& context,
                const std::vector<std::string>& keys) {
  return AnyKeySet(keyMap, context, keys.data(), keys.size());
}

// An unset key and a key set to an empty value both give an empty string here.
std::string GetUnformattedKeyValue(const KeyMap& keyMap, const sPathCalculation& context,
                                   const std::string& key) {
  const std::string* value = FindKey(keyMap, context, key);
  return value ? *value : std::string();
}

// A null separator list is read as empty. Nothing then splits the text, so a non-empty text comes
// back as one token.
std::vector<std::string> GetTokens(const std::string& text, const char* separators) {
  using Tokenizer = boost::tokenizer<boost::char_separator<char>>;
  const boost::char_separator<char> separator(separators ? separators : "", "",
                                              boost::drop_empty_tokens);
  const Tokenizer tokens(text, separator);
  return std::vector<std::string>(tokens.begin(), tokens.end());
}

// Consults only the context's keys, never the reader's map. A variable that is not set never
// matches. For example, with OSNAME "Linux", the checkValue "win|linux" matches, because the
// comparison ignores case.
bool IsVariableValueMatch(const std::string& variable, const std::string& checkValue,
                          const sPathCalculation& context) {
  auto value = context.keys.find(variable);
  if (value == context.keys.end()) return false;
  for (const std::string& alternative : GetTokens(checkValue, kSeparatorBar)) {
    if (strcasecmp(alternative.c_str(), value->second.c_str()) == 0) return true;
  }
  return false;
}

namespace {
// CheckVariable, for the search's own use within the library.
template <class Item>
bool PassesFilter(const Item& item, const sPathCalculation& context) {
  // An element that lacks either the Variable or the checkValue attribute always passes.
  const char* variable = item.getcstr(Item::kVariable);
  if (variable == nullptr) return true;
  const char* checkValue = item.getcstr(Item::kcheckValue);
  if (checkValue == nullptr) return true;
  // Same rule as IsVariableValueMatch, on the attribute texts in place: this
  // runs for every filtered element a search passes.
  auto value = context.keys.find(variable);
  // As in IsVariableValueMatch, only the context's keys are consulted. A variable that is not set
  // there fails the filter.
  if (value == context.keys.end()) return false;
  return MatchesAlternative(checkValue, value->second);
}
}  // namespace

template <class Item>
bool CheckVariable(const Item& item, const sPathCalculation& context) {
  // The two instantiations below make CheckVariable available for Folder and File only.
  return PassesFilter(item, context);
}
template OXICU_API bool CheckVariable<Folder>(const Folder&, const sPathCalculation&);
template OXICU_API bool CheckVariable<File>(const File&, const sPathCalculation&);

// Returns a copy, so changing the result does not touch the reader.
KeyMap XmlCacheReader::GetKeys() const { return keyMap; }

// Inserts or replaces. Later queries see the new value through FindKey.
void XmlCacheReader::SetKeyValue(std::string key, std::string value) {
  keyMap[std::move(key)] = std::move(value);
}

// Appends `values` filled into `format` to `out`; false (nothing appended) after
// logging a format error. Formats made only of literal text and as many "%s" as
// there are values are joined directly: Boost.Format renders those identically
// (no width, no precision, each string as it is). Everything else goes through
// Boost.Format, which also reports every mismatch between directives and
// arguments.
bool XmlCacheReader::FillFormat(const char* format, const std::string* const* values,
                                std::size_t count, std::string& out) const {
  // The plain path applies only when the count of "%s" equals the number of values. A different
  // count falls through to Boost, which reports the mismatch.
  const long plain = PlainDirectiveCount(format);
  if (plain == static_cast<long>(count)) {
    std::size_t index = 0;
    const char* literal = format;
    for (const char* p = format; *p != '\0'; ++p) {
      if (*p != '%') continue;
      // Copies the literal text before the directive, then the value in its place. For example,
      // "v%s_%s" with "1" and "2" gives "v" + "1", then "_" + "2", which is "v12"... wait, it
      // gives "v1_2".
      out.append(literal, p);
      out += *values[index++];
      // The first increment moves p onto the 's', and literal starts just after it. The loop's own
      // increment then moves p past the 's'.
      literal = ++p + 1;
    }
    out += literal;
    return true;
  }
  // A plain format has no sizes at all; any other is checked before Boost sees it.
  if (plain < 0 && HasOversizedField(format)) {
    log->Debug("GetKeyValue",
               "Format string [%s] rejected: a width, precision or argument number exceeds %ld",
               format, kMaxFormatField);
    return false;
  }
  try {
    boost::format formatter(format);
    // Extra arguments throw from operator% and missing ones throw from str(). Either way the throw
    // comes before `out` is appended to, so a failure leaves `out` unchanged.
    for (std::size_t i = 0; i < count; ++i) formatter % *values[i];
    out += formatter.str();
    return true;
  } catch (const boost::io::format_error& error) {
    log->Debug("GetKeyValue", "%s", error.what());
    return false;
  }
}

std::string XmlCacheReader::GetKeyValue(std::string key, const sPathCalculation& context,
                                        const char* format) const {
  OXICU_TRACE(log, "GetKeyValue", "Getting values for key [%s] and format string [%s]",
              key.c_str(), format ? format : "(null)");
  const std::string* value = FindKey(keyMap, context, key);
  if (value == nullptr) {
    log->Debug("GetKeyValue", "Key %s is not set", key.c_str());
    // An unset key gives "*". A set key whose format fails gives an empty string.
    return "*";
  }
  if (format == nullptr) return *value;
  std::string text;
  FillFormat(format, &value, 1, text);
  return text;
}

void XmlCacheReader::AppendKeyValues(const std::string* keys, std::size_t count,
                                     const sPathCalculation& context, const char* format,
                                     std::string& out) const {
  OXICU_TRACE(log, "GetKeyValue", "Getting values for format string [%s]", format);
  // Unset keys are filled in as empty strings rather than failing the format.
  static const std::string kUnset;
  constexpr std::size_t kInline = 8;
  // Up to kInline value pointers live on the stack. Larger counts use the vector.
  const std::string* inlineValues[kInline];
  std::vector<const std::string*> manyValues;
  const std::string** values = inlineValues;
  if (count > kInline) {
    manyValues.resize(count);
    values = manyValues.data();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* value = FindKey(keyMap, context, keys[i]);
    values[i] = value ? value : &kUnset;
  }
  const std::size_t before = out.size();
  // A successful fill that adds nothing is marked with '*'. For example, one unset key with "%s"
  // gives "*". A failed fill adds nothing, not even the '*'.
  if (FillFormat(format, values, count, out) && out.size() == before) out += '*';
}

std::string XmlCacheReader::GetKeyValue(std::vector<std::string> keys,
                                        const sPathCalculation& context,
                                        const char* format) const {
  // A null format is read as the empty one: any key is then one argument too many.
  std::string text;
  // The null format is given as "", which makes any key an extra argument, so that format fails.
  AppendKeyValues(keys.data(), keys.size(), context, format ? format : "", text);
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
  // Both pointers are stored without being owned, and both are used by every query.
  if (hierarchy == nullptr) throw std::runtime_error("NULL pointer to XML cache structure provided.");
  // Every query writes to the log; refuse here rather than crash there.
  if (log == nullptr) throw std::runtime_error("NULL pointer to debug log provided.");
  // Sets folderStruct when a candidate fits the service pack. Merging and writing back below both
  // dereference it, so the null check must come first.
  ChooseFolderStruct();
  // The queries all start from a chosen structure; without one there is nothing to encode.
  if (folderStruct == nullptr) {
    throw std::runtime_error("No FolderStruct of the XML cache structure applies to the service pack.");
  }
  // Merging must come before writing back, so that the result entries written back reflect the
  // merged map.
  MergeDefaultValues();
  WriteBackKeyValues();
  // Initialization must succeed before serialize runs. folderStructXml then holds the chosen
  // structure including the written-back entries.
  XMLEncoder encoder;
  if (XMLSerializationSupport::initialize() == 0 &&
      encoder.serialize(folderStruct, folderStructXml, false) == 0) {
    OXICU_TRACE(log, "XmlCacheReader", "Serialized folder struct XML into object");
    return;
  }
  throw std::runtime_error("Failed to serialize FolderStruct XML object.");
}

XmlCacheReader::~XmlCacheReader() = default;

// A candidate is skipped when comparing the service pack with ValidFrom gives -1, or with ValidTo
// gives 1. A bound that is not set skips nothing. The first candidate left wins, and the result is
// -1 when none is left.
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

void XmlCacheReader::ChooseFolderStruct() {
  const int chosen = FindFolderStruct(*hierarchy, servicePack);
  // When no candidate fits, folderStruct keeps the null it was constructed with.
  if (chosen >= 0) {
    folderStruct = &hierarchy->getlistobject(CacheHierarchy::kFolderStruct)[static_cast<std::size_t>(chosen)];
  }
}

namespace {
// Override counts when it is set and its low 32 bits are 1.
bool Overrides(const KeyValuePair& entry) {
  // Only the low 32 bits are compared. A stored value of 0x100000001 therefore counts as 1.
  return entry.isSet(KeyValuePair::kOverride) &&
         static_cast<std::int32_t>(entry.getint64(KeyValuePair::kOverride)) == 1;
}
}  // namespace

void XmlCacheReader::MergeDefaultValues() {
  // Both lookups stop quietly when nothing is there to merge.
  if (!folderStruct->isSet(FolderStruct::kDefaultValues)) return;
  KeyValueList* defaults = folderStruct->getObjectAccessor(FolderStruct::kDefaultValues);
  if (defaults == nullptr || !defaults->isSet(KeyValueList::kKeyValue)) return;
  // An empty context, so IsKeySet looks only at keyMap.
  const sPathCalculation noQuery;
  for (const KeyValuePair& entry : defaults->getlistobject(KeyValueList::kKeyValue)) {
    const char* name = entry.getcstr(KeyValuePair::kName);
    if (name == nullptr) continue;
    const std::string key(name);
    // A default fills a key that is not set yet, and an Override entry replaces a key already set.
    // With two entries of the same name, the second one applies only if it overrides.
    if (!IsKeySet(keyMap, noQuery, key) || Overrides(entry)) {
      keyMap[key] = entry.getstring(KeyValuePair::kValue);
    }
  }
}

void XmlCacheReader::WriteBackKeyValues() {
  // For each map key, the entries are searched by exact, case-sensitive name, so the work grows
  // with keys times entries.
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
    // A key the structure lacks is appended with Name, Value and result all set to the map's
    // value.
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
// True when the Folder's CacheDirectoryType list is set. An empty set list still counts.
bool AreTypesSet(const Folder& item) { return item.isSet(Folder::kCacheDirectoryType); }
bool AreTypesSet(const CacheHierarchy& item) { return item.isSet(CacheHierarchy::kCacheTypes); }

// The three overloads return the type list of a File, a Folder or the hierarchy, for DebugElement
// to read.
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
// The role lists that HasRole scans, for files and folders.
RkList<const CacheFileType> RoleList(const File& item) {
  return item.getlistobject(File::kCacheFileType);
}
RkList<const CacheDirectoryType> RoleList(const Folder& item) {
  return item.getlistobject(Folder::kCacheDirectoryType);
}

// The list of `folder` that a search for `Key` walks.
template <class Key>
RkList<const SearchItemT<Key>> ChildList(const Folder* folder) {
  // A DirectoryType search walks the subdirectories. Any other key, such as a FileType or a file
  // name, walks the files.
  if constexpr (std::is_same_v<Key, UpdatePatches::DirectoryType>) {
    return folder->getlistobject(Folder::kDirectory);
  } else {
    return folder->getlistobject(Folder::kFile);
  }
}

// True when any type entry is set and equals `role`. A list that is not set gives false.
template <class Item, class Role>
bool HasRole(const Item& item, Role role) {
  const auto types = RoleList(item);
  if (!types.isSet()) return false;
  for (const auto& type : types) {
    using TypeMessage = std::decay_t<decltype(type)>;
    if (type.isSet(TypeMessage::kType) && type.getenum(TypeMessage::kType) == role) return true;
  }
  return false;
}

// IsItemMatch, for the search's own use within the library.
bool Matches(const Folder& item, UpdatePatches::DirectoryType type) { return HasRole(item, type); }
bool Matches(const File& item, UpdatePatches::FileType type) { return HasRole(item, type); }
// Compares case-insensitively with the Name attribute. A file with no Name never matches a name
// search.
bool Matches(const File& item, const std::string& name) {
  const char* own = item.getcstr(File::kName);
  return own != nullptr && strcasecmp(own, name.c_str()) == 0;
}
}  // namespace

// True only when the walked list is set and non-empty.
template <class Key>
bool IsFolderPopulated(const Folder* folder) {
  const RkList<const SearchItemT<Key>> children = ChildList<Key>(folder);
  return children.isSet() && !children.empty();
}

template <class Key>
RkList<const SearchItemT<Key>> GetFolderContents(const Folder* folder) {
  return ChildList<Key>(folder);
}

// Only a directory search can match the folder itself, and then `result` becomes that folder.
// Every other key gives false and leaves `result` untouched.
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

// Each public overload forwards to Matches.
bool IsItemMatch(const Folder& item, const UpdatePatches::DirectoryType& type) {
  return Matches(item, type);
}
bool IsItemMatch(const File& item, const UpdatePatches::FileType& type) {
  return Matches(item, type);
}
bool IsItemMatch(const File& item, const std::string& name) { return Matches(item, name); }

// ---------------------------------------------------------------------------
// Item search

const Folder* XmlCacheReader::FirstTopDirectory() const {
  // Only the first top-level directory is returned. Searches that start from null never look at
  // the others.
  if (folderStruct == nullptr) return nullptr;
  const RkList<const Folder> top =
      static_cast<const FolderStruct*>(folderStruct)->getlistobject(FolderStruct::kDirectory);
  if (!top.isSet() || top.empty()) return nullptr;
  return &top.front();
}

template <class Key>
int XmlCacheReader::GetItemByType(const Key& key, const SearchItemT<Key>** result,
                                  sPathCalculation& context, const Folder* start) const {
  // Depth-first, in this order: the start folder itself, then its direct children of the searched
  // kind, then each filtered subdirectory in list order.
  OXICU_TRACE(log, "GetItemByType", "Getting item");
  if (start == nullptr) {
    start = FirstTopDirectory();
    if (start == nullptr) return -1;
  }
  // On success the stack keeps the chain from the top folder down. On failure this push is popped
  // again, so a miss leaves the stack as it was.
  context.dirs.push(start);
  // The start folder is matched without PassesFilter. Only the subdirectories recursed into are
  // filtered.
  if (IsSearchFolderAMatch<Key>(key, result, start)) return 0;
  if (SearchChildItemsForType<Key>(key, result, context, start) == 0) return 0;
  // Tested once, so the loop does not ask the log's level for every child.
  const bool dump = log->getDebugLevel() >= kTraceLevel;
  for (const Folder& child : start->getlistobject(Folder::kDirectory)) {
    if (dump) DebugElement(&child, log);
    if (PassesFilter(child, context) && GetItemByType<Key>(key, result, context, &child) == 0) {
      return 0;
    }
  }
  // Undoes this call's push, and only on failure.
  context.dirs.pop();
  return -1;
}

template <class Key>
int XmlCacheReader::SearchChildItemsForType(const Key& key, const SearchItemT<Key>** result,
                                            sPathCalculation& context,
                                            const Folder* folder) const {
  OXICU_TRACE(log, "SearchChildItemsForType", "Searching child items for type");
  // For a directory search this is the subdirectory list. A subdirectory that does not match here
  // is still searched by the caller's loop.
  const RkList<const SearchItemT<Key>> children = ChildList<Key>(folder);
  if (!children.isSet() || children.empty()) return -1;
  for (const SearchItemT<Key>& child : children) {
    // The key is matched first. The filter's map lookup then runs only for children that match.
    if (Matches(child, key) && PassesFilter(child, context)) {
      *result = &child;
      // A matched folder goes onto the stack so that the path ends with it. A matched file adds
      // nothing.
      AddDirectoryToDirs(&child, context);
      return 0;
    }
  }
  return -1;
}

// Pushed so that ConcatenateDirs includes the matched folder itself.
void XmlCacheReader::AddDirectoryToDirs(const Folder* folder, sPathCalculation& context) const {
  context.dirs.push(folder);
}

// A matched file adds no directory. CalculatePathToItemFromDirs appends the file's own name
// instead.
void XmlCacheReader::AddDirectoryToDirs(const File*, sPathCalculation&) const {}

int XmlCacheReader::SetItemPathsRecursive(UpdatePatches::FileType type, sPathCalculation& context,
                                          const Folder* start) const {
  // Visits the start folder and every filtered subdirectory below it, collecting each matching
  // file. The result is -1 only when there is no top directory, and 0 otherwise.
  OXICU_TRACE(log, "SetItemPathsRecursive", "Setting item paths recursively");
  if (start == nullptr) {
    start = FirstTopDirectory();
    if (start == nullptr) return -1;
  }
  // Pushed and popped around the walk, so the stack is balanced when this returns.
  context.dirs.push(start);
  SearchChildItemsAndSetPaths(type, context, start);
  for (const Folder& child : start->getlistobject(Folder::kDirectory)) {
    if (PassesFilter(child, context)) SetItemPathsRecursive(type, context, &child);
  }
  context.dirs.pop();
  return 0;
}

int XmlCacheReader::SearchChildItemsAndSetPaths(UpdatePatches::FileType type,
                                                sPathCalculation& context,
                                                const Folder* folder) const {
  OXICU_TRACE(log, "SearchChildItemsAndSetPaths", "Searching child items and setting path");
  const RkList<const File> files = folder->getlistobject(Folder::kFile);
  if (!files.isSet() || files.empty()) return 0;
  for (const File& file : files) {
    // Each hit is recorded as the stack's path, the separator and the file's string. It is
    // appended to context.paths, which grows across calls.
    if (HasRole(file, type) && PassesFilter(file, context)) {
      std::string path = ConcatenateDirs(context);
      path += pathSeparator;
      AppendElementString(&file, context, path);
      context.paths.push_back(std::move(path));
    }
  }
  return 0;
}

std::vector<std::string> XmlCacheReader::GetPathsToItems(UpdatePatches::FileType type,
                                                         sPathCalculation& context) const {
  // Returns a copy of context.paths, including any paths the context held before the call.
  SetItemPathsRecursive(type, context, nullptr);
  return context.paths;
}

// ---------------------------------------------------------------------------
// Path assembly

template <class Item>
void XmlCacheReader::AppendElementString(const Item* element, const sPathCalculation& context,
                                         std::string& out) const {
  OXICU_TRACE(log, "GetElementString", "Getting string for element");
  // The Name attribute wins, then Key, then Variable. An element with none of them logs a message
  // and appends nothing.
  if (const char* name = element->getcstr(Item::kName)) {
    out += name;
    return;
  }
  if (const char* keyText = element->getcstr(Item::kKey)) {
    const char* format = element->getcstr(Item::kformatString);
    // A bar means several key names. For example, Key "SPMAJOR|SPMINOR" with format "%s.%s" and
    // the values "3" and "1" gives "3.1". When none of the names is set, only '*' is appended.
    if (std::strchr(keyText, '|') != nullptr) {
      const KeyNames keys(keyText);
      if (!AnyKeySet(keyMap, context, keys.data(), keys.size())) {
        out += '*';
        return;
      }
      if (format != nullptr) {
        AppendKeyValues(keys.data(), keys.size(), context, format, out);
        return;
      }
      // Without a format the whole text, bars included, is taken as one key name.
    }
    // A single key that is set nowhere appends its own name, whereas the one-key GetKeyValue
    // returns "*". A failed format appends nothing.
    const std::string key(keyText);
    const std::string* value = FindKey(keyMap, context, key);
    if (value == nullptr) {  // set nowhere: the key's own name stands
      out += key;
      return;
    }
    // The one-key GetKeyValue, for a key known to be set.
    OXICU_TRACE(log, "GetKeyValue", "Getting values for key [%s] and format string [%s]",
                key.c_str(), format ? format : "(null)");
    if (format == nullptr) {
      out += *value;
    } else {
      FillFormat(format, &value, 1, out);
    }
    return;
  }
  if (const char* variable = element->getcstr(Item::kVariable)) {
    // Only the context's keys are looked up. When the variable is not set there, its name is
    // appended.
    auto value = context.keys.find(variable);
    if (value != context.keys.end()) {
      out += value->second;
    } else {
      out += variable;
    }
    return;
  }
  log->Debug("GetElementString", "No element identifier");
}

std::string XmlCacheReader::GetElementString(const Folder* element,
                                             const sPathCalculation& context) const {
  std::string name;
  AppendElementString(element, context, name);
  return name;
}

std::string XmlCacheReader::GetElementString(const File* element,
                                             const sPathCalculation& context) const {
  std::string name;
  AppendElementString(element, context, name);
  return name;
}

// Takes a copy and pops it top first. Reversing then puts the first-pushed folder first.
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
  OXICU_TRACE(log, "ConcatenateDirs", "Concatenating directories into a path");
  // The stack's own storage already runs bottom first; no reversed copy needed.
  const std::vector<const Folder*>& chain = StackEntries(context.dirs);
  std::string path;
  path.reserve(128);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::size_t before = path.size();
    AppendElementString(chain[i], context, path);
    if (path.size() == before) path += '*';
    if (i + 1 < chain.size()) path += pathSeparator;
  }
  OXICU_TRACE(log, "ConcatenateDirs", "Path is [%s]", path.c_str());
  return path;
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const Folder&,
                                                        const sPathCalculation& context) const {
  OXICU_TRACE(log, "CalculatePathToItemFromDirs<UpdatePatches::Folder>", "Calculating path from dirs");
  // The stack already ends at the matched folder, pushed by AddDirectoryToDirs.
  return ConcatenateDirs(context);
}

std::string XmlCacheReader::CalculatePathToItemFromDirs(const File& item,
                                                        const sPathCalculation& context) const {
  OXICU_TRACE(log, "CalculatePathToItemFromDirs<UpdatePatches::File>", "Calculating path from dirs");
  std::string name;
  AppendElementString(&item, context, name);
  // A file that yields no text stands as "*.*".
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
  OXICU_TRACE(log, "GetPathToItem", "Getting path to item");
  const SearchItemT<Key>* item = nullptr;
  // A miss gives an empty string. A hit leaves context.dirs holding the chain that the path is
  // built from.
  if (GetItemByType<Key>(key, &item, context, nullptr) != 0) return std::string();
  return CalculatePathToItemFromDirs(*item, context);
}

void stripHeadingPath(std::string& path, const std::string& prefix) {
  // Strips only an exact, case-sensitive leading match. A path shorter than the prefix, or one
  // that differs, is left as it is.
  if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
}

// Changes `path` in place and also returns a copy of it.
std::string XmlCacheReader::BuildPathString(std::string& path, bool relative) const {
  if (!relative) return path;
  const IFolderStruct& self = *this;
  // The prefix is the MEDIA_ROOT folder looked up with an empty OS name. When no such folder is
  // found, the prefix is just the separator.
  std::string prefix =
      self.GetFolderLocation(UpdatePatches::MEDIA_ROOT, std::string(), ZeroVersion(), false);
  // The separator is part of the prefix, so "root/a" becomes "a", while "root" alone is left
  // whole.
  prefix += pathSeparator;
  stripHeadingPath(path, prefix);
  return path;
}

std::string XmlCacheReader::GetFolderLocation(UpdatePatches::DirectoryType type,
                                              std::string osName, FullVersion version,
                                              bool relative) const {
  // A fresh context for each query. It takes the thread's spare storage and gives it back when it
  // ends.
  sPathCalculation context(osName, version);
  OXICU_TRACE(log, "GetFolderLocation", "Getting folder location for OS [%s]",
                osName.c_str());
  std::string path = GetPathToItem(type, context);
  if (!relative) return path;  // what BuildPathString would copy
  return BuildPathString(path, relative);
}

std::string XmlCacheReader::GetFileLocation(std::string fileName, std::string osName,
                                            FullVersion version, bool relative) const {
  sPathCalculation context(osName, version);
  OXICU_TRACE(log, "GetFileLocation", "Getting file location for file [%s] OS [%s]",
                fileName.c_str(), osName.c_str());
  // The name is compared with each file's Name attribute, ignoring case. Files named only through
  // Key or Variable are never found this way.
  std::string path = GetPathToItem(std::move(fileName), context);
  if (!relative) return path;
  return BuildPathString(path, relative);
}

std::string XmlCacheReader::GetFileLocation(UpdatePatches::FileType type, std::string osName,
                                            FullVersion version, bool relative) const {
  sPathCalculation context(osName, version);
  OXICU_TRACE(log, "GetFileLocation", "Getting file location for OS [%s]",
                osName.c_str());
  std::string path = GetPathToItem(type, context);
  if (!relative) return path;
  return BuildPathString(path, relative);
}

std::vector<std::string> XmlCacheReader::GetFileLocations(UpdatePatches::FileType type,
                                                          std::string osName,
                                                          FullVersion version,
                                                          bool relative) const {
  sPathCalculation context(osName, version);
  OXICU_TRACE(log, "GetFileLocations", "Getting file locations for OS [%s]",
                osName.c_str());
  std::vector<std::string> paths = GetPathsToItems(type, context);
  if (relative) {
    const IFolderStruct& self = *this;
    // Unlike BuildPathString, the prefix here comes from DVD_ROOT and uses the query's OS name.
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
  // Only the first role is printed, as a 32-bit number. Attributes that are not set are left out.
  std::string block = ElementTraits<Item>::kHeader;
  block += '\n';
  AppendLine(block, "Name: ", element->getcstr(Item::kName));
  AppendLine(block, "Key: ", element->getcstr(Item::kKey));
  AppendLine(block, "Var: ", element->getcstr(Item::kVariable));
  AppendLine(block, "CheckVal: ", element->getcstr(Item::kcheckValue));
  AppendLine(block, "Format: ", element->getcstr(Item::kformatString));
  const auto types = GetTypes(*element);
  // An element with no roles prints no role line.
  if (!types.empty()) {
    using TypeMessage = std::decay_t<decltype(types.front())>;
    block += ElementTraits<Item>::kRoleLabel;
    block += std::to_string(static_cast<std::int32_t>(types.front().getint64(TypeMessage::kType)));
    block += '\n';
  }
  block += "==========================================================\n";
  // Goes through the same level test as the check at the top.
  OXICU_TRACE(log, "Debug", "%s", block.c_str());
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
// Applies OXICU_DEFINE_SEARCH to each key type that OXICU_SEARCH_KEYS lists, so the search
// templates are compiled here for each of those types.
OXICU_SEARCH_KEYS(OXICU_DEFINE_SEARCH)
#undef OXICU_DEFINE_SEARCH

template OXICU_API void DebugElement<Folder>(const Folder*, EvDebug*);
// DebugElement is built for Folder and File only.
template OXICU_API void DebugElement<File>(const File*, EvDebug*);

}  // namespace OxInstallCommonUtils
