#ifndef OXINSTALLCOMMONUTILS_SRC_READER_MATCHERLAYOUT_H
#define OXINSTALLCOMMONUTILS_SRC_READER_MATCHERLAYOUT_H

// The path matcher's compiled form of a layout: for each element the ways its
// name reads back, the filters on the way to it and its children; what the
// compiling unit builds and the walk reads. Internal: not installed.

#include <OxInstallCommonUtils/PathMatcher.h>

#include "NamePattern.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

namespace detail {

/// The components of `path`, cut at each separator from left to right.
inline boost::container::small_vector<std::string_view, 16> Split(std::string_view path,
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

}  // namespace detail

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

// A filter's checkValue with its alternatives hashed: whether a value is one
// of them (IsAlternativeOf) in time linear in the value rather than in the
// list. Views into the checkValue, which the hierarchy keeps.
class FilterAlternatives {
 public:
  explicit FilterAlternatives(std::string_view checkValue);
  bool Admits(std::string_view value) const;
  /// The alternatives in list order, each text once.
  const std::vector<std::string_view>& Distinct() const { return distinct_; }

 private:
  // As the comparison sees a text: up to its first zero byte, each byte
  // lower-cased as strcasecmp lower-cases it.
  static std::string Key(std::string_view text);

  std::unordered_map<std::string, std::vector<std::string_view>> byKey_;
  std::vector<std::string_view> distinct_;
};

// One element a path can end at (the same index as in `elements`).
struct Node {
  bool isFile = false;
  int folderStruct = 0;
  std::vector<Alternative> alternatives;
  std::vector<std::size_t> children;  // Files first, then Directories, in list order
  int ownFilterKey = -1;              // the key of the element's own filter, if any
  std::size_t ownFilter = 0;          // its checkValue, in Layout::filters
  // Every filter from below the top-level Directory down to here: its key
  // and its index in Layout::filters.
  std::vector<std::pair<int, std::size_t>> chainFilters;
};

// Internal: hidden, though the class around it is exported.
struct __attribute__((visibility("hidden"))) PathMatcher::Layout {
  const UpdatePatches::CacheHierarchy* hierarchy = nullptr;
  std::string separator;
  std::vector<LayoutElement> elements;
  std::vector<Node> nodes;
  std::vector<std::size_t> roots;
  std::vector<Unreadable> unreadable;
  std::vector<FilterAlternatives> filters;  // one per element with a filter
  bool ranged = false;  // some FolderStruct has a ValidFrom or ValidTo
  // The FolderStruct a reader chooses for each service pack, as
  // FindFolderStruct chooses it, in runs: from the (major, minor number) of
  // each entry up to the next one's, the entry's index (-1: none). Built when
  // ranged, so that a way checks its FolderStruct without a pass over all.
  using ServicePackKey = std::pair<long long, long long>;
  std::vector<std::pair<ServicePackKey, int>> choice;

  // Compiling (MatcherCompile.cpp).
  void AddDirectory(const UpdatePatches::Folder& folder, int folderStruct, std::size_t parent,
                    std::string position, const KeyMap& keys);
  bool AddElement(const UpdatePatches::Folder* folder, const UpdatePatches::File* file,
                  int folderStruct, std::size_t parent, std::string position, const KeyMap& keys);
  template <class Item>
  void CompileName(const Item& item, bool isFile, const KeyMap& keys, std::size_t node);
  void IndexRanges();
  int ChosenFolderStruct(ServicePackKey servicePack) const;

  // The walk (PathMatcher.cpp).
  // Where the ways of a cursor being built stand, to find the one a new way
  // merges with.
  class WayIndex;
  void Advance(const Cursor& at, std::string_view name, Kind kind, Cost* cost,
               Cursor& out) const;
  // `read` is scratch space for the values read, kept by the caller between
  // tries; `index` finds the ways of `out`.
  void Try(const Cursor::Way& from, std::size_t node, std::size_t alternative, std::size_t part,
           std::string_view name, std::vector<detail::ReadValue>& read, std::uint64_t& steps,
           Cursor& out, WayIndex& index) const;
  bool Assign(Cursor::Way& way, int key, std::string_view text) const;
  bool FolderStructAdmits(const Cursor::Way& way, int folderStruct) const;
};

}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_MATCHERLAYOUT_H
