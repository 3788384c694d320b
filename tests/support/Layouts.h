#ifndef OXICU_TESTS_SUPPORT_LAYOUTS_H
#define OXICU_TESTS_SUPPORT_LAYOUTS_H

// Layout documents for tests and benchmarks: decoding a text, the built-in
// layouts by short name, a large generated layout, a document of many default
// values, and the version of the worked example.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

/// Decodes `text` into a message of whatever class its root names; null when
/// it does not decode. Throws std::runtime_error if the decoder is not ready.
inline std::unique_ptr<RkMessageBase> DecodeMessage(const std::string& text) {
  XMLDecoder decoder;
  if (decoder.initialize() != 0) throw std::runtime_error("the XML decoder is not ready");
  return std::unique_ptr<RkMessageBase>(decoder.unSerialize(text, nullptr));
}

/// Decodes a layout text; null when it does not decode into a cache hierarchy.
inline std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text) {
  std::unique_ptr<RkMessageBase> message = DecodeMessage(text);
  auto* hierarchy = dynamic_cast<UpdatePatches::CacheHierarchy*>(message.get());
  if (hierarchy == nullptr) return nullptr;
  message.release();
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(hierarchy);
}

/// A built-in layout by short name, as the public accessors give it.
struct BuiltIn {
  const char* name;
  const char* text;
};
/// local, local-sbs, dc, dc-sbs, dc-new.
inline std::vector<BuiltIn> BuiltIns() {
  using OxInstallCommonUtils::IFolderStruct;
  return {{"local", IFolderStruct::GetDefaultLocalCacheStruct(false)},
          {"local-sbs", IFolderStruct::GetDefaultLocalCacheStruct(true)},
          {"dc", IFolderStruct::GetDefaultDownloadCenterStruct(false, false)},
          {"dc-sbs", IFolderStruct::GetDefaultDownloadCenterStruct(true, false)},
          {"dc-new", IFolderStruct::GetDefaultDownloadCenterStruct(true, true)}};
}
/// The text of the built-in layout `name`; throws std::invalid_argument for a
/// name that is none of them.
inline const char* BuiltInText(const std::string& name) {
  for (const BuiltIn& layout : BuiltIns()) {
    if (name == layout.name) return layout.text;
  }
  throw std::invalid_argument("no built-in layout " + name);
}

/// The side-by-side local layout with its version directory repeated until the
/// text reaches about `bytes`: a large document of real shape.
inline std::string GeneratedLayout(std::size_t bytes) {
  const std::string text = sm_LocalCacheSideBySide;
  const std::size_t begin = text.rfind('\n', text.find("<Directory Key=\"VERSION\"")) + 1;
  const std::string closing = "\n                </Directory>\n";  // the version directory's end
  const std::size_t end = text.find(closing, begin) + closing.size();
  const std::string version = text.substr(begin, end - begin);
  std::string generated = text.substr(0, begin);
  while (generated.size() + version.size() < bytes) generated += version;
  return generated + text.substr(end);
}

/// A hierarchy of one FolderStruct whose DefaultValues hold `count` KeyValue
/// entries of distinct names K0, K1, ... (values v0, v1, ...), about 36 bytes
/// each, above a MEDIA_ROOT directory: the document behind the cost of reader
/// construction.
inline std::string DefaultValuesDocument(std::size_t count) {
  std::string text = "<UpdatePatches_CacheHierarchy><FolderStruct><DefaultValues>";
  text.reserve(text.size() + count * 40 + 200);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    text += "<KeyValue Name=\"K" + number + "\" Value=\"v" + number + "\"/>";
  }
  return text + "</DefaultValues><Directory Key=\"MEDIAROOT\"><CacheDirectoryType "
                "Type=\"MEDIA_ROOT\"/></Directory></FolderStruct></UpdatePatches_CacheHierarchy>";
}

/// Product version 11, build 80, service pack 16 (no minor) with transaction id
/// 1234 and revision id 5, update pack 7: in the side-by-side local layout under
/// /var/cache its version file is /var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/version.
inline FullVersion WorkedVersion() {
  FullVersion version(_SPVersion(16, 0, 1234, 5), _UPVersion(7, 0, std::string()));
  version.Set(VF_VERSION, 11);
  version.Set(VF_BUILD, 80);
  return version;
}

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_LAYOUTS_H
