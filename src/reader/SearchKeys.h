#ifndef OXINSTALLCOMMONUTILS_SRC_READER_SEARCHKEYS_H
#define OXINSTALLCOMMONUTILS_SRC_READER_SEARCHKEYS_H

// The kinds of item the search is built for, named by their key types: the
// list that each unit defining a search template expands into its instances.
// Internal: not installed.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <string>

#define OXICU_FOR_EACH_SEARCH_KEY(X) \
  X(UpdatePatches::DirectoryType) X(UpdatePatches::FileType) X(std::string)

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_SEARCHKEYS_H
