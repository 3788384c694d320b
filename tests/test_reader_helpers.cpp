// The search's element helpers and its child-level steps, called directly: role
// lists, children of the kind sought, matching, and what each step leaves in
// the context. The queries reach all of them only through the search.

#include "test_reader_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace reader_test;
using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::DirectoryType;
using UpdatePatches::File;
using UpdatePatches::FileType;
using UpdatePatches::Folder;

// A top Directory with two roles, four files (two roles; named by Key only; no
// role list; a role child without a Type) and two sub-directories (one behind a
// WinX64 filter, one empty).
const char* const kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
  <FolderStruct>
    <Directory Name="top">
      <CacheDirectoryType Type="MEDIA_ROOT"/>
      <CacheDirectoryType Type="DVD_ROOT"/>
      <File Name="Info.XML">
        <CacheFileType Type="BINARY_INFO_FILE"/>
        <CacheFileType Type="VERSION_FILE"/>
      </File>
      <File Key="VERSION"><CacheFileType Type="VERSION_FILE"/></File>
      <File Name="untyped.txt"/>
      <File Name="typeless"><CacheFileType/></File>
      <Directory Name="win" Variable="OSNAME" checkValue="WinX64">
        <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
        <File Name="win.txt"><CacheFileType Type="VERSION_FILE"/></File>
      </Directory>
      <Directory Name="empty"/>
    </Directory>
  </FolderStruct>
  <CacheTypes Type="DVDINFO_FILE"/>
</UpdatePatches_CacheHierarchy>)";

// A reader over kDocument and the elements the tests name.
class ReaderHelpers : public ::testing::Test {
 protected:
  RecordingLog log;
  ReaderOver over{kDocument, log.get()};
  const XmlCacheReader& reader = over.impl();
  const CacheHierarchy& hierarchy = *over.hierarchy;
  const Folder& top = over.top();
  const RkList<const File> files = top.getlistobject(Folder::kFile);
  const File& info = files[0];
  const File& byKey = files[1];  // named only through its Key
  const File& untyped = files[2];
  const File& typeless = files[3];
  const RkList<const Folder> dirs = top.getlistobject(Folder::kDirectory);
  const Folder& win = dirs[0];
  const Folder& empty = dirs[1];
  // Real elements that a result pointer keeps pointing at when it is not written.
  const Folder folderSentinel;
  const File fileSentinel;
};

TEST_F(ReaderHelpers, RoleListsAndMatching) {
  EXPECT_TRUE(AreTypesSet(top));
  EXPECT_FALSE(AreTypesSet(empty));
  EXPECT_TRUE(AreTypesSet(info));
  EXPECT_FALSE(AreTypesSet(untyped));
  EXPECT_TRUE(AreTypesSet(hierarchy));
  EXPECT_EQ(GetTypes(top).size(), 2u);
  EXPECT_EQ(GetTypes(top)[1].getenum(UpdatePatches::CacheDirectoryType::kType),
            UpdatePatches::DVD_ROOT);
  EXPECT_EQ(GetTypes(info).size(), 2u);
  EXPECT_TRUE(GetTypes(untyped).empty());
  ASSERT_EQ(GetTypes(hierarchy).size(), 1u);
  EXPECT_EQ(GetTypes(hierarchy).front().getenum(UpdatePatches::CacheFileType::kType),
            UpdatePatches::DVDINFO_FILE);

  const struct {
    const char* what;
    const Folder& folder;
    DirectoryType role;
    bool match;
  } folderRows[] = {
      {"first role", top, UpdatePatches::MEDIA_ROOT, true},
      {"second role", top, UpdatePatches::DVD_ROOT, true},
      {"role it lacks", top, UpdatePatches::OS_BINARIES_ROOT, false},
      {"filtered directory", win, UpdatePatches::OS_BINARIES_ROOT, true},  // no filter here
      {"no role list", empty, UpdatePatches::MEDIA_ROOT, false},
  };
  for (const auto& row : folderRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(IsItemMatch(row.folder, row.role), row.match);
  }

  const struct {
    const char* what;
    const File& file;
    FileType role;
    bool match;
  } fileRoleRows[] = {
      {"first role", info, UpdatePatches::BINARY_INFO_FILE, true},
      {"second role", info, UpdatePatches::VERSION_FILE, true},
      {"role it lacks", info, UpdatePatches::DVDINFO_FILE, false},
      {"no role list", untyped, UpdatePatches::VERSION_FILE, false},
      // An entry without a Type reads as 0 but is no role, not even role 0.
      {"entry without Type", typeless, static_cast<FileType>(0), false},
  };
  for (const auto& row : fileRoleRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(IsItemMatch(row.file, row.role), row.match);
  }

  const struct {
    const File& file;
    std::string name;
    bool match;
  } fileNameRows[] = {
      {info, "Info.XML", true},     {info, "info.xml", true},   {info, "INFO.XML", true},
      {info, "Info.XM", false},     {info, "Info.XMLx", false}, {info, "", false},
      {byKey, "VERSION", false},  // named only through its Key
      {byKey, "", false},           {untyped, "untyped.txt", true},
  };
  for (const auto& row : fileNameRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsItemMatch(row.file, row.name), row.match);
  }
}

TEST_F(ReaderHelpers, ChildrenAndStartFolder) {
  // Directory children for a directory role, File children for both file searches.
  EXPECT_TRUE(IsFolderPopulated<DirectoryType>(&top));
  EXPECT_TRUE(IsFolderPopulated<FileType>(&top));
  EXPECT_TRUE(IsFolderPopulated<std::string>(&top));
  EXPECT_FALSE(IsFolderPopulated<DirectoryType>(&win));  // files only
  EXPECT_TRUE(IsFolderPopulated<FileType>(&win));
  EXPECT_FALSE(IsFolderPopulated<FileType>(&empty));
  EXPECT_FALSE(IsFolderPopulated<std::string>(&empty));
  EXPECT_EQ(GetFolderContents<DirectoryType>(&top).size(), 2u);
  EXPECT_EQ(&GetFolderContents<DirectoryType>(&top).front(), &win);
  EXPECT_EQ(GetFolderContents<FileType>(&top).size(), 4u);
  EXPECT_EQ(&GetFolderContents<std::string>(&top).front(), &files[0]);
  EXPECT_TRUE(GetFolderContents<FileType>(&empty).empty());

  // Only a directory-role search can start on its item; the result is written
  // only then.
  const Folder* folder = &folderSentinel;
  EXPECT_FALSE(IsSearchFolderAMatch(UpdatePatches::OS_BINARIES_ROOT, &folder, &top));
  EXPECT_EQ(folder, &folderSentinel);
  EXPECT_TRUE(IsSearchFolderAMatch(UpdatePatches::DVD_ROOT, &folder, &top));
  EXPECT_EQ(folder, &top);
  const File* file = &fileSentinel;
  EXPECT_FALSE(IsSearchFolderAMatch(UpdatePatches::VERSION_FILE, &file, &top));
  EXPECT_FALSE(IsSearchFolderAMatch(std::string("Info.XML"), &file, &top));
  EXPECT_EQ(file, &fileSentinel);
}

// SearchChildItemsForType: the first child of the kind sought that matches and
// passes its filter; a found Directory is pushed, a found File is not.
TEST_F(ReaderHelpers, SearchAmongChildren) {
  for (const char* os : {"WinX64", "winx64", "linux-x8664"}) {
    SCOPED_TRACE(os);
    const bool passes = std::string(os) != "linux-x8664";
    sPathCalculation context(os, WorkedVersion());
    context.dirs.push(&top);
    const Folder* folder = &folderSentinel;
    EXPECT_EQ(reader.SearchChildItemsForType(UpdatePatches::OS_BINARIES_ROOT, &folder, context,
                                             &top),
              passes ? 0 : -1);
    EXPECT_EQ(folder, passes ? &win : &folderSentinel);
    EXPECT_EQ(context.dirs.size(), passes ? 2u : 1u);
    EXPECT_EQ(context.dirs.top(), passes ? &win : &top);
  }

  sPathCalculation context("linux-x8664", WorkedVersion());
  context.dirs.push(&top);
  const File* file = &fileSentinel;
  EXPECT_EQ(reader.SearchChildItemsForType(UpdatePatches::VERSION_FILE, &file, context, &top), 0);
  EXPECT_EQ(file, &files[0]);  // the first of the two files with the role
  EXPECT_EQ(reader.SearchChildItemsForType(std::string("UNTYPED.TXT"), &file, context, &top), 0);
  EXPECT_EQ(file, &files[2]);
  EXPECT_EQ(context.dirs.size(), 1u);

  file = &fileSentinel;
  const Folder* folder = &folderSentinel;
  EXPECT_EQ(reader.SearchChildItemsForType(UpdatePatches::VERSION_FILE, &file, context, &empty), -1);
  EXPECT_EQ(reader.SearchChildItemsForType(UpdatePatches::DVD_ROOT, &folder, context, &top), -1);
  EXPECT_EQ(file, &fileSentinel);
  EXPECT_EQ(folder, &folderSentinel);

  reader.AddDirectoryToDirs(&files[0], context);
  EXPECT_EQ(context.dirs.size(), 1u);
  reader.AddDirectoryToDirs(&empty, context);
  EXPECT_EQ(context.dirs.size(), 2u);
  EXPECT_EQ(context.dirs.top(), &empty);
}

// The all-matches steps: the files of one folder, then the whole walk, which
// enters only directories whose filter passes.
TEST_F(ReaderHelpers, CollectingPaths) {
  sPathCalculation context("WinX64", WorkedVersion());
  context.dirs.push(&top);
  EXPECT_EQ(reader.SearchChildItemsAndSetPaths(UpdatePatches::VERSION_FILE, context, &top), 0);
  EXPECT_THAT(context.paths, ElementsAre("top/Info.XML", "top/11"));  // the Key's value names it
  EXPECT_EQ(reader.SearchChildItemsAndSetPaths(UpdatePatches::VERSION_FILE, context, &dirs[1]),
            0);
  EXPECT_EQ(context.paths.size(), 2u);  // an empty folder adds nothing
  EXPECT_EQ(context.dirs.size(), 1u);

  const struct {
    const char* os;
    FileType role;
    std::vector<std::string> paths;
  } walks[] = {
      {"WinX64", UpdatePatches::VERSION_FILE, {"top/Info.XML", "top/11", "top/win/win.txt"}},
      {"linux-x8664", UpdatePatches::VERSION_FILE, {"top/Info.XML", "top/11"}},
      {"WinX64", UpdatePatches::BINARY_INFO_FILE, {"top/Info.XML"}},
      {"WinX64", UpdatePatches::DVDINFO_FILE, {}},
  };
  for (const auto& walk : walks) {
    SCOPED_TRACE(std::string(walk.os) + " role " + std::to_string(walk.role));
    sPathCalculation fresh(walk.os, WorkedVersion());
    EXPECT_EQ(reader.GetPathsToItems(walk.role, fresh), walk.paths);
    EXPECT_EQ(fresh.paths, walk.paths);
    EXPECT_TRUE(fresh.dirs.empty());
    sPathCalculation again(walk.os, WorkedVersion());
    EXPECT_EQ(reader.SetItemPathsRecursive(walk.role, again, nullptr), 0);
    EXPECT_EQ(again.paths, walk.paths);
  }
}

// The stack keeps its entries bottom first, also once it outgrows its inline
// room, and a copy is independent of the original.
TEST(ReaderDirStack, BottomFirstAndCopies) {
  std::vector<Folder> folders(40);
  DirStack stack;
  for (const Folder& folder : folders) stack.push(&folder);
  ASSERT_EQ(stack.size(), folders.size());
  EXPECT_EQ(stack.top(), &folders.back());
  const std::vector<const Folder*> entries = GetReversedStack(stack);
  ASSERT_EQ(entries.size(), folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(entries[i], &folders[i]) << i;

  DirStack copy = stack;
  for (int i = 0; i < 30; ++i) copy.pop();
  EXPECT_EQ(copy.size(), 10u);
  EXPECT_EQ(copy.top(), &folders[9]);
  EXPECT_EQ(stack.size(), folders.size());
  DirStack moved = std::move(copy);
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_EQ(moved.top(), &folders[9]);
  copy = moved;  // a moved-from stack can be assigned again
  EXPECT_THAT(GetReversedStack(copy), ::testing::ElementsAreArray(entries.data(), 10));
  while (!copy.empty()) copy.pop();
  copy.pop();  // popping an empty stack leaves it empty
  EXPECT_TRUE(copy.empty());
  EXPECT_THAT(GetReversedStack(copy), IsEmpty());
}

}  // namespace
