// cachepath layouts, cachepath show: the built-in layouts.

#include "Commands.h"
#include "Elements.h"
#include "Inputs.h"
#include "Layouts.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace cachepath {
namespace {

using UpdatePatches::File;
using UpdatePatches::Folder;

// Returns an empty string for an element with no roles, so its line ends at the description.
// Otherwise it returns two spaces, an arrow and the joined role names.
std::string Arrow(const std::vector<std::string>& roles) {
  return roles.empty() ? std::string() : "  -> " + JoinNames(roles);
}

// Prints the folder at depth*2 spaces, then its files two spaces deeper, then recurses into
// subfolders at depth+1. Files and subfolders therefore share one indent, with files first. For
// example, at depth 1 the folder sits at 2 spaces, its files and child folders at 4, and the
// child's files at 6.
void Show(const Folder& folder, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  std::cout << indent << Printable(DescribeElement(folder)) << Arrow(RoleNames(folder)) << '\n';
  for (const File& file : folder.getlistobject(Folder::kFile)) {
    std::cout << indent << "  " << Printable(DescribeElement(file)) << Arrow(RoleNames(file)) << '\n';
  }
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) Show(child, depth + 1);
}

}  // namespace

void AddLayoutCommands(CLI::App& app) {
  app.add_subcommand("layouts", "List the built-in cache layouts")->callback([] {
    for (const Layout& layout : Layouts()) {
      // Pads each name out to 12 characters so the descriptions start in one column.
      std::cout << layout.name << std::string(12 - std::string(layout.name).size(), ' ')
                << layout.description << '\n';
    }
  });

  auto* show = app.add_subcommand("show", "Print a built-in layout as a tree, or its XML text");
  // The option and flag bind to these values by reference, and the callback reads them after this
  // function has returned. Shared ownership keeps the storage alive until then.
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
    // The second argument names the source as "layout " followed by the layout name.
    const auto hierarchy = DecodeHierarchy(layout.text, std::string("layout ") + layout.name);
    for (const auto& folderStruct : hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)) {
      std::cout << "FolderStruct\n";
      for (const Folder& top : folderStruct.getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
        // Top-level folders start at depth 1, so they sit two spaces under their FolderStruct
        // heading.
        Show(top, 1);
      }
    }
  });
}

}  // namespace cachepath
