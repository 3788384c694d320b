#ifndef OXICU_TESTS_TEST_READER_SUPPORT_H
#define OXICU_TESTS_TEST_READER_SUPPORT_H

// Shared pieces of the reader tests: decoding layout texts, a log that records
// every line it writes, the worked-example version and reader construction.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <gtest/gtest.h>

#include "test_support.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace reader_test {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::XmlCacheReader;

using test_support::LogLine;
using test_support::RecordingLog;

/// Decodes a hierarchy text; fails the test when it does not decode.
inline std::unique_ptr<UpdatePatches::CacheHierarchy> Decode(const std::string& text) {
  XMLDecoder decoder;
  EXPECT_EQ(decoder.initialize(), 0);
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  auto* hierarchy = dynamic_cast<UpdatePatches::CacheHierarchy*>(message.get());
  EXPECT_NE(hierarchy, nullptr) << "does not decode into a cache hierarchy:\n" << text;
  if (hierarchy == nullptr) return nullptr;
  message.release();
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(hierarchy);
}

/// A hierarchy of one FolderStruct holding `body`.
inline std::string Document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdatePatches_CacheHierarchy><FolderStruct>" +
         body + "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

/// Product version 11, build 80, service pack 16 (no minor) with transaction id
/// 1234 and revision id 5, update pack 7.
inline FullVersion WorkedVersion() {
  FullVersion version(_SPVersion(16, 0, 1234, 5), _UPVersion(7, 0, std::string()));
  version.Set(VF_VERSION, 11);
  version.Set(VF_BUILD, 80);
  return version;
}

/// A version whose service-pack major is 0: the query then sets only OSNAME.
inline FullVersion ZeroVersion() { return FullVersion(_SPVersion(0)); }

/// The built-in layouts by short name.
struct BuiltIn {
  const char* name;
  const char* text;
};
inline std::vector<BuiltIn> BuiltIns() {
  return {{"local", IFolderStruct::GetDefaultLocalCacheStruct(false)},
          {"local-sbs", IFolderStruct::GetDefaultLocalCacheStruct(true)},
          {"dc", IFolderStruct::GetDefaultDownloadCenterStruct(false, false)},
          {"dc-sbs", IFolderStruct::GetDefaultDownloadCenterStruct(true, false)},
          {"dc-new", IFolderStruct::GetDefaultDownloadCenterStruct(true, true)}};
}
inline const char* BuiltInText(const std::string& name) {
  for (const BuiltIn& layout : BuiltIns()) {
    if (name == layout.name) return layout.text;
  }
  ADD_FAILURE() << "no built-in layout " << name;
  return "";
}

/// A document and a reader over it, created through the factory.
struct ReaderOver {
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
  IFolderStruct* reader = nullptr;

  ReaderOver(const std::string& text, EvDebug* log, KeyMap keys = {{"MEDIAROOT", "/var/cache"}},
             FullVersion version = WorkedVersion(), std::string separator = "/")
      : hierarchy(Decode(text)) {
    EXPECT_EQ(CreateFolderStructReader(reader, log, hierarchy.get(), std::move(keys),
                                       std::move(version), std::move(separator)),
              0);
  }
  ~ReaderOver() { DestroyFolderStructReader(reader); }
  ReaderOver(const ReaderOver&) = delete;
  ReaderOver& operator=(const ReaderOver&) = delete;

  XmlCacheReader& impl() { return *dynamic_cast<XmlCacheReader*>(reader); }
  const UpdatePatches::FolderStruct& folderStruct() {
    return hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct).front();
  }
  /// The first top-level Directory.
  const UpdatePatches::Folder& top() {
    return folderStruct().getlistobject(UpdatePatches::FolderStruct::kDirectory).front();
  }
};

}  // namespace reader_test

#endif  // OXICU_TESTS_TEST_READER_SUPPORT_H
