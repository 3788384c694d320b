#ifndef OXINSTALLCOMMONUTILS_SRC_READER_DEFAULTVALUES_H
#define OXINSTALLCOMMONUTILS_SRC_READER_DEFAULTVALUES_H

// How a folder structure's default key values enter a key map: the rule the
// reader's construction and the path matcher share. Internal: not installed.

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

namespace OxInstallCommonUtils {
namespace detail {

/// Takes the structure's DefaultValues into `keyMap`, in document order: a key
/// the map lacks, or one whose entry has Override 1. Entries without Name are
/// skipped.
void MergeDefaultValues(const UpdatePatches::FolderStruct& chosen, KeyMap& keyMap);

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_DEFAULTVALUES_H
