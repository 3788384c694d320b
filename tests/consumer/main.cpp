// Uses the installed headers and library: decodes a built-in layout.
#include <OxInstallCommonUtils/IFolderStruct.h>

#include <cstdio>
#include <memory>

int main() {
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> layout(
      decoder.unSerialize(OxInstallCommonUtils::IFolderStruct::GetDefaultLocalCacheStruct(true), nullptr));
  if (!layout) return 1;
  std::printf("%s\n", layout->className());
  return 0;
}
