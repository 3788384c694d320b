// Fuzz harness for the message decoder: whatever decodes must encode, decode
// again to an equal message, and encode to the same text.
//
// With libFuzzer: clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined
//   -Iinclude tests/fuzz/fuzz_decode.cpp src/platform/MessageStorage.cpp
//   src/platform/MessageAccess.cpp src/platform/MessageCodec.cpp
//   src/platform/XmlReferences.cpp src/platform/MessageDiagnostics.cpp
//   src/platform/UpdatePatches.cpp -lpugixml -o fuzz_decode
//   ./fuzz_decode tests/fuzz/corpus
// Without it (OXICU_FUZZ_REPLAY), main replays the files named on the command line.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  if (!message) return 0;
  XMLEncoder encoder;
  std::string encoded;
  if (encoder.serialize(message.get(), encoded, false) != 0) std::abort();
  std::unique_ptr<RkMessageBase> again(decoder.unSerialize(encoded, nullptr));
  if (!again || !(*again == *message)) std::abort();
  std::string reencoded;
  if (encoder.serialize(again.get(), reencoded, false) != 0 || reencoded != encoded) std::abort();
  return 0;
}

#ifdef OXICU_FUZZ_REPLAY
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string data = content.str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  }
  std::printf("replayed %d inputs\n", argc - 1);
  return 0;
}
#endif
