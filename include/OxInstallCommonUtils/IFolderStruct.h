#ifndef OXINSTALLCOMMONUTILS_IFOLDERSTRUCT_H
#define OXINSTALLCOMMONUTILS_IFOLDERSTRUCT_H

// Where, in a software-update cache, lies the file or folder of a given role:
// the reader interface, its factory functions and the built-in cache layouts.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <map>
#include <string>
#include <vector>

class EvDebug;  // the caller's debug log: <OxInstallCommonUtils/platform/EvDebug.h>

namespace OxInstallCommonUtils {

/// Key name to value, ordered byte-wise by name ("MEDIAROOT", "VERSION", ...).
using KeyMap = std::map<std::string, std::string>;

/// Answers location queries over one cache layout. A path longer than 4095
/// bytes, which no file system opens, is never returned: the query logs the
/// refusal and answers as if nothing were found.
class OXICU_API IFolderStruct {
 public:
  virtual ~IFolderStruct() = default;

  /// Path of the directory of role `type`, or the empty string.
  virtual std::string GetFolderLocation(UpdatePatches::DirectoryType type, std::string osName,
                                        FullVersion version, bool relative) const = 0;
  /// Path of the file named `fileName` (letter case ignored), or the empty string.
  virtual std::string GetFileLocation(std::string fileName, std::string osName,
                                      FullVersion version, bool relative) const = 0;
  /// Path of the first file of role `type`, or the empty string.
  virtual std::string GetFileLocation(UpdatePatches::FileType type, std::string osName,
                                      FullVersion version, bool relative) const = 0;
  /// Paths of every file of role `type`, in document order; empty (the refusal
  /// logged) when one is too long or all of them pass 1 MiB together.
  virtual std::vector<std::string> GetFileLocations(UpdatePatches::FileType type,
                                                    std::string osName, FullVersion version,
                                                    bool relative) const = 0;
  /// A copy of the reader's key map.
  virtual KeyMap GetKeys() const = 0;

  /// Built-in local-cache layout text: traditional or side-by-side.
  static const char* GetDefaultLocalCacheStruct(bool sideBySide);
  /// Built-in download-centre layout text: traditional, side-by-side, or the
  /// new format (side-by-side only).
  static const char* GetDefaultDownloadCenterStruct(bool sideBySide, bool newFormat);
};

/// Index, in the hierarchy's FolderStruct list, of the folder structure that a
/// reader for `servicePack` uses: the first whose ValidFrom/ValidTo range
/// admits it, compared by major and minor. -1 when none does.
OXICU_API int FindFolderStruct(const UpdatePatches::CacheHierarchy& hierarchy,
                               const _SPVersion& servicePack);

}  // namespace OxInstallCommonUtils

/// The five built-in layout texts.
OXICU_API extern const char* const sm_LocalCacheTraditional;
OXICU_API extern const char* const sm_LocalCacheSideBySide;
OXICU_API extern const char* const sm_DownloadCenterTraditional;
OXICU_API extern const char* const sm_DownloadCenterSideBySide;
OXICU_API extern const char* const sm_DownloadCenterNewFormat;

/// Creates a reader over `hierarchy` (not owned; must outlive the reader) for
/// the service pack of `version`. 0 and a new reader in `reader`, or -1 and
/// null after logging why (a null `log` also gives -1, with nothing logged).
/// Construction writes the reader's keys into the document's default values,
/// where they stay: a later reader over the same hierarchy takes them as
/// defaults. Two readers built over one hierarchy at the same time race; the
/// caller builds them one after the other.
OXICU_API int CreateFolderStructReader(OxInstallCommonUtils::IFolderStruct*& reader, EvDebug* log,
                                       UpdatePatches::CacheHierarchy* hierarchy,
                                       OxInstallCommonUtils::KeyMap keyMap, FullVersion version,
                                       std::string pathSeparator);
/// Destroys a reader made by CreateFolderStructReader; null is ignored.
OXICU_API void DestroyFolderStructReader(OxInstallCommonUtils::IFolderStruct* reader);

#endif  // OXINSTALLCOMMONUTILS_IFOLDERSTRUCT_H
