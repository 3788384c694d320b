// cachepath: where, in a software-update cache, lies the file or folder of a role.

#include "Commands.h"

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <algorithm>
#include <iostream>
#include <strings.h>
#include <utility>

namespace cachepath {
namespace {
std::vector<std::pair<int, AddCommands>>& Registry() {
  static std::vector<std::pair<int, AddCommands>> registry;
  return registry;
}
}  // namespace

bool Register(int order, AddCommands add) {
  Registry().emplace_back(order, add);
  return true;
}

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
    if (!names.empty()) names += ", ";
    names += layout.name;
  }
  return names;
}

const Layout& FindLayout(std::string_view name) {
  for (const Layout& layout : Layouts()) {
    if (name.size() == std::char_traits<char>::length(layout.name) &&
        strncasecmp(layout.name, name.data(), name.size()) == 0) {
      return layout;
    }
  }
  Fail(kUsage, "unknown layout '" + std::string(name) + "'; valid layouts: " + LayoutNames());
}

std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text,
                                                              const std::string& origin) {
  XMLDecoder decoder;
  if (decoder.initialize() != 0) Fail(kFailure, "the XML decoder is not ready");
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  if (!message) Fail(kFailure, origin + " is not a valid XML message document");
  if (!dynamic_cast<UpdatePatches::CacheHierarchy*>(message.get())) {
    Fail(kFailure, origin + " holds a " + message->className() +
                       ", not an UpdatePatches_CacheHierarchy");
  }
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(
      static_cast<UpdatePatches::CacheHierarchy*>(message.release()));
}

}  // namespace cachepath

int main(int argc, char** argv) {
  CLI::App app{"cachepath: where, in a software-update cache, lies the file or folder of a role"};
  app.set_version_flag("--version", CACHEPATH_VERSION);
  app.require_subcommand(1);
  std::stable_sort(cachepath::Registry().begin(), cachepath::Registry().end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : cachepath::Registry()) entry.second(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? cachepath::kSuccess : cachepath::kUsage;
  } catch (const cachepath::Exit& e) {
    if (!e.message.empty()) std::cerr << "cachepath: " << e.message << '\n';
    return e.code;
  }
  return cachepath::kSuccess;
}
