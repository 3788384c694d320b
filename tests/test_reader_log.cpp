// Reader construction (folder-structure choice, default keys, write-back,
// encoding, failures through the factory), the exact trace of a query at level
// 20, silence below it, and the element dump.

#include "support/NoAccess.h"
#include "test_reader_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace reader_test;
using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;
using UpdatePatches::KeyValueList;
using UpdatePatches::KeyValuePair;

// ---------------------------------------------------------------------------
// Construction

TEST(ReaderConstruction, FailuresThroughTheFactoryAndDirectly) {
  // Each row names the case, the document to decode (null passes no hierarchy), whether a log is
  // passed, and the bare error text. The factory's log line and the direct constructor's exception
  // must both carry that text.
  const struct {
    const char* what;
    const char* document;  // null: no hierarchy
    bool withLog;
    const char* error;
  } table[] = {
      {"null hierarchy", nullptr, true, "NULL pointer to XML cache structure provided."},
      {"null log", "<UpdatePatches_CacheHierarchy><FolderStruct/></UpdatePatches_CacheHierarchy>",
       false, "NULL pointer to debug log provided."},
      {"no folder structure", "<UpdatePatches_CacheHierarchy/>", true,
       "No FolderStruct of the XML cache structure applies to the service pack."},
      {"no admissible folder structure",
       "<UpdatePatches_CacheHierarchy><FolderStruct><ValidFrom Major=\"17\"/></FolderStruct>"
       "</UpdatePatches_CacheHierarchy>",
       true, "No FolderStruct of the XML cache structure applies to the service pack."},
  };
  // Each row is checked twice: through the factory, which must turn the failure into a -1 status,
  // and through the constructor, which must throw.
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    // Level 20 makes the log record everything, so the only line it may hold is the factory's own
    // failure line.
    RecordingLog log(20);
    std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
    if (row.document) hierarchy = Decode(row.document);
    // The sentinel reader is built over a real layout so that `reader` starts out non-null. A
    // factory that left its out-parameter untouched on failure would then be caught by the check
    // below.
    RecordingLog sentinelLog;
    const ReaderOver sentinel(BuiltInText("local"), sentinelLog.get());
    IFolderStruct* reader = sentinel.reader;  // a real reader; must be overwritten
    // The key map and version are valid in every row, so the -1 can only come from the missing
    // hierarchy, the missing log or the folder-structure choice.
    EXPECT_EQ(CreateFolderStructReader(reader, row.withLog ? log.get() : nullptr, hierarchy.get(),
                                       {{"MEDIAROOT", "/m"}}, WorkedVersion(), "/"),
              -1);
    EXPECT_EQ(reader, nullptr);
    // Failures are logged at level -1 under the factory's name, with the bare error text appended
    // to a fixed prefix.
    if (row.withLog) {
      EXPECT_EQ(log.lines(),
                (std::vector<LogLine>{{"CreateFolderStructReader", -1,
                                       std::string("Failed to create folder struct reader. Error: ") +
                                           row.error}}));
    } else {
      // In the null-log row the recording log is never handed over, so it must stay empty.
      EXPECT_THAT(log.lines(), IsEmpty());
    }
    try {
      // The direct constructor gets an empty key map and version 16, so only the hierarchy and log
      // arguments decide whether it throws.
      XmlCacheReader direct(row.withLog ? log.get() : nullptr, hierarchy.get(), {},
                            _SPVersion(16), "/");
      // Reaching this line means the constructor accepted input that the factory rejected.
      ADD_FAILURE() << "constructed";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), row.error);
    }
  }
  DestroyFolderStructReader(nullptr);  // ignored
}

// The write-back of the keys into DefaultValues happens before the structure is encoded. An
// encoding failure therefore still leaves the key MEDIAROOT=/m in the caller's hierarchy, even
// though no reader is returned.
TEST(ReaderConstruction, EncodingFailureKeepsTheWriteBack) {
  RecordingLog log;
  auto hierarchy = Decode(Document(R"(<Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/></Directory>)"));
  // These are references into the decoded hierarchy, so the change to `type` below edits the
  // document the factory will read.
  auto& folderStruct = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct).front();
  auto& type = folderStruct.getlistobject(FolderStruct::kDirectory)
                   .front()
                   .getlistobject(Folder::kCacheDirectoryType)
                   .front();
  // This sets an enumerator value that the encoder cannot serialize. That makes encoding, the last
  // step of construction, fail while the folder-structure choice and the write-back succeed.
  type.setenum(UpdatePatches::CacheDirectoryType::kType, static_cast<UpdatePatches::DirectoryType>(99));
  IFolderStruct* reader = nullptr;
  EXPECT_EQ(CreateFolderStructReader(reader, log.get(), hierarchy.get(), {{"MEDIAROOT", "/m"}},
                                     WorkedVersion(), "/"),
            -1);
  EXPECT_EQ(reader, nullptr);
  // A single failure line is expected, carrying the encoder's message.
  EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"CreateFolderStructReader", -1,
                                                "Failed to create folder struct reader. Error: "
                                                "Failed to serialize FolderStruct XML object."}}));
  const auto* defaults = folderStruct.getObjectAccessor(FolderStruct::kDefaultValues);
  ASSERT_NE(defaults, nullptr);
  const auto entries = defaults->getlistobject(KeyValueList::kKeyValue);
  ASSERT_EQ(entries.size(), 1u);
  // The write-back entry exists and holds the caller's value as its result.
  EXPECT_STREQ(entries.front().getcstr(KeyValuePair::kresult), "/m");
}

// Builds a hierarchy of two folder structures, each with the given range elements and one
// top-level MEDIA_ROOT directory named "first" or "second". The MEDIA_ROOT location therefore
// tells which structure was chosen.
std::string TwoStructures(const std::string& firstRange, const std::string& secondRange) {
  return "<UpdatePatches_CacheHierarchy><FolderStruct>" + firstRange +
         "<Directory Name=\"first\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/></Directory>"
         "</FolderStruct><FolderStruct>" +
         secondRange +
         "<Directory Name=\"second\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/></Directory>"
         "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

TEST(ReaderConstruction, ChoosesTheFirstAdmissibleFolderStructure) {
  const struct {
    std::string document;
    int major, minor, transactionId;
    const char* chosen;  // name of the chosen top-level Directory, null: none
  } table[] = {
      {TwoStructures(R"(<ValidTo Major="11" Minor="20"/>)", ""), 11, 25, 0, "second"},
      {TwoStructures(R"(<ValidTo Major="11" Minor="20"/>)", ""), 11, 20, 0, "first"},
      {TwoStructures(R"(<ValidTo Major="11" Minor="20"/>)", ""), 10, 99, 0, "first"},
      {TwoStructures(R"(<ValidTo Major="11" Minor="20"/>)", ""), 12, 0, 0, "second"},
      // The bound's transaction id plays no part.
      {TwoStructures(R"(<ValidFrom Major="11" Minor="20" TransactionId="999"/>)", ""), 11, 20, 5,
       "first"},
      {TwoStructures(R"(<ValidFrom Major="11" Minor="21"/>)", ""), 11, 20, 5000, "second"},
      {TwoStructures(R"(<ValidFrom Major="11"/><ValidTo Major="11" Minor="5"/>)",
                     R"(<ValidFrom Major="12"/>)"),
       11, 3, 0, "first"},
      {TwoStructures(R"(<ValidFrom Major="11"/><ValidTo Major="11" Minor="5"/>)",
                     R"(<ValidFrom Major="12"/>)"),
       11, 6, 0, nullptr},
      {TwoStructures(R"(<ValidFrom Major="11"/><ValidTo Major="11" Minor="5"/>)",
                     R"(<ValidFrom Major="12"/>)"),
       12, 1, 0, "second"},
      // The first admissible one wins; later ones are not looked at.
      {TwoStructures("", ""), 1, 0, 0, "first"},
      // A version that is not set compares as 0.0.
      {TwoStructures(R"(<ValidFrom Major="1"/>)", ""), 0, 0, 0, "second"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.document + " for " + std::to_string(row.major) + "." +
                 std::to_string(row.minor));
    RecordingLog log;
    auto hierarchy = Decode(row.document);
    ::FullVersion version(_SPVersion(row.major, row.minor, row.transactionId, 0));
    IFolderStruct* reader = nullptr;
    const int found = OxInstallCommonUtils::FindFolderStruct(*hierarchy, _SPVersion(version));
    // FindFolderStruct returns the index of the chosen structure, or -1 when none applies.
    EXPECT_EQ(found, row.chosen == nullptr ? -1 : std::string(row.chosen) == "first" ? 0 : 1);
    const int status =
        CreateFolderStructReader(reader, log.get(), hierarchy.get(), {}, version, "/");
    if (row.chosen == nullptr) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(reader, nullptr);
      // The hierarchy is not inspected in the no-match case.
      continue;
    }
    ASSERT_EQ(status, 0);
    // With an empty OS and an absolute path, the MEDIA_ROOT location is just the top-level
    // directory's name, which identifies the chosen structure.
    EXPECT_EQ(reader->GetFolderLocation(UpdatePatches::MEDIA_ROOT, "", version, false), row.chosen);
    const auto structures = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct);
    // The reader keeps a pointer into the caller's hierarchy: the address compared here is that of
    // the element in the caller's list.
    const auto* chosen = dynamic_cast<XmlCacheReader*>(reader)->GetFolderStruct();
    EXPECT_EQ(chosen, &structures[std::string(row.chosen) == "first" ? 0 : 1]);
    // Only the chosen structure receives the write-back.
    for (const auto& structure : structures) {
      // Even with an empty key map, the chosen structure gains a DefaultValues element, while the
      // other one stays without it.
      EXPECT_EQ(structure.isSet(FolderStruct::kDefaultValues), &structure == chosen);
    }
    DestroyFolderStructReader(reader);
  }
}

// Expected content of one KeyValuePair. A null member means the attribute must be unset, and
// `override` is written as the decimal text of the integer.
struct Entry {
  const char* name;  // null: absent
  const char* value;
  const char* result;
  const char* override;
};
// Used with EXPECT_TRUE rather than EXPECT_EQ, so a mismatch reports only the index taken from
// SCOPED_TRACE.
bool operator==(const Entry& a, const KeyValuePair& b) {
  // Two strings match when both are null, or both are set and equal, so a set but empty attribute
  // differs from an unset one.
  auto same = [](const char* x, const char* y) {
    return (x == nullptr) == (y == nullptr) && (x == nullptr || std::string(x) == y);
  };
  // An unset Override becomes the empty string, which no to_string result can equal, so a null
  // `override` matches only an unset attribute.
  const std::string override =
      b.isSet(KeyValuePair::kOverride) ? std::to_string(b.getint64(KeyValuePair::kOverride)) : "";
  return same(a.name, b.getcstr(KeyValuePair::kName)) &&
         same(a.value, b.getcstr(KeyValuePair::kValue)) &&
         same(a.result, b.getcstr(KeyValuePair::kresult)) &&
         (a.override ? std::string(a.override) : "") == override;
}

// Traced outcomes: BUILD and CUNUMBER take their Override="1" defaults over the caller's 70 and 9.
// REVISIONID keeps the caller's 6, because Override="0" does not force. VERSION takes the first of
// its two entries. SPMAJOR ends at 5, the value of its Override="1" entry. The nameless entry adds
// no key.
TEST(ReaderConstruction, DefaultValuesMergeAndWriteBack) {
  const std::string defaults = R"(<DefaultValues>
      <KeyValue Name="VERSION" Value="11"/>
      <KeyValue Name="BUILD" Value="80" Override="1"/>
      <KeyValue Value="nameless" Override="1"/>
      <KeyValue Name="VERSION" Value="13"/>
      <KeyValue Name="CUNUMBER" Value="3" Override="1" result="old"/>
      <KeyValue Name="SPMAJOR" Value="4" Override="2"/>
      <KeyValue Name="SPMAJOR" Value="5" Override="1"/>
      <KeyValue Name="REVISIONID" Value="1" Override="0"/>
    </DefaultValues>)";
  RecordingLog log;
  // The caller passes five keys, four of which also appear among the defaults.
  ReaderOver over(Document(R"(<Directory Key="MEDIAROOT"/>)" + defaults), log.get(),
                  {{"MEDIAROOT", "/m"}, {"BUILD", "70"}, {"CUNUMBER", "9"}, {"REVISIONID", "6"},
                   {"SPMAJOR", "2"}});
  EXPECT_EQ(over.reader->GetKeys(), (KeyMap{{"BUILD", "80"},
                                            {"CUNUMBER", "3"},
                                            {"MEDIAROOT", "/m"},
                                            {"REVISIONID", "6"},
                                            {"SPMAJOR", "5"},
                                            {"VERSION", "11"}}));
  const auto entries = over.folderStruct()
                           .getObjectAccessor(FolderStruct::kDefaultValues)
                           ->getlistobject(KeyValueList::kKeyValue);
  // Expected entries in document order. Override="1" entries get no result, so CUNUMBER keeps its
  // stale "old". The first VERSION entry and the Override="0" and Override="2" entries receive the
  // final key value as their result. The duplicate VERSION entry is left as it was. MEDIAROOT,
  // absent from the defaults, is appended last.
  const Entry expected[] = {
      {"VERSION", "11", "11", nullptr},  {"BUILD", "80", nullptr, "1"},
      {nullptr, "nameless", nullptr, "1"}, {"VERSION", "13", nullptr, nullptr},
      {"CUNUMBER", "3", "old", "1"},     {"SPMAJOR", "4", "5", "2"},
      {"SPMAJOR", "5", nullptr, "1"},    {"REVISIONID", "1", "6", "0"},
      {"MEDIAROOT", "/m", "/m", nullptr},
  };
  // The write-back adds exactly one entry, for MEDIAROOT, to the eight from the document.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(expected[i] == entries[i]);
  }
  // The encoded structure is the structure after the write-back.
  XMLDecoder decoder;
  // A non-zero return from initialize means the decoder is unusable, so the test stops here.
  ASSERT_EQ(decoder.initialize(), 0);
  std::unique_ptr<RkMessageBase> decoded(
      decoder.unSerialize(over.impl().GetFolderStructXml(), nullptr));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(*decoded == over.folderStruct());
}

TEST(ReaderConstruction, WriteBackCreatesDefaultValues) {
  {
    RecordingLog log;
    // Even with no defaults in the document and no keys, the write-back creates a DefaultValues
    // element whose KeyValue list is marked set but holds nothing.
    ReaderOver over(Document("<Directory Name=\"d\"/>"), log.get(), {});
    const auto* defaults = over.folderStruct().getObjectAccessor(FolderStruct::kDefaultValues);
    ASSERT_NE(defaults, nullptr);
    const auto entries = defaults->getlistobject(KeyValueList::kKeyValue);
    EXPECT_TRUE(entries.isSet());
    EXPECT_TRUE(entries.empty());
  }
  // Every built-in layout ends up with exactly one entry after the write-back, so none of them
  // carries default entries of its own.
  for (const BuiltIn& layout : BuiltIns()) {
    SCOPED_TRACE(layout.name);
    RecordingLog log;
    ReaderOver over(layout.text, log.get(), {{"MEDIAROOT", "/srv/cache"}});
    const auto entries = over.folderStruct()
                             .getObjectAccessor(FolderStruct::kDefaultValues)
                             ->getlistobject(KeyValueList::kKeyValue);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE((Entry{"MEDIAROOT", "/srv/cache", "/srv/cache", nullptr}) == entries.front());
  }
}

// The write-back stays in the caller's document: a second reader over the same
// hierarchy finds the first reader's keys among the defaults (a key it is given
// itself still wins). Building the two at once would be the caller's race.
TEST(ReaderConstruction, ASecondReaderSeesTheKeysTheFirstWroteBack) {
  // Both readers are built from the same decoded hierarchy, so the second one reads the
  // DefaultValues the first one wrote.
  RecordingLog log;
  auto hierarchy = Decode(BuiltInText("local-sbs"));
  IFolderStruct* first = nullptr;
  ASSERT_EQ(CreateFolderStructReader(first, log.get(), hierarchy.get(),
                                     {{"MEDIAROOT", "/a"}, {"VERSION", "11"}}, WorkedVersion(), "/"),
            0);
  DestroyFolderStructReader(first);
  IFolderStruct* second = nullptr;
  ASSERT_EQ(CreateFolderStructReader(second, log.get(), hierarchy.get(), {{"MEDIAROOT", "/b"}},
                                     WorkedVersion(), "/"),
            0);
  // VERSION=11 reaches the second reader only through the first reader's write-back, while its own
  // MEDIAROOT=/b overrides the /a default.
  EXPECT_EQ(second->GetKeys(), (KeyMap{{"MEDIAROOT", "/b"}, {"VERSION", "11"}}));
  // The resolved path uses both keys: the caller's /b and the VERSION value inherited from the
  // first reader.
  EXPECT_EQ(second->GetFileLocation(UpdatePatches::HOTFIXES_CONFIG_FILE, "", ZeroVersion(), false),
            "/b/OxMedia/11.0.0/*/HotfixConfiguration.xml");
  DestroyFolderStructReader(second);
  const auto entries = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
                           .front()
                           .getObjectAccessor(FolderStruct::kDefaultValues)
                           ->getlistobject(KeyValueList::kKeyValue);
  // No duplicate is appended for MEDIAROOT. The existing entry keeps the first reader's value /a,
  // and its result is overwritten with /b.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE((Entry{"MEDIAROOT", "/a", "/b", nullptr}) == entries[0]);
  EXPECT_TRUE((Entry{"VERSION", "11", "11", nullptr}) == entries[1]);
}

TEST(ReaderConstruction, LogsTheEncodingAtLevel20Only) {
  // The levels 19 and 20 bracket the threshold; 0 and 99 cover the extremes.
  for (int level : {0, 19, 20, 99}) {
    SCOPED_TRACE(level);
    RecordingLog log(level);
    ReaderOver over(BuiltInText("dc"), log.get());
    // At level 20 and above, the reader records exactly one line after encoding its structure.
    // Below 20 it records none.
    if (level >= 20) {
      EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"XmlCacheReader", 20,
                                                    "Serialized folder struct XML into object"}}));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

// ---------------------------------------------------------------------------
// Query traces

const char* const kSmallLayout = R"(
    <Directory Key="MEDIAROOT">
      <CacheDirectoryType Type="MEDIA_ROOT"/>
      <Directory Key="VERSION" formatString="V%s">
        <Directory Name="Win" Variable="OSNAME" checkValue="WinX64">
          <File Name="version.txt"><CacheFileType Type="VERSION_FILE"/></File>
        </Directory>
        <Directory Name="Unix" Variable="OSNAME" checkValue="linux-x8664">
          <CacheDirectoryType Type="DVD_ROOT"/>
          <File Name="version"><CacheFileType Type="VERSION_FILE"/></File>
        </Directory>
      </Directory>
    </Directory>)";

// Closing line of every Debug block.
const std::string kBar = "==========================================================\n";
// Opening line of a Debug block for a Folder element. File elements use a different header,
// defined in the element-dump test.
const std::string kFolderHeader = "Element debug =============== Folder type ================\n";

// Lines logged when a relative query resolves its root. This is a folder-location lookup with an
// empty OS, ending in the MEDIAROOT value /m.
std::vector<LogLine> RootResolution(const std::string& os) {
  return {
      {"GetFolderLocation", 20, "Getting folder location for OS [" + os + "]"},
      {"GetPathToItem", 20, "Getting path to item"},
      {"GetItemByType", 20, "Getting item"},
      {"CalculatePathToItemFromDirs<UpdatePatches::Folder>", 20, "Calculating path from dirs"},
      {"ConcatenateDirs", 20, "Concatenating directories into a path"},
      {"GetElementString", 20, "Getting string for element"},
      {"GetKeyValue", 20, "Getting values for key [MEDIAROOT] and format string [(null)]"},
      {"ConcatenateDirs", 20, "Path is [/m]"},
  };
}

TEST(ReaderTrace, FileByRoleRelative) {
  RecordingLog log(20);
  // Only MEDIAROOT is passed as a key, and the VERSION directory is formatted through V%s.
  ReaderOver over(Document(kSmallLayout), log.get(), {{"MEDIAROOT", "/m"}});
  // Construction logs its own encoding line at level 20, so the log is cleared to keep only the
  // query's trace.
  log.clear();
  // The full path is /m/V11/Unix/version. Because the query asks for a relative path, the root /m
  // from the trailing root resolution is removed, leaving V11/Unix/version.
  EXPECT_EQ(over.reader->GetFileLocation(UpdatePatches::VERSION_FILE, "linux-x8664",
                                         WorkedVersion(), true),
            "V11/Unix/version");
  // The search dumps each directory it visits, so both OS directories appear. Win is dumped first,
  // and only Unix matches linux-x8664. The DVD_ROOT type of Unix is printed as its number.
  std::vector<LogLine> expected = {
      {"GetFileLocation", 20, "Getting file location for OS [linux-x8664]"},
      {"GetPathToItem", 20, "Getting path to item"},
      {"GetItemByType", 20, "Getting item"},
      {"SearchChildItemsForType", 20, "Searching child items for type"},
      {"Debug", 20, kFolderHeader + "Key: VERSION\nFormat: V%s\n" + kBar},
      {"GetItemByType", 20, "Getting item"},
      {"SearchChildItemsForType", 20, "Searching child items for type"},
      {"Debug", 20, kFolderHeader + "Name: Win\nVar: OSNAME\nCheckVal: WinX64\n" + kBar},
      {"Debug", 20,
       kFolderHeader + "Name: Unix\nVar: OSNAME\nCheckVal: linux-x8664\nCacheDirectoryType: 2\n" +
           kBar},
      {"GetItemByType", 20, "Getting item"},
      {"SearchChildItemsForType", 20, "Searching child items for type"},
      {"CalculatePathToItemFromDirs<UpdatePatches::File>", 20, "Calculating path from dirs"},
      {"GetElementString", 20, "Getting string for element"},
      {"ConcatenateDirs", 20, "Concatenating directories into a path"},
      {"GetElementString", 20, "Getting string for element"},
      {"GetKeyValue", 20, "Getting values for key [MEDIAROOT] and format string [(null)]"},
      {"GetElementString", 20, "Getting string for element"},
      {"GetKeyValue", 20, "Getting values for key [VERSION] and format string [V%s]"},
      {"GetElementString", 20, "Getting string for element"},
      {"ConcatenateDirs", 20, "Path is [/m/V11/Unix]"},
  };
  // A relative query resolves the root after the file path, so its trace ends with the root
  // resolution.
  for (const LogLine& line : RootResolution("")) expected.push_back(line);
  EXPECT_EQ(log.lines(), expected);
}

TEST(ReaderTrace, FileByNameAndAllFiles) {
  RecordingLog log(20);
  ReaderOver over(Document(kSmallLayout), log.get(), {{"MEDIAROOT", "/m"}});
  log.clear();
  // Both the file name and the OS are matched without regard to case, yet the path is built from
  // the layout's own spelling.
  EXPECT_EQ(over.reader->GetFileLocation(std::string("VERSION.TXT"), "winx64", ZeroVersion(),
                                         false),
            "/m/VERSION/Win/version.txt");
  // With ZeroVersion, no value is asked for the VERSION key, and the key name itself stands in the
  // path. The query is absolute, so no root resolution follows.
  EXPECT_EQ(log.lines(),
            (std::vector<LogLine>{
                {"GetFileLocation", 20, "Getting file location for file [VERSION.TXT] OS [winx64]"},
                {"GetPathToItem", 20, "Getting path to item"},
                {"GetItemByType", 20, "Getting item"},
                {"SearchChildItemsForType", 20, "Searching child items for type"},
                {"Debug", 20, kFolderHeader + "Key: VERSION\nFormat: V%s\n" + kBar},
                {"GetItemByType", 20, "Getting item"},
                {"SearchChildItemsForType", 20, "Searching child items for type"},
                {"Debug", 20, kFolderHeader + "Name: Win\nVar: OSNAME\nCheckVal: WinX64\n" + kBar},
                {"GetItemByType", 20, "Getting item"},
                {"SearchChildItemsForType", 20, "Searching child items for type"},
                {"CalculatePathToItemFromDirs<UpdatePatches::File>", 20, "Calculating path from dirs"},
                {"GetElementString", 20, "Getting string for element"},
                {"ConcatenateDirs", 20, "Concatenating directories into a path"},
                {"GetElementString", 20, "Getting string for element"},
                {"GetKeyValue", 20, "Getting values for key [MEDIAROOT] and format string [(null)]"},
                {"GetElementString", 20, "Getting string for element"},
                {"GetElementString", 20, "Getting string for element"},
                {"ConcatenateDirs", 20, "Path is [/m/VERSION/Win]"},
            }));

  // All files, relative, nothing found: the prefix is still resolved.
  log.clear();
  // No DVDINFO_FILE exists in this layout. The recursive walk still runs, and because the query is
  // relative it then resolves the folder the paths would be measured from, here /m/VERSION/Unix.
  EXPECT_THAT(over.reader->GetFileLocations(UpdatePatches::DVDINFO_FILE, "linux-x8664",
                                            WorkedVersion(), true),
              IsEmpty());
  EXPECT_EQ(log.lines(),
            (std::vector<LogLine>{
                {"GetFileLocations", 20, "Getting file locations for OS [linux-x8664]"},
                {"SetItemPathsRecursive", 20, "Setting item paths recursively"},
                {"SearchChildItemsAndSetPaths", 20, "Searching child items and setting path"},
                {"SetItemPathsRecursive", 20, "Setting item paths recursively"},
                {"SearchChildItemsAndSetPaths", 20, "Searching child items and setting path"},
                {"SetItemPathsRecursive", 20, "Setting item paths recursively"},
                {"SearchChildItemsAndSetPaths", 20, "Searching child items and setting path"},
                {"GetFolderLocation", 20, "Getting folder location for OS [linux-x8664]"},
                {"GetPathToItem", 20, "Getting path to item"},
                {"GetItemByType", 20, "Getting item"},
                {"SearchChildItemsForType", 20, "Searching child items for type"},
                {"Debug", 20, kFolderHeader + "Key: VERSION\nFormat: V%s\n" + kBar},
                {"GetItemByType", 20, "Getting item"},
                {"SearchChildItemsForType", 20, "Searching child items for type"},
                {"CalculatePathToItemFromDirs<UpdatePatches::Folder>", 20,
                 "Calculating path from dirs"},
                {"ConcatenateDirs", 20, "Concatenating directories into a path"},
                {"GetElementString", 20, "Getting string for element"},
                {"GetKeyValue", 20, "Getting values for key [MEDIAROOT] and format string [(null)]"},
                {"GetElementString", 20, "Getting string for element"},  // VERSION: no key, no value asked
                {"GetElementString", 20, "Getting string for element"},
                {"ConcatenateDirs", 20, "Path is [/m/VERSION/Unix]"},
            }));
}

// Below level 20 a query writes nothing but its failures.
TEST(ReaderTrace, SilentBelowLevel20) {
  // Every built-in layout is queried for all three OS values, every directory role, every file
  // role (single and all), and one lookup by name. At level 19 none of these may log, which also
  // shows that the built-ins produce no failure lines.
  for (const BuiltIn& layout : BuiltIns()) {
    SCOPED_TRACE(layout.name);
    RecordingLog log(19);
    ReaderOver over(layout.text, log.get());
    for (const char* os : {"linux-x8664", "WinX64", ""}) {
      // The loops step through the enumerator ranges from MEDIA_ROOT to LOOSEUPDATES_ROOT and from
      // VERSION_FILE to FEATURE_RELEASES_INFO_FILE as integers, so they rely on those enumerators
      // being contiguous.
      for (int role = UpdatePatches::MEDIA_ROOT; role <= UpdatePatches::LOOSEUPDATES_ROOT; ++role) {
        over.reader->GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(role), os,
                                       WorkedVersion(), true);
      }
      for (int role = UpdatePatches::VERSION_FILE; role <= UpdatePatches::FEATURE_RELEASES_INFO_FILE;
           ++role) {
        const auto type = static_cast<UpdatePatches::FileType>(role);
        over.reader->GetFileLocation(type, os, WorkedVersion(), true);
        over.reader->GetFileLocations(type, os, WorkedVersion(), true);
      }
      over.reader->GetFileLocation(std::string("pkg.xml"), os, WorkedVersion(), true);
    }
    EXPECT_THAT(log.lines(), IsEmpty());
  }
  RecordingLog log(19);
  // Neither element has a Name or a Key. Path building falls back to * for the directory and *.*
  // for the file.
  ReaderOver over(Document(R"(<Directory><File><CacheFileType Type="VERSION_FILE"/></File></Directory>)"),
                  log.get());
  EXPECT_EQ(over.reader->GetFileLocation(UpdatePatches::VERSION_FILE, "", WorkedVersion(), false),
            "*/*.*");
  // Failures are logged at level -1, so they appear even though the log's level is 19: one line
  // for each element that lacks an identifier.
  EXPECT_EQ(log.lines(), (std::vector<LogLine>{{"GetElementString", -1, "No element identifier"},
                                               {"GetElementString", -1, "No element identifier"}}));
}

// ---------------------------------------------------------------------------
// Element dump

TEST(ReaderDebugElement, Blocks) {
  // Fields are dumped in a fixed order: Name, Key, Var, CheckVal, Format, then the type. Only the
  // first type element is printed. The second directory shows DVD_ROOT and not the MEDIA_ROOT that
  // follows it. A set but empty checkValue still prints its label.
  auto hierarchy = Decode(Document(R"(
      <Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
        <File Name="f" Key="K" Variable="V" checkValue="a|b" formatString="%s.x">
          <CacheFileType Type="PACKAGES_SEED_FILE"/><CacheFileType Type="VERSION_FILE"/>
        </File>
        <File/>
      </Directory>
      <Directory Name="n" Key="k" Variable="OSNAME" checkValue="" formatString="F%s">
        <CacheDirectoryType Type="DVD_ROOT"/><CacheDirectoryType Type="MEDIA_ROOT"/>
      </Directory>)"));
  const auto top = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
                       .front()
                       .getlistobject(FolderStruct::kDirectory);
  // The second file has no attributes or types; its dump must be just the header and the bar.
  const auto files = top[0].getlistobject(Folder::kFile);
  const std::string fileHeader = "Element debug =============== File type ==================\n";
  RecordingLog log(20);
  // Four calls yield four blocks in call order.
  DebugElement(&top[0], log.get());
  DebugElement(&top[1], log.get());
  DebugElement(&files[0], log.get());
  DebugElement(&files[1], log.get());
  EXPECT_EQ(log.lines(),
            (std::vector<LogLine>{
                {"Debug", 20, kFolderHeader + "Key: MEDIAROOT\nCacheDirectoryType: 1\n" + kBar},
                {"Debug", 20,
                 kFolderHeader + "Name: n\nKey: k\nVar: OSNAME\nCheckVal: \nFormat: F%s\n"
                                 "CacheDirectoryType: 2\n" + kBar},
                {"Debug", 20,
                 fileHeader + "Name: f\nKey: K\nVar: V\nCheckVal: a|b\nFormat: %s.x\nCacheFileType: " +
                     std::to_string(UpdatePatches::PACKAGES_SEED_FILE) + "\n" + kBar},
                {"Debug", 20, fileHeader + kBar},
            }));
  // Below level 20 nothing is written and the element is not even read: these
  // elements cannot be read at all, so a read ends the child process with
  // SIGSEGV and fails the expectation.
  log.clear();
  // Lowering the level on the same log object makes DebugElement skip its output.
  log.setLevel(19);
  const test_support::NoAccess<Folder> unreadableFolder;
  const test_support::NoAccess<File> unreadableFile;
  // EXPECT_EXIT runs the body in a child process. The child exits with 0 only if both calls
  // returned without reading the elements and left the log empty.
  EXPECT_EXIT(
      {
        DebugElement(unreadableFolder.get(), log.get());
        DebugElement(unreadableFile.get(), log.get());
        std::exit(log.lines().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Back in the parent, a readable element at level 19 must also leave the log empty.
  DebugElement(&top[0], log.get());
  EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace
