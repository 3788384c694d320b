// Layout elements as the tool writes them: their definitions and role names,
// and the roles a folder structure carries.

#include "Elements.h"

namespace cachepath {
namespace {

using UpdatePatches::File;
using UpdatePatches::Folder;

// Turns each role element that has its Type field set into that role's name through the
// enumeration info `names`, keeping document order; role elements without a Type add nothing.
template <class Role, class Field>
std::vector<std::string> Names(const RkList<const Role>& roles, Field type, const RkEnumInfo& names) {
  std::vector<std::string> list;
  for (const Role& role : roles) {
    if (role.isSet(type)) list.push_back(RoleName(names, role.getint64(type)));
  }
  return list;
}

// Adds to `roles` the directory role types of `folder` and the file role types of each of its File
// children, then recurses into every Directory child, so a whole subtree is gathered; the sets
// drop repeats and keep the numbers sorted.
void Collect(const Folder& folder, LayoutRoles& roles) {
  for (const auto& type : folder.getlistobject(Folder::kCacheDirectoryType)) {
    roles.directories.insert(type.getint64(UpdatePatches::CacheDirectoryType::kType));
  }
  for (const auto& file : folder.getlistobject(Folder::kFile)) {
    for (const auto& type : file.getlistobject(File::kCacheFileType)) {
      roles.files.insert(type.getint64(UpdatePatches::CacheFileType::kType));
    }
  }
  for (const auto& child : folder.getlistobject(Folder::kDirectory)) Collect(child, roles);
}

}  // namespace

// Writes the element with no leading kind word and with its filter as plain Variable and
// checkValue attributes, whichever of file or directory the element holds.
std::string Definition(const OxInstallCommonUtils::LayoutElement& element) {
  return element.isFile() ? WriteElement(std::string(), *element.file, false)
                          : WriteElement(std::string(), *element.directory, false);
}

std::vector<std::string> RoleNames(const Folder& folder) {
  return Names(folder.getlistobject(Folder::kCacheDirectoryType),
               UpdatePatches::CacheDirectoryType::kType, UpdatePatches::DirectoryTypeInfo());
}

std::vector<std::string> RoleNames(const File& file) {
  return Names(file.getlistobject(File::kCacheFileType), UpdatePatches::CacheFileType::kType,
               UpdatePatches::FileTypeInfo());
}

std::vector<std::string> RoleNames(const OxInstallCommonUtils::LayoutElement& element) {
  return element.isFile() ? RoleNames(*element.file) : RoleNames(*element.directory);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    // The separator goes before every name but the first, so {"a", "b"} gives "a, b".
    text += text.empty() ? "" : ", ";
    text += name;
  }
  return text;
}

// Every top-level Directory is gathered into the one LayoutRoles.
LayoutRoles RolesOf(const UpdatePatches::FolderStruct& folderStruct) {
  LayoutRoles roles;
  for (const Folder& top : folderStruct.getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
    Collect(top, roles);
  }
  return roles;
}

}  // namespace cachepath
