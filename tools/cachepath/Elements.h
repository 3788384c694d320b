#ifndef CACHEPATH_ELEMENTS_H
#define CACHEPATH_ELEMENTS_H

// How the tool writes a layout element: its kind, the attributes that form its
// name, its OS filter and its roles, as `show` lists them, `--explain` and
// `verify` name them and `which` describes a match.

#include "Roles.h"

#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cachepath {

/// How an element forms its name, as the layout writes its attributes: Name,
/// Key and formatString, then its filter (Variable and checkValue). Written
/// after `text` (a space between), the filter either as attributes or, with
/// `bracketFilter`, as "  [OSNAME in WinX64|Windows]" when the element has
/// both a Variable and a checkValue (a checkValue alone is then left out).
template <class Item>
std::string WriteElement(std::string text, const Item& item, bool bracketFilter) {
  auto attribute = [&](const char* label, const char* value) {
    if (value == nullptr) return;
    if (!text.empty()) text += ' ';
    text += std::string(label) + "=\"" + value + "\"";
  };
  attribute("Name", item.getcstr(Item::kName));
  attribute("Key", item.getcstr(Item::kKey));
  attribute("formatString", item.getcstr(Item::kformatString));
  const char* variable = item.getcstr(Item::kVariable);
  const char* check = item.getcstr(Item::kcheckValue);
  if (bracketFilter && variable && check) {
    text += std::string("  [") + variable + " in " + check + "]";
  } else {
    attribute("Variable", variable);
    if (!bracketFilter) attribute("checkValue", check);
  }
  return text;
}

/// "Directory Key=\"VERSION\" formatString=\"%s.0.0\"", then "  [OSNAME in
/// WinX64|Windows]" when the element has an OS filter (a Variable with a
/// checkValue), or " Variable=\"OSNAME\"" when it has a Variable alone: the
/// element as `show` lists it and `--explain` names it.
inline std::string DescribeElement(const UpdatePatches::Folder& folder) {
  return WriteElement("Directory", folder, true);
}
inline std::string DescribeElement(const UpdatePatches::File& file) {
  return WriteElement("File", file, true);
}

/// How a matched element forms its name, all as attributes: Name="pkg.xml",
/// or Key="VERSION" formatString="%s.0.0", or Variable="OSNAME"; with its
/// filter as Variable and checkValue, as `which` writes it.
std::string Definition(const OxInstallCommonUtils::LayoutElement& element);

/// The names of the roles of a Directory, File or matched element, in
/// document order (role elements without a Type, which no search finds, left
/// out).
std::vector<std::string> RoleNames(const UpdatePatches::Folder& folder);
std::vector<std::string> RoleNames(const UpdatePatches::File& file);
std::vector<std::string> RoleNames(const OxInstallCommonUtils::LayoutElement& element);

/// `names` joined by ", "; empty without names.
std::string JoinNames(const std::vector<std::string>& names);

/// The roles that the elements of a folder structure carry, in enumeration order.
struct LayoutRoles {
  std::set<std::int64_t> directories;
  std::set<std::int64_t> files;
};
LayoutRoles RolesOf(const UpdatePatches::FolderStruct& folderStruct);

}  // namespace cachepath

#endif  // CACHEPATH_ELEMENTS_H
