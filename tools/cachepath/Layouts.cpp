// The built-in cache layouts by short name.

#include "Layouts.h"

#include "Exit.h"

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <strings.h>

namespace cachepath {

// The list is built once, on the first call, as a function-local static; its order is the order
// LayoutNames lists the names in and the order FindLayout tries them. Each entry's text comes from
// the library's default structure for local or download-centre caches, with the flags shown
// choosing the variant.
const std::vector<Layout>& Layouts() {
  using OxInstallCommonUtils::IFolderStruct;
  static const std::vector<Layout> layouts = {
      {"local", "local cache, traditional: one directory per product version",
       IFolderStruct::GetDefaultLocalCacheStruct(false)},
      {"local-sbs", "local cache, side by side: a directory per service pack inside each version",
       IFolderStruct::GetDefaultLocalCacheStruct(true)},
      {"dc", "download centre, traditional: service packs named by major and minor",
       IFolderStruct::GetDefaultDownloadCenterStruct(false, false)},
      {"dc-sbs", "download centre, side by side: media service packs with transaction and revision ids",
       IFolderStruct::GetDefaultDownloadCenterStruct(true, false)},
      {"dc-new", "download centre, new format: updates per service pack with release information",
       IFolderStruct::GetDefaultDownloadCenterStruct(true, true)},
  };
  return layouts;
}

std::string LayoutNames() {
  std::string names;
  for (const Layout& layout : Layouts()) {
    // The separator goes only between names, so the result neither starts nor ends with ", ".
    names += names.empty() ? "" : ", ";
    names += layout.name;
  }
  return names;
}

const Layout& FindLayout(std::string_view name) {
  for (const Layout& layout : Layouts()) {
    // The length is compared first because strncasecmp looks at only name.size() bytes: without it
    // "dc" would also match "dc-sbs" and "loc" would match "local". With it, "DC-SBS" matches
    // "dc-sbs" and nothing else.
    if (name.size() == std::char_traits<char>::length(layout.name) &&
        strncasecmp(layout.name, name.data(), name.size()) == 0) {
      return layout;
    }
  }
  // Reached only when no layout name matched; the message lists every valid name.
  Fail(kUsage, "unknown layout '" + std::string(name) + "'; valid layouts: " + LayoutNames());
}

}  // namespace cachepath
