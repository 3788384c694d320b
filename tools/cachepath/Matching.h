#ifndef CACHEPATH_MATCHING_H
#define CACHEPATH_MATCHING_H

// Paths mapped back to a layout, as which and inventory take the layout from
// the command line, and the version text of the key values a path gives.

#include "Log.h"
#include "Session.h"

#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <memory>
#include <string>

namespace cachepath {

/// The layout, key map and path matcher that the options name.
class MatchSource {
 public:
  /// Fails with kUsage without --root, with an empty separator, or on a bad
  /// option value; with kFailure when the layout does not decode. Trailing
  /// separators of --root are dropped, as a shell's completion adds one.
  MatchSource(const ReaderOptions& options, const std::string& separator);

  Log& log() { return log_; }
  /// --root without trailing separators (the MEDIAROOT key).
  const std::string& root() const { return root_; }
  /// The bare layout name, such as local-sbs, or the layout file's path.
  const std::string& layout() const { return layout_; }
  UpdatePatches::CacheHierarchy& hierarchy() { return *hierarchy_; }
  /// The key map a reader would be given: --key pairs, --root as MEDIAROOT.
  const OxInstallCommonUtils::KeyMap& keys() const { return keys_; }
  const OxInstallCommonUtils::PathMatcher& matcher() const { return *matcher_; }

 private:
  Log log_;
  std::string root_;
  std::string layout_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
  OxInstallCommonUtils::KeyMap keys_;
  std::unique_ptr<OxInstallCommonUtils::PathMatcher> matcher_;
};

/// The version that version keys read from a path give, in the library's full
/// form: V11B80SP16a_1234, with :UP7_0 when CUNUMBER is among them. Fields the
/// keys leave open are 0. A text returned is one that ParseVersionText reads
/// back to the same fields. Empty when they give no version: no SPMAJOR, or a
/// value that no version text writes (a sign, a leading zero, SPMAJOR 0, a minor
/// that is not a lower-case letter, a number above 2147483647); `why`, when
/// given, then names that value, and stays empty when there is no SPMAJOR.
/// `revision` receives the revision id when REVISIONID is among them and a
/// text is returned, else -1.
std::string VersionText(const OxInstallCommonUtils::KeyMap& keys, int& revision,
                        std::string* why = nullptr);

/// The fields of VersionText's text that `keys` leave open and the text writes
/// as 0 (or without a minor): "BUILD", "BUILD, TRANSACTIONID", or empty.
std::string OpenVersionFields(const OxInstallCommonUtils::KeyMap& keys);

}  // namespace cachepath

#endif  // CACHEPATH_MATCHING_H
