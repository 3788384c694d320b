#ifndef CACHEPATH_SESSION_H
#define CACHEPATH_SESSION_H

// A folder-structure reader made from command-line options: the layout, the
// keys, the OS name, the version, the separator and the log, as every command
// that queries a layout takes them.

#include "Log.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}

namespace cachepath {

struct ReaderOptions {
  std::string layout;
  std::string layoutFile;
  std::string root;
  std::vector<std::string> keys;  // NAME=VALUE
  std::string os;
  std::string version;
  int revision = 0;
  bool revisionGiven = false;
  bool relative = false;
  std::string separator = "/";
  std::string logFile;
  int logLevel = -1;  // unset: 20 with a log file

  /// Whether the query carries a version: without --version and --revision it has none.
  bool versioned() const { return !version.empty() || revisionGiven; }
};

/// The options a command may mark required. (CLI11's lookup by name allocates
/// inside a noexcept function: an allocation failure there ends the process.)
struct ReaderOptionSet {
  CLI::Option* root = nullptr;
  CLI::Option* os = nullptr;
  CLI::Option* version = nullptr;
};

/// Adds --layout, --layout-file, --root, --key, --os, --version, --revision,
/// --relative, --separator, --log and --log-level to `command`.
ReaderOptionSet AddReaderOptions(CLI::App& command, ReaderOptions& options);
/// Adds the layout's options alone: --layout, --layout-file, --root and --key;
/// returns --root.
CLI::Option* AddLayoutOptions(CLI::App& command, ReaderOptions& options);
/// Adds --log and --log-level.
void AddLogOptions(CLI::App& command, ReaderOptions& options);

/// The key map a reader gets from the options: --key pairs, and --root as
/// MEDIAROOT. Fails with kUsage on a pair without "=" or name.
OxInstallCommonUtils::KeyMap ReaderKeys(const ReaderOptions& options);
/// The layout document the options name (default local-sbs), read through
/// `log`; `origin` becomes "layout NAME" or the file's path, for messages, and
/// `name` the bare layout name or file path, for JSON.
std::unique_ptr<UpdatePatches::CacheHierarchy> LoadHierarchy(const ReaderOptions& options, Log& log,
                                                             std::string& origin, std::string& name);

/// The reader over the chosen layout, with the log the options ask for. Members
/// are declared so that the reader goes before the document and the log.
class Session {
 public:
  /// Sees the session before its reader is made (and before the reader writes
  /// its key values into the document): version(), origin(), layout(),
  /// hierarchy() and folderStructIndex() are ready, reader() is not.
  using BeforeReader = std::function<void(const Session& session)>;

  /// Fails with kUsage on a bad option value, with kFailure when the layout does
  /// not decode or the factory refuses it (repeating the library's reason).
  explicit Session(const ReaderOptions& options, const BeforeReader& beforeReader = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const OxInstallCommonUtils::IFolderStruct& reader() const { return *reader_; }
  const FullVersion& version() const { return version_; }
  /// "layout local-sbs" or the layout file's path, for messages.
  const std::string& origin() const { return origin_; }
  /// The bare layout name ("local-sbs") or the layout file's path, for JSON.
  const std::string& layout() const { return layout_; }
  const UpdatePatches::CacheHierarchy& hierarchy() const { return *hierarchy_; }
  /// Index of the folder structure the reader answers from, in the document's
  /// list: the factory's own choice, through the public FindFolderStruct.
  int folderStructIndex() const { return folderStructIndex_; }
  const UpdatePatches::FolderStruct& folderStruct() const;
  Log& log() { return log_; }
  const Log& log() const { return log_; }

 private:
  FullVersion version_;
  Log log_;
  std::string origin_;
  std::string layout_;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy_;
  int folderStructIndex_ = -1;
  OxInstallCommonUtils::IFolderStruct* reader_ = nullptr;
};

}  // namespace cachepath

#endif  // CACHEPATH_SESSION_H
