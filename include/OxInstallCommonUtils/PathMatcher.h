#ifndef OXINSTALLCOMMONUTILS_PATHMATCHER_H
#define OXINSTALLCOMMONUTILS_PATHMATCHER_H

// From a path back to the layout: which Directory or File element of a cache
// hierarchy a path names, the roles of that element, and the key values the
// path implies. The inverse of the location queries.
//
// How names are read back, element by element, as path assembly forms them:
// - A fixed Name matches as the search matches it: a File's name without
//   regard to letter case, a Directory's name exactly. A Name may hold the
//   separator (a media root such as /var/cache spans several components).
// - A Key whose key a query sets (OSNAME, VERSION, BUILD, SPMAJOR, SPMINOR,
//   TRANSACTIONID, REVISIONID, CUNUMBER) is read back from its component
//   through the formatString, each value by its key's grammar: OSNAME one or
//   more characters of any kind; SPMINOR one letter or nothing; the others an
//   optional sign and one or more digits. A Variable name takes the component
//   whole, by the same grammar. A key that only the key map can give (such as
//   MEDIAROOT) is fixed: its value from the key map, merged with the folder
//   structure's DefaultValues as the reader merges them; a key set nowhere
//   stands for itself, as in path assembly. A query without a version sets
//   OSNAME only, and a Key list then fills a version key that the key map
//   does not set as empty text: where another key of the list is set, that
//   name is read back too (giving no value for the empty keys).
// - The placeholders "*" (a Directory) and "*.*" (a File; also the empty name
//   that GetFileLocations writes for it) match, as written, any element whose
//   name is formed from query keys or that has no name; they imply nothing.
//   A component that is exactly "*" is only ever read as the placeholder.
// - A format is read back when it only places its values between literal
//   text: plain %s, positional %N% or %N$s, %% and the like. A format whose
//   output changes with the values (a width that pads, a precision that cuts,
//   %c) or that fails for its keys cannot be read back: such an element
//   matches only through the placeholder (UnreadableNames lists it and why),
//   unless all its keys are fixed, when its one name is matched as text.
// - A name formed through a formatString is no longer than the reader lets a
//   filled-in format be (4096 bytes): a component longer than the rest of
//   the name leaves is refused without being read, and a format whose
//   literal text alone is longer (the reader's format error) reads nothing.
// - A key's value never holds the separator, nor starts or ends with part of
//   it: the path is cut into components at each separator, left to right.
//
// Which elements a path can end at: as the search walks the layout, only the
// first top-level Directory of each FolderStruct and what lies below it, and
// only elements whose Variable/checkValue filters, and those of every
// Directory above them but the top-level one, can pass. A filter whose key
// the path gives must admit that value (compared as the search compares);
// one whose key the path leaves open narrows it to the filter's alternatives
// (LayoutElement::admitted). A match in a FolderStruct with a ValidFrom or
// ValidTo range is kept only when the service pack the path gives (its
// SPMAJOR, and SPMINOR where the path gives it) selects that FolderStruct as
// a reader would choose it; where the path gives no SPMAJOR the range is not
// checked.
//
// Key values that disagree: a key read in two components (VERSION in two
// directory names) must read the same text in both, or the way is rejected.
// Within one component, a key that every reading agrees on is taken; one that
// readings disagree on (adjacent values such as SP%s%s over "SP1612") is left
// open, and so is not checked against the other readings of the same key.
// Where two ways reach the same element at the same component they merge,
// keeping the values they agree on.
//
// Cost: the path is read once, component by component. At each component every
// way still open (at most one per element of the layout and way its name
// reads) tries the children of its element, ways that reach the same place
// merge through an index, and a formatted name is read in time linear in the
// component's length times the format's length, never by backtracking; so a
// match costs O(path length * layout size), and the compiled layout takes
// memory linear in the layout.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OxInstallCommonUtils {

/// The keys a location query sets, which a path can give back; in the order
/// of their names.
enum class QueryKey : int {
  kBuild,
  kCuNumber,
  kOsName,
  kRevisionId,
  kSpMajor,
  kSpMinor,
  kTransactionId,
  kVersion,
};
constexpr std::size_t kQueryKeyCount = 8;
/// "BUILD", "CUNUMBER", "OSNAME", ...: the key's name in key maps and layouts.
OXICU_API const char* QueryKeyName(QueryKey key);

/// One Directory or File element of a layout that a path can end at.
struct LayoutElement {
  int folderStruct = -1;                             ///< index in the hierarchy's FolderStruct list
  const UpdatePatches::Folder* directory = nullptr;  ///< set for a Directory
  const UpdatePatches::File* file = nullptr;         ///< set for a File
  /// Where it stands, such as FolderStruct[0]/Directory[0]/Directory[2]/File[1]:
  /// each step the index in its parent's Directory or File list.
  std::string position;
  std::vector<UpdatePatches::DirectoryType> directoryRoles;  ///< in document order
  std::vector<UpdatePatches::FileType> fileRoles;            ///< in document order
  /// The query keys that the names from the top-level Directory down to this
  /// element are read from: what a path to it gives back.
  std::vector<QueryKey> pathKeys;
  /// Keys that the filters on the way narrow, with the values they admit (the
  /// first filter's alternatives that every other filter admits too).
  std::map<std::string, std::vector<std::string>> admitted;
  std::size_t parent = kNoParent;  ///< index of the enclosing Directory in Elements()
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

  bool isFile() const { return file != nullptr; }
};

/// One way a path matches a layout.
struct PathMatch {
  const LayoutElement* element = nullptr;  ///< owned by the matcher
  /// The query keys the path gives, with their text as the path writes it.
  /// Keys it leaves open are absent; element->admitted may narrow them.
  KeyMap keys;
};

/// Maps paths back to the elements of one cache hierarchy. Built once per
/// hierarchy, key map and separator; matching changes nothing, so one matcher
/// can serve several threads. The hierarchy must outlive the matcher.
class OXICU_API PathMatcher {
 public:
  /// Which elements a component may end at.
  enum class Kind { kDirectory = 1, kFile = 2, kAny = 3 };

  /// Work done while matching (for tests and tuning): one step per character
  /// compared, per (position, state) transition tried and per state reached
  /// in a formatted name, one per name tried, and one per look-up of a way
  /// to merge with.
  struct Cost {
    std::uint64_t steps = 0;
  };

  /// An element whose name cannot be read back, and why.
  struct Unreadable {
    std::size_t element;
    std::string reason;
  };

  /// Where a walk through the cache stands: the ways in which the path walked
  /// so far matches. Made by Start and Step.
  class Cursor {
   public:
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    /// One way.
    class Way {
     public:
      /// Index of the element in Elements(); kNoElement for the walk's start.
      std::size_t element() const { return node_; }
      /// False while the path is inside a name that spans components.
      bool complete() const { return complete_; }
      /// Whether the path gives `key` a value.
      bool has(QueryKey key) const { return (set_ >> static_cast<unsigned>(key)) & 1u; }
      /// The text the path gives `key`; empty when it leaves the key open.
      std::string_view value(QueryKey key) const {
        if (!has(key)) return std::string_view();
        const auto index = static_cast<std::size_t>(key);
        return std::string_view(text_).substr(begin_[index], length_[index]);
      }

     private:
      friend class PathMatcher;
      std::size_t node_ = kNoElement;
      std::uint16_t alternative_ = 0;
      std::uint16_t part_ = 0;
      bool complete_ = true;
      std::uint8_t set_ = 0;
      // The values one after another in one text, so that a way copies cheaply.
      std::array<std::size_t, kQueryKeyCount> begin_{};
      std::array<std::size_t, kQueryKeyCount> length_{};
      std::string text_;
    };

    /// The ways, in the order of the elements they stand at.
    const std::vector<Way>& ways() const { return ways_; }
    /// True when the path walked so far matches nothing.
    bool empty() const { return ways_.empty(); }

   private:
    friend class PathMatcher;
    std::vector<Way> ways_;
  };

  /// Compiles the layout. `keyMap` is the key map a reader would be given (each
  /// FolderStruct's DefaultValues are merged into it as the reader merges
  /// them). Throws std::invalid_argument for an empty separator, which leaves
  /// nothing to cut a path at.
  PathMatcher(const UpdatePatches::CacheHierarchy& hierarchy, const KeyMap& keyMap,
              std::string separator);
  ~PathMatcher();
  PathMatcher(PathMatcher&&) noexcept;
  PathMatcher& operator=(PathMatcher&&) noexcept;
  PathMatcher(const PathMatcher&) = delete;
  PathMatcher& operator=(const PathMatcher&) = delete;

  /// Every way `path` matches, one per element, in document order (FolderStruct
  /// by FolderStruct, a Directory before its Files, its Files before its
  /// Directories). Empty when the path is not in the layout.
  std::vector<PathMatch> Match(std::string_view path, Cost* cost = nullptr) const;

  /// The cursor at the directory `path` (Directory elements only).
  Cursor Start(std::string_view path, Cost* cost = nullptr) const;
  /// The cursor one component further: `name` is an entry of the directory
  /// `at` stands at, and may end at elements of `kind`.
  Cursor Step(const Cursor& at, std::string_view name, Kind kind, Cost* cost = nullptr) const;
  /// The same into `next` (not `at`), whose storage is reused: a walk that
  /// steps to every entry of a directory allocates once.
  void Step(const Cursor& at, std::string_view name, Kind kind, Cursor& next,
            Cost* cost = nullptr) const;
  /// The matches of a cursor's complete ways, as Match gives them.
  std::vector<PathMatch> Matches(const Cursor& at) const;

  /// Every element a path can end at, in document order.
  const std::vector<LayoutElement>& Elements() const;
  /// Elements whose name cannot be read back, in document order.
  const std::vector<Unreadable>& UnreadableNames() const;
  const std::string& Separator() const;

 private:
  struct Layout;
  std::unique_ptr<Layout> layout_;
};

/// The version a match gives: true, and `version` set, when the path gives
/// SPMAJOR above 0 and each version key it gives (VERSION, BUILD, SPMAJOR,
/// SPMINOR, TRANSACTIONID, REVISIONID, CUNUMBER) is written as FullVersion
/// writes it (no leading zeros, no plus sign, a lower-case minor). Fields the
/// path leaves open are 0. A location query for that version and the match's
/// OS name then forms the same names. False, `version` unchanged, otherwise.
OXICU_API bool ImpliedVersion(const PathMatch& match, FullVersion& version);

}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_PATHMATCHER_H
