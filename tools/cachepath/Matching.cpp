// The layout for which and inventory, and the version text of a match's key values.

#include "Matching.h"

#include "Exit.h"
#include "Layouts.h"
#include "VersionText.h"

#include <climits>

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

namespace {

// The version keys in the order a version text writes them.
constexpr const char* kVersionKeys[] = {"VERSION",       "BUILD",      "SPMAJOR", "SPMINOR",
                                        "TRANSACTIONID", "REVISIONID", "CUNUMBER"};

// Why `value`, the text a path gives the version key `key`, is not what a
// version text writes there; empty when it is.
std::string Unwritable(const std::string& key, const std::string& value) {
  const std::string named = key + " '" + value + "'";
  if (key == "SPMINOR") {
    if (value.empty() || (value.size() == 1 && value[0] >= 'a' && value[0] <= 'z')) return "";
    return named + " is not a lower-case letter";
  }
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) {
    return named + " has a sign, which a version text never writes";
  }
  long long number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return named + " is not a number";
    number = number * 10 + (c - '0');
    if (number > INT_MAX) return named + " is larger than " + std::to_string(INT_MAX);
  }
  if (value.empty()) return named + " is not a number";
  if (value.size() > 1 && value[0] == '0') return named + " has a leading zero";
  if (key == "SPMAJOR" && number == 0) return named + " names no service pack";
  return "";
}

// The fields a version text carries, for the round trip.
bool SameText(const FullVersion& a, const FullVersion& b) {
  for (VersionFields field : {VF_VERSION, VF_BUILD, VF_SPMAJOR, VF_SPMINOR, VF_TRANSACTIONID,
                              VF_CUNUMBER, VF_UP_TRANSACTIONID}) {
    if (a.Get(field) != b.Get(field)) return false;
  }
  return true;
}

}  // namespace

std::string VersionText(const KeyMap& keys, int& revision, std::string* why) {
  revision = -1;
  std::string unused;
  std::string& reason = why ? *why : unused;
  reason.clear();
  if (keys.count("SPMAJOR") == 0) return std::string();
  for (const char* key : kVersionKeys) {
    const auto found = keys.find(key);
    if (found == keys.end()) continue;
    reason = Unwritable(key, found->second);
    if (!reason.empty()) return std::string();
  }
  OxInstallCommonUtils::PathMatch match;
  match.keys = keys;
  FullVersion version;
  if (!OxInstallCommonUtils::ImpliedVersion(match, version)) {
    reason = "the values are not written as a version writes them";
    return std::string();
  }
  std::string text = version.formatted_str(FS_FULL);
  if (keys.count("CUNUMBER") == 0) {
    // The path says nothing of an update pack: the form without one.
    const std::string updatePack = ":UP" + version.formatted_str(FS_UP_REGISTRY);
    if (text.size() >= updatePack.size() &&
        text.compare(text.size() - updatePack.size(), updatePack.size(), updatePack) == 0) {
      text.erase(text.size() - updatePack.size());
    }
  }
  // Only a text that reads back is given out.
  FullVersion readBack;
  std::string error;
  if (!ParseVersionText(text, readBack, error)) {
    reason = error;
    return std::string();
  }
  if (!SameText(readBack, version)) {
    reason = "'" + text + "' would read back as " + readBack.formatted_str(FS_FULL);
    return std::string();
  }
  if (keys.count("REVISIONID") != 0) revision = version.Get(VF_REVISIONID);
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
