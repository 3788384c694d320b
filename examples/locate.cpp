// Where does the version file of product 11, build 80, service pack 16 lie in
// a side-by-side local cache under /var/cache, for linux-x8664?

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <iostream>
#include <memory>

int main() {
  using namespace OxInstallCommonUtils;

  // A built-in layout, decoded into a cache hierarchy that the caller owns.
  XMLDecoder decoder;
  decoder.initialize();
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy(static_cast<UpdatePatches::CacheHierarchy*>(
      decoder.unSerialize(IFolderStruct::GetDefaultLocalCacheStruct(/*sideBySide=*/true), nullptr)));

  EvDebug log;  // level 0: only failures are written (to a file or a sink, if given)
  FullVersion version(_SPVersion(16, 0, 1234, 5));
  version.Set(VF_VERSION, 11);
  version.Set(VF_BUILD, 80);

  IFolderStruct* reader = nullptr;
  if (CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/var/cache"}}, version, "/") != 0)
    return 1;
  std::cout << reader->GetFileLocation(UpdatePatches::VERSION_FILE, "linux-x8664", version, false) << '\n';
  DestroyFolderStructReader(reader);  // before the hierarchy goes
}
