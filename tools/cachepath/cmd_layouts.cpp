// cachepath layouts, cachepath show: the built-in layouts.

#include "Commands.h"
#include "Inputs.h"
#include "Layouts.h"
#include "Roles.h"

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

namespace cachepath {
namespace {

using UpdatePatches::File;
using UpdatePatches::Folder;

template <class Role, class Field>
std::string Roles(const RkList<const Role>& roles, Field type, const RkEnumInfo& names) {
  std::string text;
  for (const Role& role : roles) {
    text += text.empty() ? "  -> " : ", ";
    text += RoleName(names, role.getint64(type));
  }
  return text;
}

// One element: kind, the attributes that form its name, its OS filter, its roles.
template <class Item>
std::string Describe(const char* kind, const Item& item) {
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

void Show(const Folder& folder, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  std::cout << indent << Describe("Directory", folder)
            << Roles(folder.getlistobject(Folder::kCacheDirectoryType),
                     UpdatePatches::CacheDirectoryType::kType, UpdatePatches::DirectoryTypeInfo())
            << '\n';
  for (const File& file : folder.getlistobject(Folder::kFile)) {
    std::cout << indent << "  " << Describe("File", file)
              << Roles(file.getlistobject(File::kCacheFileType), UpdatePatches::CacheFileType::kType,
                       UpdatePatches::FileTypeInfo())
              << '\n';
  }
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) Show(child, depth + 1);
}

}  // namespace

void AddLayoutCommands(CLI::App& app) {
  app.add_subcommand("layouts", "List the built-in cache layouts")->callback([] {
    for (const Layout& layout : Layouts()) {
      std::cout << layout.name << std::string(12 - std::string(layout.name).size(), ' ')
                << layout.description << '\n';
    }
  });

  auto* show = app.add_subcommand("show", "Print a built-in layout as a tree, or its XML text");
  auto name = std::make_shared<std::string>();
  auto xml = std::make_shared<bool>(false);
  show->add_option("layout", *name, "Layout name (see 'cachepath layouts')")->required();
  show->add_flag("--xml", *xml, "Print the document text instead of the tree");
  show->callback([name, xml] {
    const Layout& layout = FindLayout(*name);
    if (*xml) {
      std::cout << layout.text;
      return;
    }
    const auto hierarchy = DecodeHierarchy(layout.text, std::string("layout ") + layout.name);
    for (const auto& folderStruct : hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)) {
      std::cout << "FolderStruct\n";
      for (const Folder& top : folderStruct.getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
        Show(top, 1);
      }
    }
  });
}

}  // namespace cachepath
