// The accessors that choose a built-in cache layout by its kind.

#include <OxInstallCommonUtils/IFolderStruct.h>

namespace OxInstallCommonUtils {

const char* IFolderStruct::GetDefaultLocalCacheStruct(bool sideBySide) {
  return sideBySide ? sm_LocalCacheSideBySide : sm_LocalCacheTraditional;
}

const char* IFolderStruct::GetDefaultDownloadCenterStruct(bool sideBySide, bool newFormat) {
  if (!sideBySide) return sm_DownloadCenterTraditional;
  return newFormat ? sm_DownloadCenterNewFormat : sm_DownloadCenterSideBySide;
}

}  // namespace OxInstallCommonUtils
