// The exported factory functions that create and destroy a reader.

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <exception>
#include <string>
#include <utility>

int CreateFolderStructReader(OxInstallCommonUtils::IFolderStruct*& reader, EvDebug* log,
                             UpdatePatches::CacheHierarchy* hierarchy,
                             OxInstallCommonUtils::KeyMap keyMap, FullVersion version,
                             std::string pathSeparator) {
  try {
    OxInstallCommonUtils::KeyMap keys(std::move(keyMap));
    const _SPVersion servicePack(version);
    std::string separator(std::move(pathSeparator));
    reader = new OxInstallCommonUtils::XmlCacheReader(log, hierarchy, std::move(keys), servicePack,
                                                      std::move(separator));
    return 0;
  } catch (const std::exception& error) {
    // Null first: writing the message may itself run out of memory and throw.
    reader = nullptr;
    // Without a log there is nowhere to say why; the result still tells.
    if (log != nullptr) {
      log->Debug("CreateFolderStructReader", "Failed to create folder struct reader. Error: %s",
                 error.what());
    }
    return -1;
  }
}

void DestroyFolderStructReader(OxInstallCommonUtils::IFolderStruct* reader) { delete reader; }
