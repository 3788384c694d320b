#ifndef OXICU_TESTS_TEST_READER_SUPPORT_H
#define OXICU_TESTS_TEST_READER_SUPPORT_H

// Shared pieces of the reader tests: decoding with an expectation, one-structure
// documents, the zero version and reader construction, over tests/support.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <gtest/gtest.h>

#include "support/Layouts.h"
#include "support/RecordingLog.h"

#include <memory>
#include <string>

namespace reader_test {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::XmlCacheReader;

using test_support::BuiltIn;
using test_support::BuiltIns;
using test_support::BuiltInText;
using test_support::LogLine;
using test_support::RecordingLog;
using test_support::WorkedVersion;

/// Decodes a hierarchy text; fails the test when it does not decode.
inline std::unique_ptr<UpdatePatches::CacheHierarchy> Decode(const std::string& text) {
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy = test_support::DecodeHierarchy(text);
  EXPECT_NE(hierarchy, nullptr) << "does not decode into a cache hierarchy:\n" << text;
  return hierarchy;
}

/// A hierarchy of one FolderStruct holding `body`.
inline std::string Document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdatePatches_CacheHierarchy><FolderStruct>" +
         body + "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

/// A version whose service-pack major is 0: the query then sets only OSNAME.
inline FullVersion ZeroVersion() { return FullVersion(_SPVersion(0)); }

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
