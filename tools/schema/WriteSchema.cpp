// Writes the XML schema of layout documents to the file named on the command
// line. The build runs it, so that the schema installed beside the headers
// comes from the same message descriptions as the decoder and the encoder.

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.xsd\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << RkXmlSchema(UpdatePatches::CacheHierarchy::info());
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
