// Compiling a layout for the path matcher: the elements a path can end at,
// with their roles, the values their filters admit, and the ways each name
// reads back, mirroring how path assembly forms it.

#include "MatcherLayout.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "DefaultValues.h"
#include "FilterMatch.h"
#include "FormatFill.h"
#include "QueryKeys.h"
#include "Tokens.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <iterator>
#include <set>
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
using detail::GrammarOf;
using detail::kOsNameKey;
using detail::kQueryKeyNames;
using detail::QueryKeyIndex;
using detail::Split;

FilterAlternatives::FilterAlternatives(std::string_view checkValue) {
  std::unordered_map<std::string_view, bool> seen;
  detail::ForEachToken(checkValue, detail::kListSeparator, [&](std::string_view token) {
    if (seen.emplace(token, true).second) {
      distinct_.push_back(token);
      byKey_[Key(token)].push_back(token);
    }
    return false;
  });
}

std::string FilterAlternatives::Key(std::string_view text) {
  std::string key(text.substr(0, text.find('\0')));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool FilterAlternatives::Admits(std::string_view value) const {
  const auto found = byKey_.find(Key(value));
  if (found == byKey_.end()) return false;
  // The key settles it but for a locale that folds otherwise than it did when
  // the key was made: the comparison itself decides.
  return std::any_of(found->second.begin(), found->second.end(),
                     [value](std::string_view token) { return detail::IsAlternativeOf(value, token); });
}

namespace {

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
// pattern per component. The name is a filled-in format, so no longer than
// the reader lets one be: each component is bounded by what the rest of the
// name leaves, and false means even the shortest name would be too long.
template <class KeyOf, class Fixed>
bool FromPieces(const std::vector<detail::NamePiece>& pieces, std::string_view separator,
                KeyOf keyOf, Fixed fixed, Alternative& alternative) {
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
  std::size_t shortest = (alternative.parts.size() - 1) * separator.size();
  for (const detail::NamePattern& part : alternative.parts) shortest += part.MinLength();
  if (shortest > detail::kMaxRenderedLength) return false;
  for (detail::NamePattern& part : alternative.parts) {
    part.SetMaxLength(detail::kMaxRenderedLength - (shortest - part.MinLength()));
  }
  return true;
}

// Why FromPieces refused.
std::string NameTooLong() {
  return "its name would be longer than " + std::to_string(detail::kMaxRenderedLength) +
         " bytes whatever the values";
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
  LayoutElement element;
  if (parent != LayoutElement::kNoParent) {
    node.chainFilters = nodes[parent].chainFilters;
    element.admitted = elements[parent].admitted;
  }
  if (parent != LayoutElement::kNoParent && variable != nullptr && checkValue != nullptr) {
    // Filters read the query's keys only; one on any other key never passes.
    const int key = QueryKeyIndex(variable);
    if (key < 0) return false;
    filters.emplace_back(checkValue);
    node.ownFilterKey = key;
    node.ownFilter = filters.size() - 1;
    node.chainFilters.emplace_back(key, node.ownFilter);
    // What the filters on the way admit: the first filter's alternatives that
    // every later one admits too. Nothing admitted makes the element unreachable.
    const FilterAlternatives& own = filters.back();
    const auto known = element.admitted.find(kQueryKeyNames[key]);
    std::vector<std::string> admitted;
    if (known == element.admitted.end()) {
      admitted.assign(own.Distinct().begin(), own.Distinct().end());
    } else {
      for (const std::string& value : known->second) {
        if (own.Admits(value)) admitted.push_back(value);
      }
    }
    if (admitted.empty()) return false;
    element.admitted[kQueryKeyNames[key]] = std::move(admitted);
  }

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
  // Spelt out rather than kept in tables: a matcher may be built while the
  // program ends, after any static table would be destroyed.
  auto placeholder = [&](std::string_view spelling) {
    Alternative alternative = Literal(spelling, separator);
    alternative.type = Alternative::Type::kPlaceholder;
    alternatives.push_back(std::move(alternative));
  };
  auto placeholders = [&] {
    if (isFile) {
      placeholder("*.*");
      placeholder("");
    } else {
      placeholder("*");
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
      const std::string unset;
      std::vector<const std::string*> values;
      for (const std::string& key : names) {
        const std::string* value = keyValue(key);
        values.push_back(value ? value : &unset);
      }
      fixedFormat(format, values);
    } else {
      std::vector<detail::NamePiece> pieces;
      std::string reason;
      Alternative read;
      if (!detail::SplitFormat(format, names.size(), pieces, reason)) {
        unreadable(reason);
      } else if (!FromPieces(
                     pieces, separator,
                     [&](int value) { return QueryKeyIndex(names[static_cast<std::size_t>(value)]); },
                     [&](int value) {
                       const std::string* fixed = keyValue(names[static_cast<std::size_t>(value)]);
                       return fixed ? *fixed : std::string();
                     },
                     read)) {
        unreadable(NameTooLong());
      } else {
        alternatives.push_back(std::move(read));
        // A query without a version sets OSNAME only, and a version key the
        // key map does not set either is empty text in the list: the name it
        // forms where another key of the list is set. (An empty minor reads
        // as one already.)
        const auto emptyWithout = [&](const std::string& n) {
          const int key = QueryKeyIndex(n);
          return key >= 0 && GrammarOf(key) == detail::ValueGrammar::kNumber && keyValue(n) == nullptr;
        };
        const bool setWithout = anyFixed || std::any_of(names.begin(), names.end(), [](const std::string& n) {
                                  return QueryKeyIndex(n) == kOsNameKey;
                                });
        Alternative unversioned;
        if (setWithout && std::any_of(names.begin(), names.end(), emptyWithout) &&
            FromPieces(
                pieces, separator,
                [&](int value) {
                  const std::string& n = names[static_cast<std::size_t>(value)];
                  return emptyWithout(n) ? -1 : QueryKeyIndex(n);
                },
                [&](int value) {
                  const std::string* fixed = keyValue(names[static_cast<std::size_t>(value)]);
                  return fixed ? *fixed : std::string();
                },
                unversioned)) {
          alternatives.push_back(std::move(unversioned));
        }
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
        Alternative read;
        if (!detail::SplitFormat(format, 1, pieces, reason)) {
          unreadable(reason);
        } else if (!FromPieces(
                       pieces, separator, [key](int) { return key; },
                       [](int) { return std::string(); }, read)) {
          unreadable(NameTooLong());
        } else {
          alternatives.push_back(std::move(read));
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

// The runs of `choice`, swept over the ranges' ends in order: at each end the
// FolderStructs whose ranges hold the points from there on change, and the
// first of them is the one chosen.
void PathMatcher::Layout::IndexRanges() {
  struct End {
    ServicePackKey at;
    bool opens;
    int index;
  };
  std::vector<End> ends;
  const RkList<const FolderStruct> structures = hierarchy->getlistobject(CacheHierarchy::kFolderStruct);
  const auto keyOf = [](const UpdatePatches::SPVersion* bound) {
    const _SPVersion servicePack = PopulateSPVersionFromXML(bound);
    return ServicePackKey(servicePack.major, servicePack.getMinorNum());
  };
  for (std::size_t i = 0; i < structures.size(); ++i) {
    const auto* from = structures[i].getObjectAccessor(FolderStruct::kValidFrom);
    const auto* to = structures[i].getObjectAccessor(FolderStruct::kValidTo);
    const ServicePackKey first = from ? keyOf(from) : ServicePackKey(LLONG_MIN, LLONG_MIN);
    const int index = static_cast<int>(i);
    if (to == nullptr) {
      ends.push_back({first, true, index});
      continue;
    }
    const ServicePackKey last = keyOf(to);
    if (last < first) continue;  // admits nothing
    // Minor numbers are whole: the next point after the last one admitted.
    ends.push_back({first, true, index});
    ends.push_back({ServicePackKey(last.first, last.second + 1), false, index});
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.at < b.at; });
  std::set<int> holding;
  for (std::size_t e = 0; e < ends.size();) {
    const ServicePackKey at = ends[e].at;
    for (; e < ends.size() && ends[e].at == at; ++e) {
      if (ends[e].opens) {
        holding.insert(ends[e].index);
      } else {
        holding.erase(ends[e].index);
      }
    }
    choice.emplace_back(at, holding.empty() ? -1 : *holding.begin());
  }
}

int PathMatcher::Layout::ChosenFolderStruct(ServicePackKey servicePack) const {
  const auto after = std::upper_bound(
      choice.begin(), choice.end(), servicePack,
      [](const ServicePackKey& key, const std::pair<ServicePackKey, int>& run) { return key < run.first; });
  return after == choice.begin() ? -1 : std::prev(after)->second;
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
  if (layout.ranged) layout.IndexRanges();
}

PathMatcher::~PathMatcher() = default;
PathMatcher::PathMatcher(PathMatcher&&) noexcept = default;
PathMatcher& PathMatcher::operator=(PathMatcher&&) noexcept = default;

const std::vector<LayoutElement>& PathMatcher::Elements() const { return layout_->elements; }
const std::vector<PathMatcher::Unreadable>& PathMatcher::UnreadableNames() const {
  return layout_->unreadable;
}
const std::string& PathMatcher::Separator() const { return layout_->separator; }

}  // namespace OxInstallCommonUtils
