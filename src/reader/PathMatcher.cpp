// The path matcher: the layout compiled into elements with the ways their
// names read back, and a path walked through it component by component.

#include <OxInstallCommonUtils/PathMatcher.h>

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "DefaultValues.h"
#include "FilterMatch.h"
#include "FormatFill.h"
#include "NamePattern.h"
#include "Tokens.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;

namespace {

constexpr const char* kQueryKeyNames[kQueryKeyCount] = {
    "BUILD", "CUNUMBER", "OSNAME", "REVISIONID", "SPMAJOR", "SPMINOR", "TRANSACTIONID", "VERSION"};
constexpr int kOsNameKey = static_cast<int>(QueryKey::kOsName);
constexpr int kSpMajorKey = static_cast<int>(QueryKey::kSpMajor);
constexpr int kSpMinorKey = static_cast<int>(QueryKey::kSpMinor);

// The index of the query key `name`, or -1 for a key that only the key map gives.
int QueryKeyIndex(std::string_view name) {
  for (std::size_t i = 0; i < kQueryKeyCount; ++i) {
    if (name == kQueryKeyNames[i]) return static_cast<int>(i);
  }
  return -1;
}

detail::ValueGrammar GrammarOf(int key) {
  if (key == kOsNameKey) return detail::ValueGrammar::kText;
  if (key == kSpMinorKey) return detail::ValueGrammar::kMinor;
  return detail::ValueGrammar::kNumber;
}

// The components of `path`, cut at each separator from left to right.
boost::container::small_vector<std::string_view, 16> Split(std::string_view path,
                                                            std::string_view separator) {
  boost::container::small_vector<std::string_view, 16> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = path.find(separator, at);
    if (next == std::string_view::npos) break;
    parts.push_back(path.substr(at, next - at));
    at = next + separator.size();
  }
  parts.push_back(path.substr(at));
  return parts;
}

// The number of a minor letter, 0 for none; -1 for a text that is no minor.
int MinorNumber(std::string_view minor) {
  if (minor.empty()) return 0;
  const char c = minor[0];
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return -1;
}

}  // namespace

const char* QueryKeyName(QueryKey key) {
  const auto index = static_cast<std::size_t>(key);
  return index < kQueryKeyCount ? kQueryKeyNames[index] : "";
}

// How one element's name can read back.
struct Alternative {
  enum class Type {
    kPattern,      // literal text and key values, one pattern per component
    kFileName,     // a File's fixed Name, compared as the search compares it
    kPlaceholder,  // "*", "*.*" or the empty file name: implies nothing
  };
  Type type = Type::kPattern;
  bool readsValues = false;
  std::size_t nameLength = 0;  // kFileName: the Name's length, a cheap first test
  std::vector<detail::NamePattern> parts;
  std::vector<std::vector<int>> keys;  // per part, the query key of each value piece
};

struct Node {
  bool isFile = false;
  int folderStruct = 0;
  std::vector<Alternative> alternatives;
  std::vector<std::size_t> children;  // Files first, then Directories, in list order
  int ownFilterKey = -1;              // the key of the element's own filter, if any
  std::string ownFilter;              // its checkValue
  // Every filter from below the top-level Directory down to here.
  std::vector<std::pair<int, std::string>> chainFilters;
};

// Internal: hidden, though the class around it is exported.
struct __attribute__((visibility("hidden"))) PathMatcher::Layout {
  const CacheHierarchy* hierarchy = nullptr;
  std::string separator;
  std::vector<LayoutElement> elements;
  std::vector<Node> nodes;
  std::vector<std::size_t> roots;
  std::vector<Unreadable> unreadable;
  bool ranged = false;  // some FolderStruct has a ValidFrom or ValidTo

  // Compiling.
  void AddDirectory(const Folder& folder, int folderStruct, std::size_t parent,
                    std::string position, const KeyMap& keys);
  bool AddElement(const Folder* folder, const File* file, int folderStruct, std::size_t parent,
                  std::string position, const KeyMap& keys);
  template <class Item>
  void CompileName(const Item& item, bool isFile, const KeyMap& keys, std::size_t node);

  // Matching.
  void Advance(const Cursor& at, std::string_view name, Kind kind, Cost* cost,
               Cursor& out) const;
  // `read` is scratch space for the values read, kept by the caller between tries.
  void Try(const Cursor::Way& from, std::size_t node, std::size_t alternative, std::size_t part,
           std::string_view name, std::vector<detail::ReadValue>& read, std::uint64_t& steps,
           Cursor& out) const;
  bool Assign(Cursor::Way& way, int key, std::string_view text) const;
  bool FolderStructAdmits(const Cursor::Way& way, int folderStruct) const;
};

namespace {

// The alternatives of a filter's checkValue that all of `others` admit too.
std::vector<std::string> Admitted(const std::string& first,
                                  const std::vector<const std::string*>& others) {
  std::vector<std::string> admitted;
  detail::ForEachToken(first, detail::kListSeparator, [&](std::string_view token) {
    for (const std::string* other : others) {
      if (!detail::IsAlternativeOf(token, *other)) return false;
    }
    const bool known = std::any_of(admitted.begin(), admitted.end(),
                                   [&](const std::string& a) { return a == token; });
    if (!known) admitted.emplace_back(token);
    return false;
  });
  return admitted;
}

void AddLiteral(Alternative& alternative, std::string_view text, std::string_view separator) {
  for (std::string_view part : Split(text, separator)) {
    alternative.parts.emplace_back(std::vector<detail::NamePiece>{{std::string(part), -1, {}}});
    alternative.keys.emplace_back();
  }
}

Alternative Literal(std::string_view text, std::string_view separator) {
  Alternative alternative;
  AddLiteral(alternative, text, separator);
  return alternative;
}

// Pieces whose values are query keys (`keyOf` maps a value number to its query
// key, or -1 when the value is fixed, `fixed` giving its text), cut into one
// pattern per component.
template <class KeyOf, class Fixed>
Alternative FromPieces(const std::vector<detail::NamePiece>& pieces, std::string_view separator,
                       KeyOf keyOf, Fixed fixed) {
  Alternative alternative;
  std::vector<detail::NamePiece> current;
  std::vector<int> currentKeys;
  auto endPart = [&] {
    alternative.parts.emplace_back(std::move(current));
    alternative.keys.push_back(std::move(currentKeys));
    current.clear();
    currentKeys.clear();
  };
  auto addText = [&](std::string_view text) {
    const auto split = Split(text, separator);
    for (std::size_t i = 0; i < split.size(); ++i) {
      if (i > 0) endPart();
      current.push_back({std::string(split[i]), -1, {}});
    }
  };
  for (const detail::NamePiece& piece : pieces) {
    if (piece.value < 0) {
      addText(piece.text);
      continue;
    }
    const int key = keyOf(piece.value);
    if (key < 0) {
      addText(fixed(piece.value));
      continue;
    }
    current.push_back({std::string(), static_cast<int>(currentKeys.size()), GrammarOf(key)});
    currentKeys.push_back(key);
    alternative.readsValues = true;
  }
  endPart();
  return alternative;
}

Alternative WholeValue(int key) {
  Alternative alternative;
  alternative.parts.emplace_back(std::vector<detail::NamePiece>{{std::string(), 0, GrammarOf(key)}});
  alternative.keys.push_back({key});
  alternative.readsValues = true;
  return alternative;
}

}  // namespace

bool PathMatcher::Layout::AddElement(const Folder* folder, const File* file, int folderStruct,
                                     std::size_t parent, std::string position,
                                     const KeyMap& keys) {
  Node node;
  node.isFile = file != nullptr;
  node.folderStruct = folderStruct;
  // The search never tests the top-level Directory's own filter.
  const char* variable = file ? file->getcstr(File::kVariable) : folder->getcstr(Folder::kVariable);
  const char* checkValue = file ? file->getcstr(File::kcheckValue) : folder->getcstr(Folder::kcheckValue);
  if (parent != LayoutElement::kNoParent) node.chainFilters = nodes[parent].chainFilters;
  if (parent != LayoutElement::kNoParent && variable != nullptr && checkValue != nullptr) {
    // Filters read the query's keys only; one on any other key never passes.
    const int key = QueryKeyIndex(variable);
    if (key < 0) return false;
    node.ownFilterKey = key;
    node.ownFilter = checkValue;
    node.chainFilters.emplace_back(key, checkValue);
  }

  LayoutElement element;
  element.folderStruct = folderStruct;
  element.directory = folder;
  element.file = file;
  element.position = std::move(position);
  element.parent = parent;
  if (file != nullptr) {
    for (const auto& type : GetTypes(*file)) {
      if (type.isSet(UpdatePatches::CacheFileType::kType)) {
        element.fileRoles.push_back(type.getenum(UpdatePatches::CacheFileType::kType));
      }
    }
  } else {
    for (const auto& type : GetTypes(*folder)) {
      if (type.isSet(UpdatePatches::CacheDirectoryType::kType)) {
        element.directoryRoles.push_back(type.getenum(UpdatePatches::CacheDirectoryType::kType));
      }
    }
  }
  // What the filters on the way admit, key by key; nothing admitted makes the
  // element unreachable.
  for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
    const std::string* first = nullptr;
    std::vector<const std::string*> others;
    for (const auto& [key, check] : node.chainFilters) {
      if (key != static_cast<int>(k)) continue;
      if (first == nullptr) {
        first = &check;
      } else {
        others.push_back(&check);
      }
    }
    if (first == nullptr) continue;
    std::vector<std::string> admitted = Admitted(*first, others);
    if (admitted.empty()) return false;
    element.admitted.emplace(kQueryKeyNames[k], std::move(admitted));
  }

  const std::size_t index = nodes.size();
  nodes.push_back(std::move(node));
  elements.push_back(std::move(element));
  if (file != nullptr) {
    CompileName(*file, true, keys, index);
  } else {
    CompileName(*folder, false, keys, index);
  }
  // The keys of the way here: the parent's and those this name is read from.
  LayoutElement& added = elements[index];
  if (parent != LayoutElement::kNoParent) added.pathKeys = elements[parent].pathKeys;
  const std::vector<Alternative>& alternatives = nodes[index].alternatives;
  for (const std::vector<int>& partKeys :
       alternatives.empty() ? std::vector<std::vector<int>>() : alternatives.front().keys) {
    for (int key : partKeys) {
      const auto query = static_cast<QueryKey>(key);
      if (std::find(added.pathKeys.begin(), added.pathKeys.end(), query) == added.pathKeys.end()) {
        added.pathKeys.push_back(query);
      }
    }
  }
  std::sort(added.pathKeys.begin(), added.pathKeys.end());
  if (parent != LayoutElement::kNoParent) nodes[parent].children.push_back(index);
  return true;
}

void PathMatcher::Layout::AddDirectory(const Folder& folder, int folderStruct, std::size_t parent,
                                       std::string position, const KeyMap& keys) {
  if (!AddElement(&folder, nullptr, folderStruct, parent, position, keys)) return;
  const std::size_t self = nodes.size() - 1;
  if (parent == LayoutElement::kNoParent) roots.push_back(self);
  std::size_t index = 0;
  for (const File& file : folder.getlistobject(Folder::kFile)) {
    AddElement(nullptr, &file, folderStruct, self, position + "/File[" + std::to_string(index++) + "]",
               keys);
  }
  index = 0;
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
    AddDirectory(child, folderStruct, self, position + "/Directory[" + std::to_string(index++) + "]",
                 keys);
  }
}

// The ways an element's name reads back, mirroring how path assembly forms it:
// Name, else Key (through formatString), else Variable; and the placeholders
// where the name is formed from query keys or missing.
template <class Item>
void PathMatcher::Layout::CompileName(const Item& item, bool isFile, const KeyMap& keys,
                                      std::size_t index) {
  std::vector<Alternative>& alternatives = nodes[index].alternatives;
  auto unreadable = [&](std::string reason) {
    this->unreadable.push_back({index, std::move(reason)});
  };
  auto placeholders = [&] {
    static const std::vector<std::string_view> kFile = {"*.*", ""};
    static const std::vector<std::string_view> kDirectory = {"*"};
    for (std::string_view spelling : isFile ? kFile : kDirectory) {
      Alternative placeholder = Literal(spelling, separator);
      placeholder.type = Alternative::Type::kPlaceholder;
      alternatives.push_back(std::move(placeholder));
    }
  };
  // A fixed name: empty text shows as the placeholder.
  auto fixedName = [&](std::string_view text) {
    if (text.empty()) {
      placeholders();
    } else {
      alternatives.push_back(Literal(text, separator));
    }
  };
  auto keyValue = [&](std::string_view name) -> const std::string* {
    auto found = keys.find(std::string(name));
    return found == keys.end() ? nullptr : &found->second;
  };
  // Fills fixed values into a format as path assembly does; an error leaves
  // the placeholder.
  auto fixedFormat = [&](const char* format, const std::vector<const std::string*>& values) {
    std::string name;
    std::string error;
    if (detail::FillFormat(format, values.data(), values.size(), name, error)) {
      fixedName(name);
    } else {
      unreadable("its format fails: " + error);
      placeholders();
    }
  };

  const char* name = item.getcstr(Item::kName);
  const char* keyText = item.getcstr(Item::kKey);
  const char* format = item.getcstr(Item::kformatString);
  const char* variable = item.getcstr(Item::kVariable);
  if (name != nullptr) {
    if (*name == '\0') {
      placeholders();
    } else if (isFile && std::string_view(name).find(separator) != std::string_view::npos) {
      unreadable("its name holds the separator");
    } else if (isFile) {
      Alternative fileName;
      fileName.type = Alternative::Type::kFileName;
      fileName.nameLength = std::strlen(name);
      alternatives.push_back(std::move(fileName));
    } else {
      alternatives.push_back(Literal(name, separator));
    }
  } else if (keyText != nullptr && std::strchr(keyText, '|') != nullptr) {
    std::vector<std::string> names;
    detail::ForEachToken(keyText, detail::kListSeparator, [&](std::string_view token) {
      names.emplace_back(token);
      return false;
    });
    const bool anyQueryKey = std::any_of(names.begin(), names.end(),
                                         [](const std::string& n) { return QueryKeyIndex(n) >= 0; });
    const bool anyFixed = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return keyValue(n) != nullptr; });
    if (!anyQueryKey && !anyFixed) {
      placeholders();  // no key of the list is ever set
    } else if (format == nullptr) {
      // Without a format the whole list is one key name, bars included.
      if (const std::string* whole = keyValue(keyText)) {
        fixedName(*whole);
      } else {
        alternatives.push_back(Literal(keyText, separator));
      }
      if (anyQueryKey) placeholders();
    } else if (!anyQueryKey) {
      // Every value from the key map: one name.
      static const std::string kUnset;
      std::vector<const std::string*> values;
      for (const std::string& key : names) {
        const std::string* value = keyValue(key);
        values.push_back(value ? value : &kUnset);
      }
      fixedFormat(format, values);
    } else {
      std::vector<detail::NamePiece> pieces;
      std::string reason;
      if (detail::SplitFormat(format, names.size(), pieces, reason)) {
        alternatives.push_back(FromPieces(
            pieces, separator,
            [&](int value) { return QueryKeyIndex(names[static_cast<std::size_t>(value)]); },
            [&](int value) {
              const std::string* fixed = keyValue(names[static_cast<std::size_t>(value)]);
              return fixed ? *fixed : std::string();
            }));
      } else {
        unreadable(reason);
      }
      placeholders();  // none set, or a value that renders nothing
    }
  } else if (keyText != nullptr) {
    const int key = QueryKeyIndex(keyText);
    const std::string* fixed = keyValue(keyText);
    if (key < 0) {
      if (fixed == nullptr) {
        alternatives.push_back(Literal(keyText, separator));
      } else if (format != nullptr) {
        fixedFormat(format, {fixed});
      } else {
        fixedName(*fixed);
      }
    } else {
      if (format == nullptr) {
        alternatives.push_back(WholeValue(key));
      } else {
        std::vector<detail::NamePiece> pieces;
        std::string reason;
        if (detail::SplitFormat(format, 1, pieces, reason)) {
          alternatives.push_back(FromPieces(
              pieces, separator, [key](int) { return key; }, [](int) { return std::string(); }));
        } else {
          unreadable(reason);
        }
      }
      // Set nowhere (a query without a version, a key map without it): the
      // key's own name stands. The query always sets OSNAME.
      if (fixed == nullptr && key != kOsNameKey) alternatives.push_back(Literal(keyText, separator));
      placeholders();
    }
  } else if (variable != nullptr) {
    // Read from the query's keys only: a key the query does not set names
    // the element by its own text.
    const int key = QueryKeyIndex(variable);
    if (key < 0) {
      alternatives.push_back(Literal(variable, separator));
    } else {
      alternatives.push_back(WholeValue(key));
      if (key != kOsNameKey) alternatives.push_back(Literal(variable, separator));
      placeholders();
    }
  } else {
    placeholders();
  }

  // A file's name is the last component: it cannot span several.
  if (isFile) {
    const auto spans = [](const Alternative& a) { return a.parts.size() > 1; };
    if (std::any_of(alternatives.begin(), alternatives.end(), spans)) {
      unreadable("its name holds the separator");
      alternatives.erase(std::remove_if(alternatives.begin(), alternatives.end(), spans),
                         alternatives.end());
    }
  }
}

PathMatcher::PathMatcher(const CacheHierarchy& hierarchy, const KeyMap& keyMap,
                         std::string separator)
    : layout_(std::make_unique<Layout>()) {
  if (separator.empty()) {
    throw std::invalid_argument(
        "PathMatcher: the separator is empty, so a path cannot be cut into names; "
        "give the separator the reader was given, such as \"/\"");
  }
  Layout& layout = *layout_;
  layout.hierarchy = &hierarchy;
  layout.separator = std::move(separator);
  const RkList<const FolderStruct> structures = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
  for (std::size_t i = 0; i < structures.size(); ++i) {
    const FolderStruct& structure = structures[i];
    if (structure.isSet(FolderStruct::kValidFrom) || structure.isSet(FolderStruct::kValidTo)) {
      layout.ranged = true;
    }
    KeyMap keys = keyMap;
    detail::MergeDefaultValues(structure, keys);
    // The search starts at the first top-level Directory and never looks at
    // the others.
    const RkList<const Folder> top = structure.getlistobject(FolderStruct::kDirectory);
    if (top.empty()) continue;
    layout.AddDirectory(top.front(), static_cast<int>(i), LayoutElement::kNoParent,
                        "FolderStruct[" + std::to_string(i) + "]/Directory[0]", keys);
  }
}

PathMatcher::~PathMatcher() = default;
PathMatcher::PathMatcher(PathMatcher&&) noexcept = default;
PathMatcher& PathMatcher::operator=(PathMatcher&&) noexcept = default;

const std::vector<LayoutElement>& PathMatcher::Elements() const { return layout_->elements; }
const std::vector<PathMatcher::Unreadable>& PathMatcher::UnreadableNames() const {
  return layout_->unreadable;
}
const std::string& PathMatcher::Separator() const { return layout_->separator; }

// Whether a reader for the service pack the way gives would choose
// `folderStruct`: with SPMINOR open, whether some minor would.
bool PathMatcher::Layout::FolderStructAdmits(const Cursor::Way& way, int folderStruct) const {
  if (!ranged || !way.has(QueryKey::kSpMajor)) return true;
  FullVersion parsed;
  parsed.SetStr(VF_SPMAJOR, std::string(way.value(QueryKey::kSpMajor)));
  const int majorNumber = parsed.Get(VF_SPMAJOR);
  const bool minorGiven = way.has(QueryKey::kSpMinor);
  const int fixedMinor = minorGiven ? MinorNumber(way.value(QueryKey::kSpMinor)) : -1;
  for (int m = 0; m <= 26; ++m) {
    if (minorGiven && m != fixedMinor) continue;
    if (FindFolderStruct(*hierarchy, _SPVersion(majorNumber, m, 0, 0)) == folderStruct) return true;
  }
  return false;
}

// Gives `key` the text `text` on `way`: the same text as before, if any, and
// one that every filter on the way to the way's element admits.
bool PathMatcher::Layout::Assign(Cursor::Way& way, int key, std::string_view text) const {
  const auto index = static_cast<std::size_t>(key);
  if (way.has(static_cast<QueryKey>(key))) return way.value(static_cast<QueryKey>(key)) == text;
  way.begin_[index] = way.text_.size();
  way.length_[index] = text.size();
  way.text_.append(text.data(), text.size());
  way.set_ = static_cast<std::uint8_t>(way.set_ | (1u << index));
  for (const auto& [filterKey, checkValue] : nodes[way.node_].chainFilters) {
    if (filterKey == key && !detail::IsAlternativeOf(text, checkValue)) return false;
  }
  if (key == kSpMajorKey || key == kSpMinorKey) {
    return FolderStructAdmits(way, nodes[way.node_].folderStruct);
  }
  return true;
}

void PathMatcher::Layout::Try(const Cursor::Way& from, std::size_t node, std::size_t alternative,
                              std::size_t part, std::string_view name,
                              std::vector<detail::ReadValue>& read, std::uint64_t& steps,
                              Cursor& out) const {
  const Node& target = nodes[node];
  const Alternative& way = target.alternatives[alternative];
  ++steps;
  // A value is never read from a placeholder's spelling.
  if (way.readsValues && (target.isFile ? name == "*.*" || name.empty() : name == "*")) return;
  if (way.type == Alternative::Type::kFileName) {
    // Names of other lengths never compare equal, letter case aside.
    steps += name.size();
    if (name.size() != way.nameLength || !IsItemMatch(*elements[node].file, std::string(name))) return;
  } else if (!way.parts[part].Read(name, way.readsValues ? &read : nullptr, steps)) {
    return;
  }

  Cursor::Way next = from;
  next.node_ = node;
  next.alternative_ = static_cast<std::uint16_t>(alternative);
  const std::size_t parts = way.type == Alternative::Type::kFileName ? 1 : way.parts.size();
  next.part_ = static_cast<std::uint16_t>(part + 1);
  next.complete_ = part + 1 == parts;
  if (part == 0 && target.ownFilterKey >= 0) {
    const auto key = static_cast<QueryKey>(target.ownFilterKey);
    if (next.has(key) && !detail::IsAlternativeOf(next.value(key), target.ownFilter)) return;
  }
  if (way.readsValues) {
    const std::vector<int>& keys = way.keys[part];
    for (std::size_t v = 0; v < read.size(); ++v) {
      if (read[v].determined && !Assign(next, keys[v], read[v].text)) return;
    }
  }

  // Two ways at the same place merge, keeping the values they agree on.
  for (Cursor::Way& known : out.ways_) {
    if (known.node_ != next.node_ || known.alternative_ != next.alternative_ ||
        known.part_ != next.part_) {
      continue;
    }
    for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
      const auto key = static_cast<QueryKey>(k);
      if (known.has(key) && (!next.has(key) || known.value(key) != next.value(key))) {
        known.set_ = static_cast<std::uint8_t>(known.set_ & ~(1u << k));
      }
    }
    return;
  }
  if (out.ways_.empty()) out.ways_.reserve(2);  // a second way is common; a third is rare
  out.ways_.push_back(std::move(next));
}

void PathMatcher::Layout::Advance(const Cursor& at, std::string_view name, Kind kind, Cost* cost,
                                  Cursor& out) const {
  std::uint64_t steps = 0;
  std::vector<detail::ReadValue> read;
  const auto wants = [kind](bool isFile) {
    return (static_cast<int>(kind) & static_cast<int>(isFile ? Kind::kFile : Kind::kDirectory)) != 0;
  };
  for (const Cursor::Way& way : at.ways_) {
    if (way.node_ != Cursor::kNoElement && !way.complete_) {
      // Inside a name that spans components: only its next part.
      if (wants(false)) Try(way, way.node_, way.alternative_, way.part_, name, read, steps, out);
      continue;
    }
    const std::vector<std::size_t>& candidates =
        way.node_ == Cursor::kNoElement ? roots : nodes[way.node_].children;
    for (std::size_t child : candidates) {
      const Node& node = nodes[child];
      // A name of several parts is a directory in each of them.
      if (!wants(node.isFile)) continue;
      for (std::size_t a = 0; a < node.alternatives.size(); ++a) {
        Try(way, child, a, 0, name, read, steps, out);
      }
    }
  }
  if (cost != nullptr) cost->steps += steps;
}

PathMatcher::Cursor PathMatcher::Start(std::string_view path, Cost* cost) const {
  Cursor cursor;
  cursor.ways_.emplace_back();
  for (std::string_view component : Split(path, layout_->separator)) {
    Cursor next;
    layout_->Advance(cursor, component, Kind::kDirectory, cost, next);
    cursor = std::move(next);
    if (cursor.empty()) break;
  }
  return cursor;
}

PathMatcher::Cursor PathMatcher::Step(const Cursor& at, std::string_view name, Kind kind,
                                      Cost* cost) const {
  Cursor next;
  layout_->Advance(at, name, kind, cost, next);
  return next;
}

void PathMatcher::Step(const Cursor& at, std::string_view name, Kind kind, Cursor& next,
                       Cost* cost) const {
  next.ways_.clear();
  layout_->Advance(at, name, kind, cost, next);
}

std::vector<PathMatch> PathMatcher::Matches(const Cursor& at) const {
  std::vector<const Cursor::Way*> complete;
  for (const Cursor::Way& way : at.ways_) {
    if (way.node_ != Cursor::kNoElement && way.complete_) complete.push_back(&way);
  }
  std::stable_sort(complete.begin(), complete.end(),
                   [](const Cursor::Way* a, const Cursor::Way* b) { return a->node_ < b->node_; });
  std::vector<PathMatch> matches;
  for (std::size_t i = 0; i < complete.size();) {
    const std::size_t node = complete[i]->node_;
    // The ways at one element make one match, with the values all agree on.
    std::uint8_t agreed = complete[i]->set_;
    std::size_t end = i + 1;
    for (; end < complete.size() && complete[end]->node_ == node; ++end) {
      for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
        const auto key = static_cast<QueryKey>(k);
        if (!complete[end]->has(key) || complete[end]->value(key) != complete[i]->value(key)) {
          agreed = static_cast<std::uint8_t>(agreed & ~(1u << k));
        }
      }
    }
    PathMatch match;
    match.element = &layout_->elements[node];
    for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
      if ((agreed >> k) & 1u) {
        match.keys.emplace(kQueryKeyNames[k], complete[i]->value(static_cast<QueryKey>(k)));
      }
    }
    matches.push_back(std::move(match));
    i = end;
  }
  return matches;
}

std::vector<PathMatch> PathMatcher::Match(std::string_view path, Cost* cost) const {
  const auto components = Split(path, layout_->separator);
  Cursor cursor;
  cursor.ways_.emplace_back();
  for (std::size_t i = 0; i < components.size() && !cursor.empty(); ++i) {
    const bool last = i + 1 == components.size();
    Cursor next;
    layout_->Advance(cursor, components[i], last ? Kind::kAny : Kind::kDirectory, cost, next);
    cursor = std::move(next);
  }
  return Matches(cursor);
}

bool ImpliedVersion(const PathMatch& match, FullVersion& version) {
  struct Field {
    const char* key;
    VersionFields field;
  };
  static constexpr Field kFields[] = {
      {"VERSION", VF_VERSION},           {"BUILD", VF_BUILD},
      {"SPMAJOR", VF_SPMAJOR},           {"SPMINOR", VF_SPMINOR},
      {"TRANSACTIONID", VF_TRANSACTIONID}, {"REVISIONID", VF_REVISIONID},
      {"CUNUMBER", VF_CUNUMBER}};
  if (match.keys.find("SPMAJOR") == match.keys.end()) return false;
  FullVersion implied;
  for (const Field& field : kFields) {
    auto found = match.keys.find(field.key);
    if (found == match.keys.end()) continue;
    if (field.field == VF_SPMINOR) {
      const int minor = MinorNumber(found->second);
      if (minor < 0) return false;
      implied.Set(VF_SPMINOR, minor);
    } else {
      implied.SetStr(field.field, found->second);
    }
  }
  if (implied.Get(VF_SPMAJOR) <= 0) return false;
  // Written as the version writes it, or a query would form other names.
  for (const Field& field : kFields) {
    auto found = match.keys.find(field.key);
    if (found != match.keys.end() && implied.GetStr(field.field) != found->second) return false;
  }
  version = implied;
  return true;
}

}  // namespace OxInstallCommonUtils
