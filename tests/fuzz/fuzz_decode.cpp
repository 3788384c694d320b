// Fuzz target: the message decoder on arbitrary text, for every root type.
// Whatever decodes is a message of the class its root element names; it
// encodes, decodes again to an equal message, and encodes to the same text.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  if (!message) return 0;
  if (RkFindClass(message->className()) != &message->classInfo()) {
    fuzz::Finding(std::string("decoded a message of no known class: ") + message->className());
  }
  XMLEncoder encoder;
  std::string encoded;
  if (encoder.serialize(message.get(), encoded, false) != 0) fuzz::Finding("a decoded message does not encode");
  std::unique_ptr<RkMessageBase> again(decoder.unSerialize(encoded, nullptr));
  if (!again || !(*again == *message)) fuzz::Finding("the encoded text does not decode to an equal message");
  std::string reencoded;
  if (encoder.serialize(again.get(), reencoded, false) != 0 || reencoded != encoded) {
    fuzz::Finding("encoding is not stable:\n" + encoded + "\n" + reencoded);
  }
  std::string compact;
  std::unique_ptr<RkMessageBase> fromCompact;
  if (encoder.serialize(message.get(), compact, true) != 0 ||
      !(fromCompact.reset(decoder.unSerialize(compact, nullptr)), fromCompact) || !(*fromCompact == *message)) {
    fuzz::Finding("the compact encoding does not decode to an equal message");
  }
  return 0;
}
