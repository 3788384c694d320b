#ifndef CACHEPATH_LINTRULES_H
#define CACHEPATH_LINTRULES_H

// The lint rules that look into a FolderStruct's tree, in two groups that
// report to the same findings: how each element is named and filtered (its
// Name, Key, formatString, Variable and checkValue), and what the searches can
// reach (roles listed twice or shadowed, FolderStructs never chosen, roles no
// element carries). Both read checkValue texts as the reader splits them.

#include "LintFindings.h"
#include "LintOutline.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cachepath::lint {

/// A checkValue's alternatives as the reader splits them, once per distinct
/// text (views into the document, which outlives the linter).
class Alternatives {
 public:
  const std::vector<std::string>& Of(const char* checkValue);

 private:
  std::unordered_map<std::string_view, std::vector<std::string>> split_;
};

/// What each group of rules reads the document through and reports to.
class RuleGroup {
 public:
  RuleGroup(Findings& findings, const Outline& outline, Alternatives& alternatives)
      : findings_(findings), outline_(outline), alternatives_(alternatives) {}

 protected:
  Findings& findings_;
  const Outline& outline_;
  Alternatives& alternatives_;
};

/// How elements are named and filtered: Name, Key, formatString, Variable and
/// checkValue, and the keys a Key may name in each FolderStruct.
class NamingRules : private RuleGroup {
 public:
  using RuleGroup::RuleGroup;

  /// Before the elements of `structure`: the keys a Key may name there are the
  /// query's, the structure's default values and MEDIAROOT.
  void StartFolderStruct(const UpdatePatches::FolderStruct& structure);
  void Check(const UpdatePatches::Folder& folder);
  void Check(const UpdatePatches::File& file);

 private:
  // What a Key text says, worked out once per distinct text and FolderStruct
  // (the keys it may name depend on the structure's defaults).
  struct KeyText {
    bool list;                       // holds a bar: a list, else one name
    std::vector<std::string> names;  // as path assembly reads them
    std::vector<std::string> problems;  // one warning per name that is known nowhere
  };
  // How many values a formatString takes, once per distinct text.
  struct FormatText {
    long values;
    std::string error;
  };

  static std::set<std::string, std::less<>> QueryKeys();
  const KeyText& KeyTextOf(const char* key);
  const FormatText& FormatTextOf(const char* format);
  template <class Item>
  void CheckItem(const Item& item, const char* kind);
  template <class Item>
  void CheckKey(const Item& item, const char* key, const char* format);
  template <class Item>
  void CheckVariable(const Item& item, const char* variable, const char* checkValue, bool named);

  const std::set<std::string, std::less<>> queryKeys_ = QueryKeys();
  std::set<std::string, std::less<>> knownKeys_;
  // Texts worked out once (views into the document, which outlives the linter).
  std::unordered_map<std::string_view, KeyText> keyTexts_;  // for the current FolderStruct
  std::unordered_map<std::string_view, FormatText> formatTexts_;
};

/// What the searches can reach: the roles of each element, roles that the
/// directory search never finds where they stand, FolderStructs that no
/// service pack chooses, and roles that no element carries.
class RoleRules : private RuleGroup {
 public:
  using RuleGroup::RuleGroup;

  /// The role elements of one Directory or File: each with a Type, none twice.
  void Check(const UpdatePatches::Folder& folder);
  void Check(const UpdatePatches::File& file);
  /// The directory roles below the top-level Directory `top` that the search
  /// for them never reaches.
  void CheckShadowed(const UpdatePatches::Folder& top);
  /// The FolderStructs that no service pack chooses.
  void CheckReachability(const UpdatePatches::CacheHierarchy& hierarchy);
  /// The roles that no element checked so far carries.
  void CheckCarried();

 private:
  template <class Role>
  void CheckRoles(const RkList<const Role>& roles, const RkEnumInfo& names, const char* kind);
  bool FilterCovers(const UpdatePatches::Folder& earlier, const UpdatePatches::Folder& later);
  void CheckShadowedRoles(const UpdatePatches::Folder& folder, std::vector<std::int64_t>& chain);

  std::map<const RkEnumInfo*, std::vector<bool>> carried_;  // per role name, whether one carries it
};

}  // namespace cachepath::lint

#endif  // CACHEPATH_LINTRULES_H
