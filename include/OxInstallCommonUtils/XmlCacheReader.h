#ifndef OXINSTALLCOMMONUTILS_XMLCACHEREADER_H
#define OXINSTALLCOMMONUTILS_XMLCACHEREADER_H

// The folder-structure reader: answers location queries by walking a decoded
// cache hierarchy document, with its per-query context, key lookup, item
// search, path assembly and element dump.
//
// Where a helper hands out "the list" of an element (GetTypes,
// GetFolderContents) it returns an RkList view of the element's list: it reads
// the element's storage directly, an absent list reads as empty, and the view is
// valid as long as the element lives.
//
// The search is one family of templates over the kind of item sought, named by
// its key type: UpdatePatches::DirectoryType (a Directory by role),
// UpdatePatches::FileType (a File by role) and std::string (a File by name).
// Only these three instances exist; they are built into the library.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OxInstallCommonUtils {

/// The element type that a search key looks for.
template <class Key>
struct SearchItem;
template <>
struct SearchItem<UpdatePatches::DirectoryType> { using type = UpdatePatches::Folder; };
template <>
struct SearchItem<UpdatePatches::FileType> { using type = UpdatePatches::File; };
template <>
struct SearchItem<std::string> { using type = UpdatePatches::File; };
template <class Key>
using SearchItemT = typename SearchItem<Key>::type;

/// The Directory elements a search has entered, last in first out; the bottom
/// entry is the top-level Directory. Unlike std::stack it shows its entries,
/// bottom first, so that path assembly reads the chain in place. The first
/// entries live in the object itself, so a query's chain costs no allocation.
class DirStack {
 public:
  using value_type = const UpdatePatches::Folder*;
  using const_iterator = const value_type*;

  DirStack() = default;
  // Only the entries in use are copied. Declared, so a move copies too and a
  // moved-from stack stays whole.
  DirStack(const DirStack& other) : spill_(other.spill_), size_(other.size_) {
    if (spill_.empty()) CopyEntries(other);
  }
  DirStack& operator=(const DirStack& other) {
    spill_ = other.spill_;
    size_ = other.size_;
    if (spill_.empty()) CopyEntries(other);
    return *this;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  /// The innermost entry; the stack must not be empty.
  value_type top() const { return data()[size_ - 1]; }
  void push(value_type folder) {
    if (size_ == capacity()) Grow();
    data()[size_++] = folder;
  }
  /// Removes the innermost entry; does nothing on an empty stack.
  void pop() {
    if (size_ != 0) --size_;
  }
  /// The entries, bottom first.
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }

 private:
  static constexpr std::size_t kInline = 16;  // deeper than any real layout
  std::size_t capacity() const { return spill_.empty() ? kInline : spill_.size(); }
  value_type* data() { return spill_.empty() ? inline_ : spill_.data(); }
  const value_type* data() const { return spill_.empty() ? inline_ : spill_.data(); }
  void CopyEntries(const DirStack& other) {
    for (std::size_t i = 0; i < size_; ++i) inline_[i] = other.inline_[i];
  }
  void Grow() {
    std::vector<value_type> larger(begin(), end());
    larger.resize(capacity() * 2);
    spill_.swap(larger);
  }

  value_type inline_[kInline];     // entries while they fit; only [0, size_) is set
  std::vector<value_type> spill_;  // once outgrown: every entry; its size is the room
  std::size_t size_ = 0;
};

/// The context of one location query: the directories entered, the paths
/// collected and the query's own key values.
struct OXICU_API sPathCalculation {
  DirStack dirs;                   ///< chain from the top-level Directory inwards
  std::vector<std::string> paths;  ///< paths found by the all-matches search
  KeyMap keys;                     ///< OSNAME and, for a set version, the version keys

  /// Everything empty.
  sPathCalculation();
  /// OSNAME from `osName` (also when empty); VERSION, BUILD, SPMAJOR, SPMINOR,
  /// TRANSACTIONID, REVISIONID and CUNUMBER from `version` when its service-pack
  /// major is above 0.
  sPathCalculation(std::string osName, const FullVersion& version);
  ~sPathCalculation();
  // A context belongs to one query and is never copied.
  sPathCalculation(const sPathCalculation&) = delete;
  sPathCalculation& operator=(const sPathCalculation&) = delete;
};

/// The reader behind IFolderStruct, over a caller-owned cache hierarchy.
class OXICU_API XmlCacheReader : public IFolderStruct {
 public:
  /// Chooses the folder structure for `servicePack`, merges the document's
  /// default key values into `keyMap`, writes the effective values back into the
  /// document and encodes the chosen structure. Throws std::runtime_error for a
  /// null hierarchy or log, when no folder structure applies, or when the
  /// encoding fails. Neither `log` nor `hierarchy` is owned.
  XmlCacheReader(EvDebug* log, UpdatePatches::CacheHierarchy* hierarchy, KeyMap keyMap,
                 _SPVersion servicePack, std::string pathSeparator);
  ~XmlCacheReader() override;
  XmlCacheReader(const XmlCacheReader&) = delete;
  XmlCacheReader& operator=(const XmlCacheReader&) = delete;

  // Location queries.
  std::string GetFolderLocation(UpdatePatches::DirectoryType type, std::string osName,
                                FullVersion version, bool relative) const override;
  std::string GetFileLocation(std::string fileName, std::string osName, FullVersion version,
                              bool relative) const override;
  std::string GetFileLocation(UpdatePatches::FileType type, std::string osName,
                              FullVersion version, bool relative) const override;
  std::vector<std::string> GetFileLocations(UpdatePatches::FileType type, std::string osName,
                                            FullVersion version, bool relative) const override;
  KeyMap GetKeys() const override;

  /// Sets `key` in the reader's key map; must not overlap a query.
  void SetKeyValue(std::string key, std::string value);

  /// The value of `key` filled into `format` (null: the raw value); "*" when the
  /// key is set nowhere, the empty string after a format error.
  std::string GetKeyValue(std::string key, const sPathCalculation& context,
                          const char* format) const;
  /// The values of `keys` filled into `format` in order (an unset key as empty
  /// text); "*" when that renders empty, the empty string after a format error.
  std::string GetKeyValue(std::vector<std::string> keys, const sPathCalculation& context,
                          const char* format) const;

  // Item search. Instances: Key = UpdatePatches::DirectoryType,
  // UpdatePatches::FileType, std::string.

  /// Searches from `start` (null: the first top-level Directory) depth-first for
  /// the item; 0 with `*result` set and `dirs` holding the chain to it, or -1
  /// with `dirs` as before.
  template <class Key>
  int GetItemByType(const Key& key, const SearchItemT<Key>** result, sPathCalculation& context,
                    const UpdatePatches::Folder* start) const;
  /// Looks for the item among the immediate children of `folder`; 0 when found.
  template <class Key>
  int SearchChildItemsForType(const Key& key, const SearchItemT<Key>** result,
                              sPathCalculation& context, const UpdatePatches::Folder* folder) const;
  /// Pushes a found Directory on `dirs`.
  void AddDirectoryToDirs(const UpdatePatches::Folder* folder, sPathCalculation& context) const;
  /// A found File adds nothing: path assembly appends its name.
  void AddDirectoryToDirs(const UpdatePatches::File* file, sPathCalculation& context) const;
  /// Collects the path of every File of role `type` below `start` (null: the top)
  /// into `paths`; -1 when the tree has no top-level Directory, else 0. A path
  /// longer than 4095 bytes, or paths longer than 1 MiB together, stop the walk
  /// with one failure logged: what it added is taken back, and it returns -1.
  int SetItemPathsRecursive(UpdatePatches::FileType type, sPathCalculation& context,
                            const UpdatePatches::Folder* start) const;
  /// Appends the path of every File of `folder` with role `type`; 0, or -1 with
  /// nothing appended when the paths pass the bounds of SetItemPathsRecursive.
  int SearchChildItemsAndSetPaths(UpdatePatches::FileType type, sPathCalculation& context,
                                  const UpdatePatches::Folder* folder) const;
  /// The paths of every File of role `type`, in walk order.
  std::vector<std::string> GetPathsToItems(UpdatePatches::FileType type,
                                           sPathCalculation& context) const;

  // Path assembly.

  /// The element's name: Name, else the Key value(s) through formatString, else
  /// the Variable's value; empty when it has none of them.
  std::string GetElementString(const UpdatePatches::Folder* element,
                               const sPathCalculation& context) const;
  std::string GetElementString(const UpdatePatches::File* element,
                               const sPathCalculation& context) const;
  /// The names of `dirs`, bottom first, joined by the separator ("*" for an empty
  /// name); empty, with a failure logged, when that passes 4095 bytes.
  std::string ConcatenateDirs(const sPathCalculation& context) const;
  /// The path of a found Directory: the joined chain (the argument is not read).
  std::string CalculatePathToItemFromDirs(const UpdatePatches::Folder& item,
                                          const sPathCalculation& context) const;
  /// The path of a found File: the joined chain, the separator and its name ("*.*"
  /// if none); empty, with a failure logged, when that passes 4095 bytes.
  std::string CalculatePathToItemFromDirs(const UpdatePatches::File& item,
                                          const sPathCalculation& context) const;
  /// The path of the item `key`, or the empty string when it is not found.
  template <class Key>
  std::string GetPathToItem(Key key, sPathCalculation& context) const;
  /// `path`, made relative to the media root when `relative` (changes `path`).
  std::string BuildPathString(std::string& path, bool relative) const;

  /// The chosen folder structure (an element of the caller's document).
  const UpdatePatches::FolderStruct* GetFolderStruct() const { return folderStruct; }
  /// XML text of the chosen folder structure, encoded after the write-back.
  const std::string& GetFolderStructXml() const { return folderStructXml; }

 private:
  UpdatePatches::CacheHierarchy* hierarchy;     // caller's document, not owned
  UpdatePatches::FolderStruct* folderStruct;    // chosen element of `hierarchy`
  _SPVersion servicePack;                       // service pack given at construction
  KeyMap keyMap;                                // caller's keys merged with the defaults
  std::string pathSeparator;                    // placed between names
  std::string folderStructXml;                  // encoding of the chosen structure
  EvDebug* log;                                 // caller's log, not owned
};

// Element helpers.

/// True when the File's CacheFileType list is present.
OXICU_API bool AreTypesSet(const UpdatePatches::File& item);
/// True when the Directory's CacheDirectoryType list is present.
OXICU_API bool AreTypesSet(const UpdatePatches::Folder& item);
/// True when the hierarchy's CacheTypes list is present.
OXICU_API bool AreTypesSet(const UpdatePatches::CacheHierarchy& item);
/// The File's CacheFileType list.
OXICU_API RkList<const UpdatePatches::CacheFileType> GetTypes(const UpdatePatches::File& item);
/// The Directory's CacheDirectoryType list.
OXICU_API RkList<const UpdatePatches::CacheDirectoryType> GetTypes(
    const UpdatePatches::Folder& item);
/// The hierarchy's CacheTypes list.
OXICU_API RkList<const UpdatePatches::CacheFileType> GetTypes(
    const UpdatePatches::CacheHierarchy& item);

/// True when `folder` has children of the kind that `Key` searches (Directory
/// children for a directory role, File children otherwise).
template <class Key>
OXICU_API bool IsFolderPopulated(const UpdatePatches::Folder* folder);
/// The children of `folder` of the kind that `Key` searches.
template <class Key>
OXICU_API RkList<const SearchItemT<Key>> GetFolderContents(const UpdatePatches::Folder* folder);
/// True (and `*result` set to `folder`) when the Directory where a search starts
/// is itself the item sought: only a directory-role search can say so.
template <class Key>
OXICU_API bool IsSearchFolderAMatch(const Key& key, const SearchItemT<Key>** result,
                                    const UpdatePatches::Folder* folder);

/// True when one of the Directory's CacheDirectoryType children has role `type`.
OXICU_API bool IsItemMatch(const UpdatePatches::Folder& item, const UpdatePatches::DirectoryType& type);
/// True when one of the File's CacheFileType children has role `type`.
OXICU_API bool IsItemMatch(const UpdatePatches::File& item, const UpdatePatches::FileType& type);
/// True when the File's Name equals `name`, letter case ignored.
OXICU_API bool IsItemMatch(const UpdatePatches::File& item, const std::string& name);

/// True when the element passes its OS filter (Variable with checkValue).
/// Instances: UpdatePatches::Folder, UpdatePatches::File.
template <class Item>
OXICU_API bool CheckVariable(const Item& item, const sPathCalculation& context);

// Keys.

/// How many key values the reader fills into `format`, an element's
/// formatString (a format fits its element's Key list when this is the number
/// of keys listed); -1 when the reader refuses the format whatever the keys,
/// with `error` set to the reason it logs (a malformed directive, a width,
/// precision or argument number above the limit, literal text alone longer
/// than the 4096 bytes of a filled-in format).
OXICU_API long FormatStringValues(const char* format, std::string& error);

/// True when `key` is in the reader's map or the context's keys.
OXICU_API bool IsKeySet(const KeyMap& keyMap, const sPathCalculation& context,
                        const std::string& key);
/// True when at least one key of `keys` is set; false for an empty list.
OXICU_API bool AreKeysSet(const KeyMap& keyMap, const sPathCalculation& context,
                          const std::vector<std::string>& keys);
/// The context's value of `key`, else the reader's, else the empty string.
OXICU_API std::string GetUnformattedKeyValue(const KeyMap& keyMap, const sPathCalculation& context,
                                             const std::string& key);
/// The non-empty pieces of `text` between any of the `separators` characters
/// (null reads as none), in order and untrimmed.
OXICU_API std::vector<std::string> GetTokens(const std::string& text, const char* separators);
/// True when the context holds `variable` and its value equals one of the
/// "|"-separated alternatives of `checkValue`, letter case ignored.
OXICU_API bool IsVariableValueMatch(std::string_view variable, std::string_view checkValue,
                                    const sPathCalculation& context);

// Path helpers.

/// The entries of `stack`, bottom first.
OXICU_API std::vector<const UpdatePatches::Folder*> GetReversedStack(DirStack stack);
/// Removes `prefix` from the start of `path` when `path` begins with it.
OXICU_API void stripHeadingPath(std::string& path, const std::string& prefix);

/// Writes the element's attributes and first role to `log` at level 20, as one
/// block; does nothing (and reads nothing) below level 20.
/// Instances: UpdatePatches::Folder, UpdatePatches::File.
template <class Item>
OXICU_API void DebugElement(const Item* element, EvDebug* log);

// The instances built into the library.
#define OXICU_SEARCH_KEYS(X) \
  X(UpdatePatches::DirectoryType) X(UpdatePatches::FileType) X(std::string)
#define OXICU_DECLARE_SEARCH(Key)                                                         \
  extern template bool IsFolderPopulated<Key>(const UpdatePatches::Folder*);              \
  extern template RkList<const SearchItemT<Key>> GetFolderContents<Key>(                  \
      const UpdatePatches::Folder*);                                                      \
  extern template bool IsSearchFolderAMatch<Key>(const Key&, const SearchItemT<Key>**,    \
                                                 const UpdatePatches::Folder*);           \
  extern template int XmlCacheReader::GetItemByType<Key>(                                 \
      const Key&, const SearchItemT<Key>**, sPathCalculation&, const UpdatePatches::Folder*) \
      const;                                                                              \
  extern template int XmlCacheReader::SearchChildItemsForType<Key>(                       \
      const Key&, const SearchItemT<Key>**, sPathCalculation&, const UpdatePatches::Folder*) \
      const;                                                                              \
  extern template std::string XmlCacheReader::GetPathToItem<Key>(Key, sPathCalculation&) const;
OXICU_SEARCH_KEYS(OXICU_DECLARE_SEARCH)
#undef OXICU_DECLARE_SEARCH
#undef OXICU_SEARCH_KEYS

extern template bool CheckVariable<UpdatePatches::Folder>(const UpdatePatches::Folder&,
                                                          const sPathCalculation&);
extern template bool CheckVariable<UpdatePatches::File>(const UpdatePatches::File&,
                                                        const sPathCalculation&);
extern template void DebugElement<UpdatePatches::Folder>(const UpdatePatches::Folder*, EvDebug*);
extern template void DebugElement<UpdatePatches::File>(const UpdatePatches::File*, EvDebug*);

}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_XMLCACHEREADER_H
