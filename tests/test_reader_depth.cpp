// A document nested as deep as the decoder accepts goes through every walk of
// the reader (construction's encoding, a failing search over the whole tree
// with the element dump at level 20, the all-matches walk, deep hits) on a
// thread whose stack is 1 MB.

#include "test_reader_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include <pthread.h>

namespace {

using namespace reader_test;

constexpr std::size_t kStackSize = 1 << 20;

// Runs `work` on a new thread with a stack of kStackSize bytes.
void RunOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackSize), 0);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, trampoline,
                           const_cast<std::function<void()>*>(&work)),
            0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// Root (1) and FolderStruct (2) hold a chain of Directory elements d3..d<depth>;
// d3 is the media root. Role children and files sit as deep as the limit allows:
// d<depth-1> has role HOTFIXES_ROOT and holds deep.txt, d<depth-2> holds a file
// of role VERSION_FILE.
std::string DeepDocument(int depth) {
  std::string text = "<UpdatePatches_CacheHierarchy><FolderStruct>";
  for (int level = 3; level <= depth; ++level) {
    text += "<Directory ";
    text += level == 3 ? "Key=\"MEDIAROOT\"" : "Name=\"d" + std::to_string(level) + "\"";
    if (level % 7 == 0) text += " Variable=\"OSNAME\" checkValue=\"x|linux-x8664\"";
    text += ">";
    if (level == 3) text += "<CacheDirectoryType Type=\"MEDIA_ROOT\"/>";
    if (level == depth - 1) text += "<CacheDirectoryType Type=\"HOTFIXES_ROOT\"/><File Name=\"deep.txt\"/>";
    if (level == depth - 2) text += "<File Name=\"v\"><CacheFileType Type=\"VERSION_FILE\"/></File>";
  }
  for (int level = depth; level >= 3; --level) text += "</Directory>";
  return text + "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

std::string ChainTo(int last) {
  std::string path = "/r";
  for (int level = 4; level <= last; ++level) path += "/d" + std::to_string(level);
  return path;
}

TEST(ReaderDepth, EveryWalkAtTheDecodersDepthLimit) {
  const int depth = XMLDecoder::kMaxDepth;
  {
    // One level more is refused, so the document below is exactly at the limit.
    XMLDecoder decoder;
    ASSERT_EQ(decoder.initialize(), 0);
    std::unique_ptr<RkMessageBase> tooDeep(decoder.unSerialize(DeepDocument(depth + 1), nullptr));
    EXPECT_EQ(tooDeep, nullptr);
  }
  auto hierarchy = Decode(DeepDocument(depth));
  ASSERT_NE(hierarchy, nullptr);

  std::atomic<long> lines{0};
  EvDebug log(nullptr, 20);
  log.setSink([&](const char*, int, const std::string&) { ++lines; });
  RunOnSmallStack([&] {
    IFolderStruct* reader = nullptr;
    ASSERT_EQ(CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/r"}},
                                       WorkedVersion(), "/"),
              0);
    const auto& impl = dynamic_cast<XmlCacheReader&>(*reader);
    EXPECT_NE(impl.GetFolderStructXml().find("deep.txt"), std::string::npos);
    const std::string os = "linux-x8664";
    // Failing searches walk the whole tree, dumping every Directory.
    const long before = lines;
    EXPECT_EQ(reader->GetFileLocation(UpdatePatches::FEATURE_RELEASES_INFO_FILE, os,
                                      WorkedVersion(), false),
              "");
    EXPECT_GT(lines - before, 3L * (depth - 3));
    EXPECT_EQ(reader->GetFolderLocation(UpdatePatches::LOOSEUPDATES_ROOT, os, WorkedVersion(), true),
              "");
    EXPECT_EQ(reader->GetFileLocation(std::string("absent"), os, WorkedVersion(), true), "");
    // Deep hits.
    EXPECT_EQ(reader->GetFileLocation(std::string("DEEP.TXT"), os, WorkedVersion(), false),
              ChainTo(depth - 1) + "/deep.txt");
    EXPECT_EQ(reader->GetFolderLocation(UpdatePatches::HOTFIXES_ROOT, os, WorkedVersion(), true),
              ChainTo(depth - 1).substr(3));
    EXPECT_EQ(reader->GetFileLocation(UpdatePatches::VERSION_FILE, os, WorkedVersion(), false),
              ChainTo(depth - 2) + "/v");
    const auto all =
        reader->GetFileLocations(UpdatePatches::VERSION_FILE, os, WorkedVersion(), true);
    ASSERT_EQ(all.size(), 1u);
    // No DVD_ROOT here: the prefix is the separator alone.
    EXPECT_EQ(all[0], ChainTo(depth - 2).substr(1) + "/v");
    // The OS filters on the way keep everything out for another OS.
    EXPECT_TRUE(
        reader->GetFileLocations(UpdatePatches::VERSION_FILE, "WinX64", WorkedVersion(), false)
            .empty());
    DestroyFolderStructReader(reader);
  });
}

}  // namespace
