// Location queries over the five built-in layouts and small custom documents:
// each query kind absolute and relative, OS filters, version keys from the query
// against the reader's key map, and the search order.

#include "test_reader_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace reader_test;
using OxInstallCommonUtils::sPathCalculation;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Selects which reader method Ask calls for a table row.
enum class Kind { Folder, FileByRole, FileByName, AllFiles };

struct Query {
  const char* layout;
  Kind kind;
  // Cast to DirectoryType for Folder rows and to FileType for the file kinds.
  int role;          // DirectoryType or FileType value
  const char* name;  // file name for Kind::FileByName
  const char* os;
  bool relative;
  // For single-path kinds, {""} means the method returned an empty string; for AllFiles, {} means
  // an empty list.
  std::vector<std::string> expected;  // one path, or every path for AllFiles; {""} for none
};

// PrintToString uses this to label each row in SCOPED_TRACE. The kinds array follows the order of
// the Kind enumerators and must change with it.
std::ostream& operator<<(std::ostream& out, const Query& q) {
  const char* kinds[] = {"folder", "file-role", "file-name", "all-files"};
  return out << q.layout << " " << kinds[static_cast<int>(q.kind)] << " " << q.role << " "
             << (q.name ? q.name : "") << " os=" << q.os << (q.relative ? " relative" : "");
}

// Single-path answers are wrapped in a one-element vector, so every kind can be compared with the
// expected vector by ElementsAreArray.
std::vector<std::string> Ask(const IFolderStruct& reader, const Query& q,
                             const ::FullVersion& version) {
  switch (q.kind) {
    case Kind::Folder:
      return {reader.GetFolderLocation(static_cast<UpdatePatches::DirectoryType>(q.role), q.os,
                                       version, q.relative)};
    case Kind::FileByRole:
      return {reader.GetFileLocation(static_cast<UpdatePatches::FileType>(q.role), q.os, version,
                                     q.relative)};
    case Kind::FileByName:
      // The std::string argument selects the by-name overload of GetFileLocation rather than the
      // by-role one.
      return {reader.GetFileLocation(std::string(q.name), q.os, version, q.relative)};
    case Kind::AllFiles:
      return reader.GetFileLocations(static_cast<UpdatePatches::FileType>(q.role), q.os, version,
                                     q.relative);
  }
  return {};
}

// Each row gets a fresh log and reader, so no state carries from one row to the next.
void RunTable(const std::vector<Query>& table, const KeyMap& keys, const ::FullVersion& version) {
  for (const Query& q : table) {
    SCOPED_TRACE(::testing::PrintToString(q));
    RecordingLog log;
    ReaderOver over(BuiltInText(q.layout), log.get(), keys);
    // ASSERT returns from RunTable itself, so a reader that fails to build skips every remaining
    // row, not just this one.
    ASSERT_NE(over.reader, nullptr);
    EXPECT_THAT(Ask(*over.reader, q, version), ElementsAreArray(q.expected));
  }
}

using namespace UpdatePatches;
const char* const kLinux = "linux-x8664";

// MEDIAROOT /var/cache, separator /, the worked-example version.
TEST(ReaderQueries, SideBySideLocalCacheWorkedExamples) {
  // The service-pack directory name is built from SPMAJOR, SPMINOR, TRANSACTIONID and REVISIONID,
  // as in SP16_1234_R5; the worked version has an empty minor part.
  const std::string sp = "/var/cache/OxMedia/11.0.0/SP16_1234_R5";
  // The key map gives only MEDIAROOT; every other key comes from the query's version. Relative
  // rows drop the "/var/cache/" prefix.
  RunTable(
      {
          {"local-sbs", Kind::FileByRole, VERSION_FILE, nullptr, kLinux, false, {sp + "/Unix/version"}},
          {"local-sbs", Kind::FileByRole, VERSION_FILE, nullptr, kLinux, true,
           {"OxMedia/11.0.0/SP16_1234_R5/Unix/version"}},
          {"local-sbs", Kind::Folder, OS_BINARIES_ROOT, nullptr, kLinux, false,
           {sp + "/Unix/linux-x8664"}},
          {"local-sbs", Kind::Folder, OS_BINARIES_ROOT, nullptr, "WinX64", false,
           {sp + "/Windows/BinaryPayload"}},
          // The BinaryPayload directory carries the role too but its filter rejects "Windows".
          {"local-sbs", Kind::Folder, OS_BINARIES_ROOT, nullptr, "Windows", false,
           {sp + "/Windows/BinaryPayload32"}},
          {"local-sbs", Kind::Folder, OS_BINARIES_ROOT, nullptr, "Windows", true,
           {"OxMedia/11.0.0/SP16_1234_R5/Windows/BinaryPayload32"}},
          {"local-sbs", Kind::Folder, MEDIA_ROOT, nullptr, kLinux, false, {"/var/cache"}},
          // The prefix /var/cache/ is longer than the path: it stays.
          {"local-sbs", Kind::Folder, MEDIA_ROOT, nullptr, kLinux, true, {"/var/cache"}},
          {"local-sbs", Kind::Folder, SERVICEPACK_ROOT, nullptr, kLinux, true,
           {"OxMedia/11.0.0/SP16_1234_R5"}},
          // Files of a directory come before its sub-directories.
          {"local-sbs", Kind::FileByRole, BINARY_INFO_FILE, nullptr, kLinux, false,
           {sp + "/Unix/pkg.xml"}},
          {"local-sbs", Kind::FileByRole, BINARY_INFO_FILE, nullptr, "WinX64", false,
           {sp + "/Windows/WinPackages.xml"}},
          {"local-sbs", Kind::FileByRole, FEATURE_RELEASES_INFO_FILE, nullptr, kLinux, false,
           {"/var/cache/FeatureReleasesInfo.xml"}},
          {"local-sbs", Kind::FileByRole, FEATURE_RELEASES_INFO_FILE, nullptr, kLinux, true,
           {"FeatureReleasesInfo.xml"}},
          {"local-sbs", Kind::FileByRole, CUMULATIVEUPDATEPACK_CONFIG_FILE, nullptr, kLinux, false,
           {sp + "/Unix/linux-x8664/LooseUpdates/CU7/Config/OxUpdatePack_Cumulative.ini"}},
          {"local-sbs", Kind::Folder, CU_HOTFIXES_ROOT, nullptr, "WinX64", false,
           {sp + "/Windows/BinaryPayload/LooseUpdates/CU7/Updates"}},
          {"local-sbs", Kind::FileByRole, UPDATES_INFO_FILE, nullptr, "", false,
           {sp + "/UpdatesInfo.xml"}},
          // By name: letter case ignored, files before sub-directories.
          {"local-sbs", Kind::FileByName, 0, "binaryinfo.xml", kLinux, false,
           {sp + "/Unix/linux-x8664/BinaryInfo.xml"}},
          {"local-sbs", Kind::FileByName, 0, "BINARYINFO.XML", "WinX64", false,
           {sp + "/Windows/BinaryInfo.xml"}},
          {"local-sbs", Kind::FileByName, 0, "version", kLinux, true,
           {"OxMedia/11.0.0/SP16_1234_R5/Unix/version"}},
          {"local-sbs", Kind::FileByName, 0, "no-such-file", kLinux, true, {""}},
          {"local-sbs", Kind::FileByName, 0, "binaryinfo", kLinux, false, {""}},
          {"local-sbs", Kind::AllFiles, BINARY_INFO_FILE, nullptr, kLinux, false,
           {sp + "/Unix/pkg.xml", sp + "/Unix/linux-x8664/BinaryInfo.xml"}},
          {"local-sbs", Kind::AllFiles, BINARY_INFO_FILE, nullptr, "WinX64", false,
           {sp + "/Windows/WinPackages.xml", sp + "/Windows/BinaryInfo.xml"}},
          // The Updates directory visited before the CU directory leaves no trace.
          {"local-sbs", Kind::AllFiles, CUMULATIVEUPDATEPACK_CONFIG_FILE, nullptr, kLinux, false,
           {sp + "/Unix/linux-x8664/LooseUpdates/CU7/Config/OxUpdatePack_Cumulative.ini"}},
          {"local-sbs", Kind::AllFiles, DVDINFO_FILE, nullptr, kLinux, true, {}},
      },
      {{"MEDIAROOT", "/var/cache"}}, WorkedVersion());
}

TEST(ReaderQueries, OtherBuiltInLayouts) {
  // The dc layouts add a BUILD80 level under the version directory, and keep updates in a separate
  // OxUpdates tree.
  const std::string local = "/var/cache/OxMedia/11.0.0";
  const std::string media = "/var/cache/OxMedia/11.0.0/BUILD80";
  const std::string updates = "/var/cache/OxUpdates/11.0.0/BUILD80";
  // Rows that expect "" are roles the layout gives no location for that OS, or gives no location
  // at all.
  RunTable(
      {
          {"local", Kind::FileByRole, VERSION_FILE, nullptr, kLinux, false, {local + "/Unix/version"}},
          {"local", Kind::FileByRole, VERSION_FILE, nullptr, "WinX64", true,
           {"OxMedia/11.0.0/Windows/version.txt"}},
          {"local", Kind::FileByRole, HOTFIXES_CONFIG_FILE, nullptr, kLinux, false,
           {local + "/HotfixConfiguration.xml"}},
          {"local", Kind::FileByRole, HOTFIXES_INSTALLER_FILE, nullptr, kLinux, false,
           {local + "/Unix/linux-x8664/LooseUpdates/PatchInstaller.exe"}},
          {"local", Kind::FileByRole, HOTFIXES_INSTALLER_FILE, nullptr, "Windows", false,
           {local + "/Windows/BinaryPayload32/LooseUpdates/PatchInstaller.exe"}},
          {"local", Kind::Folder, HOTFIXES_INSTALLER_ROOT, nullptr, kLinux, false, {""}},
          {"local", Kind::Folder, CUMULATIVEUPDATEPACK_ROOT, nullptr, "sol-sparc", false,
           {local + "/Unix/sol-sparc/LooseUpdates/CU7"}},
          {"dc", Kind::FileByRole, VERSION_FILE, nullptr, kLinux, false,
           {media + "/SP16DVD/Unix/version"}},
          {"dc", Kind::FileByRole, DVDINFO_FILE, nullptr, kLinux, false,
           {"/var/cache/OxMedia/DVDInfo.txt"}},
          {"dc", Kind::AllFiles, DVDINFO_FILE, nullptr, kLinux, false,
           {"/var/cache/OxMedia/DVDInfo.txt", "/var/cache/OxUpdates/SPInfo.txt"}},
          {"dc", Kind::FileByRole, HOTFIXES_CONFIG_FILE, nullptr, kLinux, false,
           {updates + "/SP16/HotfixConfiguration.xml"}},
          {"dc", Kind::FileByRole, LOOSEUPDATES_CONFIG_FILE, nullptr, kLinux, true,
           {"OxUpdates/11.0.0/BUILD80/HotfixConfiguration.xml"}},
          {"dc", Kind::FileByRole, LOOSEUPDATES_INSTALLER_FILE, nullptr, "aix52-32", false,
           {updates + "/aix52-32/PatchInstaller.exe"}},
          {"dc", Kind::Folder, BUILD_ROOT, nullptr, kLinux, true, {"OxMedia/11.0.0/BUILD80"}},
          {"dc", Kind::Folder, HOTFIXES_INSTALLER_ROOT, nullptr, "WinX64", false,
           {updates + "/SP16/WinX64"}},
          {"dc", Kind::Folder, SERVICEPACK_ROOT, nullptr, kLinux, false, {""}},
          {"dc-sbs", Kind::FileByRole, VERSION_FILE, nullptr, kLinux, false,
           {media + "/SP16_1234_R5/Unix/version"}},
          {"dc-sbs", Kind::FileByRole, DVDINFO_FILE, nullptr, kLinux, false, {""}},
          {"dc-sbs", Kind::AllFiles, PACKAGES_SEED_FILE, nullptr, kLinux, false,
           {media + "/SP16_1234_R5/Unix/version", media + "/SP16_1234_R5/Unix/pkg.xml",
            media + "/SP16_1234_R5/Unix/pkg.xml.description",
            media + "/SP16_1234_R5/Unix/linux-x8664/BinaryInfo.xml",
            media + "/SP16_1234_R5/Unix/linux-x8664/BinaryInfo.xml.description"}},
          {"dc-sbs", Kind::AllFiles, PACKAGES_SEED_FILE, nullptr, "WinX64", false,
           {media + "/SP16_1234_R5/Windows/version.txt",
            media + "/SP16_1234_R5/Windows/WinPackages.xml",
            media + "/SP16_1234_R5/Windows/BinaryInfo.xml",
            media + "/SP16_1234_R5/Windows/BinaryInfo.xml.description"}},
          {"dc-sbs", Kind::FileByRole, HOTFIXES_CONFIG_FILE, nullptr, kLinux, false,
           {updates + "/SP16/HotfixConfiguration.xml"}},
          {"dc-new", Kind::FileByRole, FEATURE_RELEASES_INFO_FILE, nullptr, kLinux, true,
           {"OxMedia/FeatureReleasesInfo.xml"}},
          {"dc-new", Kind::FileByRole, UPDATES_INFO_FILE, nullptr, kLinux, false,
           {updates + "/SP16_1234_R5/UpdatesInfo.xml"}},
          {"dc-new", Kind::FileByRole, CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE, nullptr, kLinux, false,
           {updates + "/SP16_1234_R5/linux-x8664/CumulativeUpdatePacks/CU7/Config/"
                      "CumulativeUpdatePackInstallMap.xml"}},
          {"dc-new", Kind::FileByRole, LOOSEUPDATES_CONFIG_FILE, nullptr, kLinux, false, {""}},
          {"dc-new", Kind::FileByName, 0, "PATCHINSTALLER.EXE", "WinX64", true,
           {"OxUpdates/11.0.0/BUILD80/SP16_1234_R5/WinX64/PatchInstaller.exe"}},
      },
      {{"MEDIAROOT", "/var/cache"}}, WorkedVersion());
}

// Every built-in layout: the media root is the top-level Directory itself, and
// the version file of each platform family lies in the DVD root.
TEST(ReaderQueries, EveryBuiltInLayoutAnswersTheCommonRoles) {
  // Without an explicit key map, ReaderOver still gives /var/cache as the media root; this differs
  // from an explicitly empty map, as MissingKeysShowInThePath shows.
  for (const BuiltIn& layout : BuiltIns()) {
    SCOPED_TRACE(layout.name);
    RecordingLog log;
    // Only the default key map reaches the reader here; every other key comes from the query.
    ReaderOver over(layout.text, log.get());
    const IFolderStruct& reader = *over.reader;
    EXPECT_EQ(reader.GetFolderLocation(MEDIA_ROOT, kLinux, WorkedVersion(), false), "/var/cache");
    for (const char* os : {kLinux, "WinX64", "Windows", "hp-ia64"}) {
      SCOPED_TRACE(os);
      const std::string dvd = reader.GetFolderLocation(DVD_ROOT, os, WorkedVersion(), false);
      // rfind with position 0 is a prefix test: OS names that start with "Win" belong to the
      // Windows family, and the others here to Unix.
      const std::string family = std::string(os).rfind("Win", 0) == 0 ? "Windows" : "Unix";
      const std::string file = family == "Windows" ? "version.txt" : "version";
      ASSERT_FALSE(dvd.empty());
      // For example "/var/cache/.../Unix" minus its last five characters leaves "/Unix", so the
      // DVD root must end in its family directory.
      EXPECT_EQ(dvd.substr(dvd.size() - family.size() - 1), "/" + family);
      EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, os, WorkedVersion(), false), dvd + "/" + file);
      // The relative form is the absolute path minus the 11-character "/var/cache/" prefix.
      EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, os, WorkedVersion(), true),
                dvd.substr(std::string("/var/cache/").size()) + "/" + file);
    }
    // Unknown and empty OS names match no platform family.
    for (const char* os : {"", "Win", "linux", "solaris"}) {
      SCOPED_TRACE(os);
      // "Win" is a prefix of WinX64 but still matches nothing, so filters compare whole names
      // rather than prefixes.
      EXPECT_EQ(reader.GetFolderLocation(DVD_ROOT, os, WorkedVersion(), false), "");
      EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, os, WorkedVersion(), false), "");
      EXPECT_THAT(reader.GetFileLocations(BINARY_INFO_FILE, os, WorkedVersion(), true), IsEmpty());
    }
  }
}

TEST(ReaderQueries, OsFiltersIgnoreLetterCase) {
  RecordingLog log;
  ReaderOver over(BuiltInText("local-sbs"), log.get());
  const std::string sp = "/var/cache/OxMedia/11.0.0/SP16_1234_R5";
  // Each row gives an OS name and the OS_BINARIES_ROOT it must give, or "" when it matches no
  // filter.
  const struct {
    const char* os;
    std::string binaries;  // OS_BINARIES_ROOT
  } table[] = {
      {"WinX64", sp + "/Windows/BinaryPayload"},
      {"winx64", sp + "/Windows/BinaryPayload"},
      {"WINDOWS", sp + "/Windows/BinaryPayload32"},
      // The directory named by the OS takes the name as the query gave it.
      {"LINUX-X8664", sp + "/Unix/LINUX-X8664"},
      {"Sol-Sparc-X86", sp + "/Unix/Sol-Sparc-X86"},
      {"aix52-32", sp + "/Unix/aix52-32"},
      {"linux-arm64", sp + "/Unix/linux-arm64"},
      {"linux-x8664 ", ""},
      {"WinX64|Windows", ""},
      {"", ""},
  };
  // Case is ignored when matching, but the Unix directory named from the OS keeps the query's
  // spelling; a trailing space, pipe-joined names and an empty name match nothing.
  for (const auto& row : table) {
    SCOPED_TRACE(row.os);
    EXPECT_EQ(over.reader->GetFolderLocation(OS_BINARIES_ROOT, row.os, WorkedVersion(), false),
              row.binaries);
  }
}

// Keys missing from the query's version come from the reader's key map; keys
// in both come from the query.
TEST(ReaderQueries, VersionKeysFromTheQueryOverrideTheReadersMap) {
  // Every version key is set here, so the expectations show which of them the query's version
  // replaces.
  const KeyMap readerKeys = {{"MEDIAROOT", "/m"},     {"VERSION", "9"},      {"BUILD", "3"},
                             {"SPMAJOR", "4"},        {"SPMINOR", "b"},      {"TRANSACTIONID", "77"},
                             {"REVISIONID", "2"},     {"CUNUMBER", "1"}};
  RecordingLog log;
  ReaderOver over(BuiltInText("dc-new"), log.get(), readerKeys);
  const IFolderStruct& reader = *over.reader;
  // The worked version sets all its own version keys, so only MEDIAROOT comes from this map.
  EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, kLinux, WorkedVersion(), false),
            "/m/OxMedia/11.0.0/BUILD80/SP16_1234_R5/Unix/version");
  // The zero version sets none of them, so all come from the map: VERSION 9 gives 9.0.0, BUILD 3
  // gives BUILD3, and 4, b, 77, 2 give SP4b_77_R2.
  EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, kLinux, ZeroVersion(), false),
            "/m/OxMedia/9.0.0/BUILD3/SP4b_77_R2/Unix/version");
  // CUNUMBER 1 from the map gives CU1.
  EXPECT_EQ(reader.GetFolderLocation(CUMULATIVEUPDATEPACK_ROOT, kLinux, ZeroVersion(), false),
            "/m/OxUpdates/9.0.0/BUILD3/SP4b_77_R2/linux-x8664/CumulativeUpdatePacks/CU1");
  // A version with a minor letter and a negative revision id.
  ::FullVersion lettered(_SPVersion(16, 1, 1234, -5), _UPVersion(0, 0, ""));
  // Only VERSION and BUILD are set beyond the service-pack and update parts given to the
  // constructor.
  lettered.Set(VF_VERSION, 12);
  lettered.Set(VF_BUILD, 7);
  // Minor 1 is written as "a" and revision -5 as "R-5"; CU0 (rather than the map's CU1) shows that
  // this version supplies the CU number itself even at zero.
  EXPECT_EQ(reader.GetFolderLocation(CUMULATIVEUPDATEPACK_ROOT, kLinux, lettered, true),
            "OxUpdates/12.0.0/BUILD7/SP16a_1234_R-5/linux-x8664/CumulativeUpdatePacks/CU0");
  // An OSNAME in the reader's map never takes effect: the query always sets it.
  RecordingLog log2;
  // The map's OSNAME of WinX64 is ignored; the query's linux-x8664 chooses the Unix directory.
  ReaderOver withOs(BuiltInText("local"), log2.get(), {{"MEDIAROOT", "/m"}, {"OSNAME", "WinX64"}});
  EXPECT_EQ(withOs.reader->GetFolderLocation(OS_BINARIES_ROOT, kLinux, WorkedVersion(), false),
            "/m/OxMedia/11.0.0/Unix/linux-x8664");
  // An empty OS from the query does not fall back to the map's OSNAME, so nothing is found.
  EXPECT_EQ(withOs.reader->GetFolderLocation(OS_BINARIES_ROOT, "", WorkedVersion(), false), "");
}

// Only the reader's map names the media root; without it the top-level
// Directory is named by the key itself, and the service-pack Directory whose
// keys are set nowhere is "*".
TEST(ReaderQueries, MissingKeysShowInThePath) {
  RecordingLog log;
  // With an empty map, the top-level Directory is named by its key text, "MEDIAROOT".
  ReaderOver noRoot(BuiltInText("local-sbs"), log.get(), {});
  EXPECT_EQ(noRoot.reader->GetFileLocation(VERSION_FILE, kLinux, WorkedVersion(), false),
            "MEDIAROOT/OxMedia/11.0.0/SP16_1234_R5/Unix/version");
  // The zero version leaves VERSION unset, so it shows as its key name, and the service-pack
  // Directory, whose keys are all unset, becomes "*".
  EXPECT_EQ(noRoot.reader->GetFileLocation(VERSION_FILE, kLinux, ZeroVersion(), false),
            "MEDIAROOT/OxMedia/VERSION/*/Unix/version");
  // Relative: the root resolves to MEDIAROOT, so the prefix MEDIAROOT/ goes.
  EXPECT_EQ(noRoot.reader->GetFileLocation(VERSION_FILE, kLinux, ZeroVersion(), true),
            "OxMedia/VERSION/*/Unix/version");
  // With only SPMAJOR in the reader's map the other keys fill in empty.
  RecordingLog log2;
  // Only SPMAJOR is known, so the others fill in empty: "SP" + "16" + "" + "_" + "" + "_R" + ""
  // gives SP16__R.
  ReaderOver some(BuiltInText("local-sbs"), log2.get(), {{"MEDIAROOT", "/r"}, {"SPMAJOR", "16"}});
  EXPECT_EQ(some.reader->GetFolderLocation(SERVICEPACK_ROOT, kLinux, ZeroVersion(), false),
            "/r/OxMedia/VERSION/SP16__R");
}

// GetFileLocations makes paths relative to the DVD root resolved with a zero
// version, so only the reader's own version keys reach that prefix.
TEST(ReaderQueries, AllFilesRelativeToTheDvdRootOfTheReadersKeys) {
  const std::string sp = "/var/cache/OxMedia/11.0.0/SP16_1234_R5";
  {
    RecordingLog log;
    // The reader has the default key map only, so the zero-version DVD root keeps its key names
    // and matches no real path.
    ReaderOver over(BuiltInText("local-sbs"), log.get());
    // The prefix /var/cache/OxMedia/VERSION/*/Unix/ matches nothing: paths stay.
    EXPECT_THAT(over.reader->GetFileLocations(BINARY_INFO_FILE, kLinux, WorkedVersion(), true),
                ElementsAre(sp + "/Unix/pkg.xml", sp + "/Unix/linux-x8664/BinaryInfo.xml"));
  }
  {
    RecordingLog log;
    // With these keys, the zero-version DVD root is /var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix
    // (or /Windows), which prefixes the query's paths.
    ReaderOver over(BuiltInText("local-sbs"), log.get(),
                    {{"MEDIAROOT", "/var/cache"}, {"VERSION", "11"}, {"SPMAJOR", "16"},
                     {"TRANSACTIONID", "1234"}, {"REVISIONID", "5"}});
    EXPECT_THAT(over.reader->GetFileLocations(BINARY_INFO_FILE, kLinux, WorkedVersion(), true),
                ElementsAre("pkg.xml", "linux-x8664/BinaryInfo.xml"));
    // For WinX64, the DVD root is the Windows directory, so both files reduce to bare names.
    EXPECT_THAT(over.reader->GetFileLocations(BINARY_INFO_FILE, "WinX64", WorkedVersion(), true),
                ElementsAre("WinPackages.xml", "BinaryInfo.xml"));
    // Files above the DVD root keep their whole path.
    EXPECT_THAT(over.reader->GetFileLocations(HOTFIXES_CONFIG_FILE, kLinux, WorkedVersion(), true),
                ElementsAre(sp + "/HotfixConfiguration.xml"));
    // A query version that differs from the reader's keys leaves paths unstripped.
    ::FullVersion other = WorkedVersion();
    // Revision 6 gives R6 in the paths but R5 in the prefix, so nothing matches and the paths stay
    // whole.
    other.Set(VF_REVISIONID, 6);
    EXPECT_THAT(over.reader->GetFileLocations(VERSION_FILE, kLinux, other, true),
                ElementsAre("/var/cache/OxMedia/11.0.0/SP16_1234_R6/Unix/version"));
  }
}

TEST(ReaderQueries, RepeatedQueriesGiveTheSameAnswer) {
  // Level 20 records the detailed search lines, so any change in how a query runs would show up in
  // the log.
  RecordingLog log(20);
  ReaderOver over(BuiltInText("dc-sbs"), log.get());
  const IFolderStruct& reader = *over.reader;
  // Clearing after construction leaves only query output to compare.
  log.clear();
  const std::string first = reader.GetFileLocation(VERSION_FILE, kLinux, WorkedVersion(), true);
  const auto all = reader.GetFileLocations(PACKAGES_SEED_FILE, "WinX64", WorkedVersion(), false);
  const auto lines = log.lines();
  for (int i = 0; i < 3; ++i) {
    log.clear();
    EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, kLinux, WorkedVersion(), true), first);
    EXPECT_EQ(reader.GetFileLocations(PACKAGES_SEED_FILE, "WinX64", WorkedVersion(), false), all);
    // Identical log lines on every repeat show that a query leaves no state in the reader that
    // changes the next search.
    EXPECT_EQ(log.lines(), lines);
  }
  EXPECT_EQ(first, "OxMedia/11.0.0/BUILD80/SP16_1234_R5/Unix/version");
}

// Custom documents: filters on other variables, unnamed elements, two top-level
// directories, separators.
TEST(ReaderQueries, CustomDocuments) {
  // Document wraps this fragment into a full structure; the second top-level Directory is outside
  // the first one.
  const std::string doc = Document(R"(
    <Directory Key="MEDIAROOT">
      <CacheDirectoryType Type="MEDIA_ROOT"/>
      <Directory Name="only11" Variable="VERSION" checkValue="|11||12|">
        <CacheDirectoryType Type="BUILD_ROOT"/>
        <File Name="v11.txt"><CacheFileType Type="VERSION_FILE"/></File>
      </Directory>
      <Directory Name="never" Variable="VERSION" checkValue="|">
        <CacheDirectoryType Type="BUILD_ROOT"/>
      </Directory>
      <Directory Key="VERSION" formatString="%99999999999s">
        <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
      </Directory>
      <Directory>
        <CacheDirectoryType Type="HOTFIXES_ROOT"/>
        <File><CacheFileType Type="UPDATES_INFO_FILE"/></File>
        <File Key="NOKEY"><CacheFileType Type="UPDATES_INFO_FILE"/></File>
      </Directory>
      <File Name="all.txt" Variable="OSNAME" checkValue="a|b"><CacheFileType Type="DVDINFO_FILE"/></File>
      <File Name="none.txt" Variable="UNSET" checkValue="a"><CacheFileType Type="DVDINFO_FILE"/></File>
    </Directory>
    <Directory Name="second">
      <CacheDirectoryType Type="DVD_ROOT"/>
      <File Name="second.txt"><CacheFileType Type="FEATURE_RELEASES_INFO_FILE"/></File>
    </Directory>)");
  RecordingLog log;
  // The arguments are the key map, the reader's version and "::" as the separator between path
  // parts.
  ReaderOver over(doc, log.get(), {{"MEDIAROOT", "/r"}, {"VERSION", "11"}}, WorkedVersion(), "::");
  const IFolderStruct& reader = *over.reader;
  // The pipe-delimited list "|11||12|" contains 11, so only11 passes; the list "|" contains no
  // value, so "never" is skipped.
  EXPECT_EQ(reader.GetFolderLocation(BUILD_ROOT, "x", WorkedVersion(), false), "/r::only11");
  // The relative form drops the media root together with its separator, "/r::".
  EXPECT_EQ(reader.GetFileLocation(VERSION_FILE, "x", WorkedVersion(), true), "only11::v11.txt");
  // The filter reads the query's keys only: a zero version sets no VERSION.
  EXPECT_EQ(reader.GetFolderLocation(BUILD_ROOT, "x", ZeroVersion(), false), "");
  // An unnamed Directory is "*" in the chain, an unnamed File "*.*" as a single
  // path and nothing after the separator in the all-matches list.
  EXPECT_EQ(reader.GetFolderLocation(HOTFIXES_ROOT, "x", WorkedVersion(), false), "/r::*");
  // A format error (here an absurd width) names the directory "*".
  EXPECT_EQ(reader.GetFolderLocation(CU_HOTFIXES_ROOT, "x", WorkedVersion(), false), "/r::*");
  // An unnamed File becomes "*.*" as a single path, while the all-matches list below gives nothing
  // after the separator.
  EXPECT_EQ(reader.GetFileLocation(UPDATES_INFO_FILE, "x", WorkedVersion(), false), "/r::*::*.*");
  // The File with an unset key NOKEY is named by the key text.
  EXPECT_THAT(reader.GetFileLocations(UPDATES_INFO_FILE, "x", WorkedVersion(), false),
              ElementsAre("/r::*::", "/r::*::NOKEY"));
  // "B" matches "a|b" with case ignored; none.txt filters on UNSET, which is never set, so it
  // never matches.
  EXPECT_THAT(reader.GetFileLocations(DVDINFO_FILE, "B", WorkedVersion(), false),
              ElementsAre("/r::all.txt"));
  // "c" is not in "a|b", and none.txt never matches, so the list is empty.
  EXPECT_THAT(reader.GetFileLocations(DVDINFO_FILE, "c", WorkedVersion(), false), IsEmpty());
  // The second top-level Directory is never searched.
  EXPECT_EQ(reader.GetFolderLocation(DVD_ROOT, "x", WorkedVersion(), false), "");
  EXPECT_EQ(reader.GetFileLocation(FEATURE_RELEASES_INFO_FILE, "x", WorkedVersion(), false), "");
  EXPECT_EQ(reader.GetFileLocation(std::string("second.txt"), "x", WorkedVersion(), false), "");
  EXPECT_THAT(reader.GetFileLocations(FEATURE_RELEASES_INFO_FILE, "x", WorkedVersion(), true),
              IsEmpty());

  // An empty separator runs the names together.
  RecordingLog log2;
  // The reader's version for "joined" is the worked one, so only11 still passes its VERSION
  // filter.
  ReaderOver joined(doc, log2.get(), {{"MEDIAROOT", "/r"}}, WorkedVersion(), "");
  EXPECT_EQ(joined.reader->GetFileLocation(VERSION_FILE, "x", WorkedVersion(), false),
            "/ronly11v11.txt");
  // With an empty separator, the root prefix "/r" is all that is stripped.
  EXPECT_EQ(joined.reader->GetFileLocation(VERSION_FILE, "x", WorkedVersion(), true),
            "only11v11.txt");
}

TEST(ReaderQueries, StructureWithoutDirectoriesFindsNothing) {
  RecordingLog log(20);
  // The structure has no Directory elements, yet the reader is still built.
  ReaderOver over(Document(""), log.get());
  ASSERT_NE(over.reader, nullptr);
  log.clear();
  EXPECT_EQ(over.reader->GetFolderLocation(MEDIA_ROOT, kLinux, WorkedVersion(), true), "");
  EXPECT_EQ(over.reader->GetFileLocation(std::string("x"), kLinux, WorkedVersion(), false), "");
  EXPECT_THAT(over.reader->GetFileLocations(VERSION_FILE, kLinux, WorkedVersion(), true), IsEmpty());
  // Plain Debug messages arrive at level -1, so this loop checks that the empty structure causes
  // only level-20 detail lines and no such messages.
  for (const LogLine& line : log.lines()) EXPECT_EQ(line.level, 20) << line;
}

// The search itself: the result, and what it leaves in the context.
TEST(ReaderSearch, ResultAndDirectoryStack) {
  RecordingLog log;
  ReaderOver over(BuiltInText("local-sbs"), log.get());
  // impl gives the concrete reader, whose search methods and directory stack are not part of
  // IFolderStruct.
  const XmlCacheReader& reader = over.impl();
  {
    sPathCalculation context(kLinux, WorkedVersion());
    const UpdatePatches::Folder* found = nullptr;
    // A return of 0 means found. The context's dirs stack ends up holding the chain of directories
    // from the top down to the match.
    ASSERT_EQ(reader.GetItemByType(MEDIA_ROOT, &found, context, nullptr), 0);
    EXPECT_EQ(found, &over.top());
    // MEDIA_ROOT is the top-level Directory itself, so the stack holds that one element.
    ASSERT_EQ(context.dirs.size(), 1u);
    EXPECT_EQ(context.dirs.top(), &over.top());
  }
  {
    sPathCalculation context(kLinux, WorkedVersion());
    const UpdatePatches::Folder* found = nullptr;
    ASSERT_EQ(reader.GetItemByType(OS_BINARIES_ROOT, &found, context, nullptr), 0);
    // MEDIAROOT, OxMedia, version, service pack, Unix, and the found directory.
    ASSERT_EQ(context.dirs.size(), 6u);
    EXPECT_EQ(context.dirs.top(), found);
    EXPECT_STREQ(found->getcstr(UpdatePatches::Folder::kVariable), "OSNAME");
    // The absolute path is built from the stack, with the OS-named directory resolved from the
    // query's OSNAME.
    EXPECT_EQ(reader.CalculatePathToItemFromDirs(*found, context),
              "/var/cache/OxMedia/11.0.0/SP16_1234_R5/Unix/linux-x8664");
  }
  {
    sPathCalculation context(kLinux, WorkedVersion());
    const UpdatePatches::File* found = nullptr;
    ASSERT_EQ(reader.GetItemByType(VERSION_FILE, &found, context, nullptr), 0);
    // Five directories lead to the version file; the file itself is not pushed.
    ASSERT_EQ(context.dirs.size(), 5u);  // a file is not pushed
    EXPECT_STREQ(found->getcstr(UpdatePatches::File::kName), "version");
  }
  {
    // "solaris" matches no platform family, so pkg.xml, which lies under one, is never reached.
    sPathCalculation context("solaris", WorkedVersion());
    const UpdatePatches::File sentinel;
    const UpdatePatches::File* found = &sentinel;
    const auto* before = found;
    // On failure, the result is -1, the stack is left empty and the output pointer keeps its old
    // value, which the sentinel makes visible.
    EXPECT_EQ(reader.GetItemByType(std::string("pkg.xml"), &found, context, nullptr), -1);
    EXPECT_TRUE(context.dirs.empty());
    EXPECT_EQ(found, before);  // not written on failure
  }
  {
    sPathCalculation context(kLinux, WorkedVersion());
    // The first Directory under the top, OxMedia, becomes the start element.
    const UpdatePatches::Folder* oxMedia =
        &over.top().getlistobject(UpdatePatches::Folder::kDirectory).front();
    const UpdatePatches::Folder* found = nullptr;
    // Starting below the top: the chain starts at the start element.
    ASSERT_EQ(reader.GetItemByType(DVD_ROOT, &found, context, oxMedia), 0);
    // The stack starts at the start element, so the joined chain has no media root and begins with
    // OxMedia.
    EXPECT_EQ(reader.ConcatenateDirs(context), "OxMedia/11.0.0/SP16_1234_R5/Unix");
  }
}

}  // namespace
