// The layout for which and inventory, and the version text of a match's key values.

#include "Matching.h"

#include "Exit.h"
#include "Layouts.h"

namespace cachepath {

using OxInstallCommonUtils::KeyMap;

MatchSource::MatchSource(const ReaderOptions& options, const std::string& separator)
    : log_(options.logFile, options.logLevel) {
  if (options.root.empty()) Fail(kUsage, "--root DIR is required: the media root the paths lie in");
  if (separator.empty()) Fail(kUsage, "--separator must not be empty: paths are cut into names at it");
  ReaderOptions normalised = options;
  std::string& root = normalised.root;
  while (root.size() > separator.size() &&
         root.compare(root.size() - separator.size(), separator.size(), separator) == 0) {
    root.erase(root.size() - separator.size());
  }
  root_ = root;
  keys_ = ReaderKeys(normalised);
  std::string origin;
  hierarchy_ = LoadHierarchy(normalised, log_, origin, layout_);
  matcher_ = std::make_unique<OxInstallCommonUtils::PathMatcher>(*hierarchy_, keys_, separator);
}

std::string VersionText(const KeyMap& keys, int& revision) {
  revision = -1;
  OxInstallCommonUtils::PathMatch match;
  match.keys = keys;
  FullVersion version;
  if (!OxInstallCommonUtils::ImpliedVersion(match, version)) return std::string();
  if (keys.count("REVISIONID") != 0) revision = version.Get(VF_REVISIONID);
  std::string text = version.formatted_str(FS_FULL);
  if (keys.count("CUNUMBER") == 0) {
    // The path says nothing of an update pack: the form without one.
    const std::string updatePack = ":UP" + version.formatted_str(FS_UP_REGISTRY);
    if (text.size() >= updatePack.size() &&
        text.compare(text.size() - updatePack.size(), updatePack.size(), updatePack) == 0) {
      text.erase(text.size() - updatePack.size());
    }
  }
  return text;
}

std::string OpenVersionFields(const KeyMap& keys) {
  std::string open;
  for (const char* key : {"VERSION", "BUILD", "SPMINOR", "TRANSACTIONID"}) {
    if (keys.count(key) != 0) continue;
    open += open.empty() ? "" : ", ";
    open += key;
  }
  return open;
}

}  // namespace cachepath
