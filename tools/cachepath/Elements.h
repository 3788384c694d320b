#ifndef CACHEPATH_ELEMENTS_H
#define CACHEPATH_ELEMENTS_H

// How the tool writes a layout element: its kind, the attributes that form its
// name, its OS filter and its roles, as `show` lists them and `--explain` and
// `verify` name them.

#include "Roles.h"

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdint>
#include <set>
#include <string>

namespace cachepath {

/// "Directory Key=\"VERSION\" formatString=\"%s.0.0\"", then "  [OSNAME in
/// WinX64|Windows]" when the element has an OS filter (a Variable with a
/// checkValue), or " Variable=\"OSNAME\"" when it has a Variable alone.
template <class Item>
std::string DescribeElement(const char* kind, const Item& item) {
  std::string line = kind;
  auto attribute = [&](const char* label, const char* value) {
    if (value) line += std::string(" ") + label + "=\"" + value + "\"";
  };
  attribute("Name", item.getcstr(Item::kName));
  attribute("Key", item.getcstr(Item::kKey));
  attribute("formatString", item.getcstr(Item::kformatString));
  const char* variable = item.getcstr(Item::kVariable);
  const char* check = item.getcstr(Item::kcheckValue);
  if (variable && check) {
    line += std::string("  [") + variable + " in " + check + "]";
  } else {
    attribute("Variable", variable);
  }
  return line;
}
inline std::string DescribeElement(const UpdatePatches::Folder& folder) {
  return DescribeElement("Directory", folder);
}
inline std::string DescribeElement(const UpdatePatches::File& file) {
  return DescribeElement("File", file);
}

/// The role names of a Directory or File, joined by ", "; empty without roles.
std::string RoleNames(const UpdatePatches::Folder& folder);
std::string RoleNames(const UpdatePatches::File& file);

/// The roles that the elements of a folder structure carry, in enumeration order.
struct LayoutRoles {
  std::set<std::int64_t> directories;
  std::set<std::int64_t> files;
};
LayoutRoles RolesOf(const UpdatePatches::FolderStruct& folderStruct);

}  // namespace cachepath

#endif  // CACHEPATH_ELEMENTS_H
