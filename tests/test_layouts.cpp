// The five built-in layouts: their texts, the trees they decode into, and the
// accessors.

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <gtest/gtest.h>

#include "support/Layouts.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::BuiltInText;
using test_support::DecodeHierarchy;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;

// Expected trees, one line per element in document order:
// Directory or File, its attributes as in the text, then "; role(s)" and the
// Type values of its role children. "checkValue = the Unix platform list"
// abbreviates the 19 Unix platform names.
struct Expected {
  // The layout's name as BuiltInText takes it; SCOPED_TRACE also prints it, so a failure inside a
  // loop names its layout.
  const char* name;
  // The expected tree, two spaces per level, each element's line ending in a newline, the last one
  // included; the tests compare it whole, so one extra space or a missing final newline fails
  // them.
  const char* outline;
};
// Each of the three looping tests walks every entry, so an entry added here is checked against its
// text, its decoded tree and its encode-decode round trip at once.
const Expected kLayouts[] = {
    {"local", R"(- Directory Key="MEDIAROOT"; role MEDIA_ROOT
  - Directory Name="OxMedia"
    - Directory Key="VERSION" formatString="%s.0.0"
      - File Name="HotfixConfiguration.xml"; role HOTFIXES_CONFIG_FILE
      - File Name="CUConfiguration.xml"; role CUMULATIVEUPDATEPACK_CONFIG_XML_FILE
      - Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows"; role DVD_ROOT
        - Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64"; role OS_BINARIES_ROOT
          - Directory Name="LooseUpdates"
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
              - Directory Name="Config"
                - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
              - Directory Name="Updates"; role CU_HOTFIXES_ROOT
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
        - Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows"; role OS_BINARIES_ROOT
          - Directory Name="LooseUpdates"
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
              - Directory Name="Config"
                - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
              - Directory Name="Updates"; role CU_HOTFIXES_ROOT
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
        - File Name="version.txt"; role VERSION_FILE
        - File Name="WinPackages.xml"; role BINARY_INFO_FILE
        - File Name="BinaryInfo.xml"; role BINARY_INFO_FILE
      - Directory Name="Unix" Variable="OSNAME" checkValue = the Unix platform list; role DVD_ROOT
        - Directory Variable="OSNAME"; role OS_BINARIES_ROOT
          - File Name="BinaryInfo.xml"; role BINARY_INFO_FILE
          - Directory Name="LooseUpdates"
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
              - Directory Name="Config"
                - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
              - Directory Name="Updates"; role CU_HOTFIXES_ROOT
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
        - File Name="version"; role VERSION_FILE
        - File Name="pkg.xml"; role BINARY_INFO_FILE
)"},
    {"local-sbs", R"(- Directory Key="MEDIAROOT"; role MEDIA_ROOT
  - File Name="FeatureReleasesInfo.xml"; role FEATURE_RELEASES_INFO_FILE
  - Directory Name="OxMedia"
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s"; role SERVICEPACK_ROOT
        - File Name="HotfixConfiguration.xml"; role HOTFIXES_CONFIG_FILE
        - File Name="CUConfiguration.xml"; role CUMULATIVEUPDATEPACK_CONFIG_XML_FILE
        - File Name="UpdatesInfo.xml"; role UPDATES_INFO_FILE
        - File Name="MaintenanceReleasesInfo.xml"; role MAINTENANCE_RELEASES_INFO_FILE
        - Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows"; role DVD_ROOT
          - Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64"; role OS_BINARIES_ROOT
            - Directory Name="LooseUpdates"; role HOTFIXES_INSTALLER_ROOT
              - Directory Name="Updates"; role HOTFIXES_ROOT
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                  - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
                - Directory Name="Updates"; role CU_HOTFIXES_ROOT
              - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
          - Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows"; role OS_BINARIES_ROOT
            - Directory Name="LooseUpdates"; role HOTFIXES_INSTALLER_ROOT
              - Directory Name="Updates"; role HOTFIXES_ROOT
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                  - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
                - Directory Name="Updates"; role CU_HOTFIXES_ROOT
              - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
          - File Name="version.txt"; role VERSION_FILE
          - File Name="WinPackages.xml"; role BINARY_INFO_FILE
          - File Name="BinaryInfo.xml"; role BINARY_INFO_FILE
        - Directory Name="Unix" Variable="OSNAME" checkValue = the Unix platform list; role DVD_ROOT
          - Directory Variable="OSNAME"; role OS_BINARIES_ROOT
            - File Name="BinaryInfo.xml"; role BINARY_INFO_FILE
            - Directory Name="LooseUpdates"; role HOTFIXES_INSTALLER_ROOT
              - Directory Name="Updates"; role HOTFIXES_ROOT
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
                  - File Name="OxUpdatePack_Cumulative.ini"; role CUMULATIVEUPDATEPACK_CONFIG_FILE
                - Directory Name="Updates"; role CU_HOTFIXES_ROOT
              - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
          - File Name="version"; role VERSION_FILE
          - File Name="pkg.xml"; role BINARY_INFO_FILE
)"},
    {"dc", R"(- Directory Key="MEDIAROOT"; role MEDIA_ROOT
  - Directory Name="OxMedia"
    - File Name="DVDInfo.txt"; role DVDINFO_FILE
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"; role BUILD_ROOT
        - Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%sDVD"
          - Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows"; role DVD_ROOT
            - Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64"; role OS_BINARIES_ROOT
            - Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows"; role OS_BINARIES_ROOT
            - File Name="version.txt"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="WinPackages.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
          - Directory Name="Unix" Variable="OSNAME" checkValue = the Unix platform list; role DVD_ROOT
            - Directory Variable="OSNAME"; role OS_BINARIES_ROOT
              - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
              - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="version"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="pkg.xml"; role PACKAGES_SEED_FILE
            - File Name="pkg.xml.description"; role PACKAGES_SEED_FILE
  - Directory Name="OxUpdates"
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"
        - File Name="HotfixConfiguration.xml"; role LOOSEUPDATES_CONFIG_FILE
        - Directory Variable="OSNAME"; role LOOSEUPDATES_INSTALLER_ROOT
          - Directory Name="Updates"; role LOOSEUPDATES_ROOT
          - File Name="PatchInstaller.exe"; role LOOSEUPDATES_INSTALLER_FILE
        - Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%s"
          - File Name="HotfixConfiguration.xml"; role HOTFIXES_CONFIG_FILE
          - File Name="CUConfiguration.xml"; role CUMULATIVEUPDATEPACK_CONFIG_XML_FILE
          - Directory Variable="OSNAME"; role HOTFIXES_INSTALLER_ROOT
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Name="CumulativeUpdatePacks"
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
    - File Name="SPInfo.txt"; role DVDINFO_FILE
)"},
    {"dc-sbs", R"(- Directory Key="MEDIAROOT"; role MEDIA_ROOT
  - Directory Name="OxMedia"
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"; role BUILD_ROOT
        - Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s"
          - Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows"; role DVD_ROOT
            - Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64"; role OS_BINARIES_ROOT
            - Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows"; role OS_BINARIES_ROOT
            - File Name="version.txt"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="WinPackages.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
          - Directory Name="Unix" Variable="OSNAME" checkValue = the Unix platform list; role DVD_ROOT
            - Directory Variable="OSNAME"; role OS_BINARIES_ROOT
              - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
              - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="version"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="pkg.xml"; role PACKAGES_SEED_FILE
            - File Name="pkg.xml.description"; role PACKAGES_SEED_FILE
  - Directory Name="OxUpdates"
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"
        - File Name="HotfixConfiguration.xml"; role LOOSEUPDATES_CONFIG_FILE
        - Directory Variable="OSNAME"; role LOOSEUPDATES_INSTALLER_ROOT
          - Directory Name="Updates"; role LOOSEUPDATES_ROOT
          - File Name="PatchInstaller.exe"; role LOOSEUPDATES_INSTALLER_FILE
        - Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%s"
          - File Name="HotfixConfiguration.xml"; role HOTFIXES_CONFIG_FILE
          - File Name="CUConfiguration.xml"; role CUMULATIVEUPDATEPACK_CONFIG_XML_FILE
          - Directory Variable="OSNAME"; role HOTFIXES_INSTALLER_ROOT
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Name="CumulativeUpdatePacks"
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
)"},
    {"dc-new", R"(- Directory Key="MEDIAROOT"; role MEDIA_ROOT
  - Directory Name="OxMedia"
    - File Name="FeatureReleasesInfo.xml"; role FEATURE_RELEASES_INFO_FILE
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"; role BUILD_ROOT
        - Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s"
          - Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows"; role DVD_ROOT
            - Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64"; role OS_BINARIES_ROOT
            - Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows"; role OS_BINARIES_ROOT
            - File Name="version.txt"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="WinPackages.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
          - Directory Name="Unix" Variable="OSNAME" checkValue = the Unix platform list; role DVD_ROOT
            - Directory Variable="OSNAME"; role OS_BINARIES_ROOT
              - File Name="BinaryInfo.xml"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
              - File Name="BinaryInfo.xml.description"; roles BINARY_INFO_FILE, PACKAGES_SEED_FILE
            - File Name="version"; roles VERSION_FILE, PACKAGES_SEED_FILE
            - File Name="pkg.xml"; role PACKAGES_SEED_FILE
            - File Name="pkg.xml.description"; role PACKAGES_SEED_FILE
  - Directory Name="OxUpdates"
    - Directory Key="VERSION" formatString="%s.0.0"
      - Directory Key="BUILD" formatString="BUILD%s"
        - Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s"
          - File Name="UpdatesInfo.xml"; role UPDATES_INFO_FILE
          - File Name="MaintenanceReleasesInfo.xml"; role MAINTENANCE_RELEASES_INFO_FILE
          - Directory Variable="OSNAME"; role HOTFIXES_INSTALLER_ROOT
            - Directory Name="Updates"; role HOTFIXES_ROOT
            - Directory Name="CumulativeUpdatePacks"
              - Directory Key="CUNUMBER" formatString="CU%s"; role CUMULATIVEUPDATEPACK_ROOT
                - Directory Name="Config"
                  - File Name="CumulativeUpdatePackInstallMap.xml"; role CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE
            - File Name="PatchInstaller.exe"; role HOTFIXES_INSTALLER_FILE
)"},
};

// The 19 names joined by '|' with none at either end, in the order the texts write them;
// Abbreviate matches it letter for letter, so a change to one name or to the order leaves the full
// attribute in the outline, and the comparison shows it.
const char kUnixList[] =
    "aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|"
    "linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|"
    "dwn-x8664|linux-arm64";

// Shortens the one long checkValue to the words the expected outlines use; both outline builders
// pass their lines through it, so the texts' value is still checked exactly while kLayouts stays
// readable. Only the first match is replaced, which is enough since a line carries one checkValue.
std::string Abbreviate(std::string line) {
  // The quotes and the lack of spaces around '=' are part of the match, as both builders write
  // attributes; a checkValue with any other value passes through unchanged.
  const std::string full = std::string("checkValue=\"") + kUnixList + "\"";
  const std::size_t at = line.find(full);
  if (at != std::string::npos) line.replace(at, full.size(), "checkValue = the Unix platform list");
  return line;
}

// Turns an element's Type values into the outline's tail in the order given: an empty list gives
// nothing, {"A"} gives "; role A", and {"A", "B"} gives "; roles A, B".
std::string RoleSuffix(const std::vector<std::string>& roles) {
  if (roles.empty()) return "";
  std::string suffix = roles.size() == 1 ? "; role " : "; roles ";
  // The separator goes before every value but the first.
  for (std::size_t i = 0; i < roles.size(); ++i) suffix += (i ? ", " : "") + roles[i];
  return suffix;
}

// The text's own outline, read line by line: checks document order and the
// four-space indentation (FolderStruct's children sit at level 2).
std::string OutlineOfText(const std::string& text) {
  // An element start on a line of its own: group 1 is the indentation, group 2 Directory or File,
  // group 3 every attribute, each one space, a name of letters and a quoted value without quotes
  // inside; the closing slash is optional and the line must match whole, so closing tags, role
  // lines and any other element fall through.
  static const std::regex element(R"re(^( *)<(Directory|File)((?: [A-Za-z]+="[^"]*")*)/?>$)re");
  // A role child whose Type is capitals and underscores only; its indentation is not checked.
  static const std::regex role(R"re(^ *<Cache(?:Directory|File)Type Type="([A-Z_]+)"/>$)re");
  std::istringstream in(text);
  std::ostringstream out;
  std::string line, pending;
  std::vector<std::string> roles;
  // Writes the pending element with the roles gathered since it started, then empties both; a role
  // line before any element is dropped here because nothing is pending.
  auto flush = [&] {
    if (!pending.empty()) out << Abbreviate(pending) << RoleSuffix(roles) << '\n';
    pending.clear();
    roles.clear();
  };
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, element)) {
      flush();
      // Indentation becomes outline depth at four spaces per level, less two: FolderStruct's
      // children sit at eight spaces and become level 0, and an element at 16 spaces becomes level
      // 2 with four spaces before its "- ".
      const std::size_t level = m[1].length() / 4 - 2;
      // Non-fatal: a line whose indentation is not a multiple of four is reported with its text,
      // and the outline is still built from the truncated quotient.
      EXPECT_EQ(m[1].length() % 4, 0u) << line;
      // Attributes are kept exactly as the text writes them, order and spacing included, so this
      // test also pins the texts' attribute order.
      pending = std::string(level * 2, ' ') + "- " + m[2].str() + m[3].str();
    } else if (std::regex_match(line, m, role)) {
      // A role counts for the last element line above it, so an element's role children must come
      // before its nested elements; a role written after them would appear on the deepest
      // preceding child.
      roles.push_back(m[1]);
    }
  }
  // The last element has no following element line to write it out.
  flush();
  return out.str();
}

// The decoded tree's outline. A Directory keeps its files and subdirectories in
// two lists, so the files come first here.
void OutlineOf(const RkMessageBase& item, bool isFolder, int level, std::ostringstream& out) {
  // Builds the same line format as OutlineOfText from the decoded message, recursing through its
  // file and directory lists; level is 0 for the root.
  std::string line = std::string(level * 2, ' ') + "- " + (isFolder ? "Directory" : "File");
  // Attributes in the order the texts write them.
  for (const char* attribute : {"Name", "Key", "formatString", "Variable", "checkValue"}) {
    // An attribute that is not set is left out altogether, matching its absence from the text.
    if (item.isSet(attribute)) line += std::string(" ") + attribute + "=\"" + item.getstring(attribute) + "\"";
  }
  std::vector<std::string> roles;
  // Directories and files keep their roles under different child names; the Type strings are taken
  // in list order.
  for (const RkMessageBase& role : item.getlistobject(isFolder ? "CacheDirectoryType" : "CacheFileType")) {
    roles.push_back(role.getstring("Type"));
  }
  // Abbreviated the same way as the text outline, so both sides compare in the short checkValue
  // form.
  out << Abbreviate(line) << RoleSuffix(roles) << '\n';
  // Files end the recursion; only directories have children.
  if (!isFolder) return;
  // All files come before all subdirectories, one level deeper, which is the order FilesFirst
  // gives the expected outline.
  for (const RkMessageBase& file : item.getlistobject("File")) OutlineOf(file, false, level + 1, out);
  for (const RkMessageBase& dir : item.getlistobject("Directory")) OutlineOf(dir, true, level + 1, out);
}

// The expected outline with each directory's files moved before its subdirectories.
std::string FilesFirst(const std::string& outline) {
  // Rebuilds the expected outline's tree from its indentation and writes it again, each node
  // followed by its files and then its subdirectories, each group in its original order.
  struct Node { std::string line; std::vector<Node> children; };
  Node root;
  // path[i] is the node whose children take the next line at level i; path[0] is the root, which
  // has no line.
  std::vector<Node*> path{&root};
  std::istringstream in(outline);
  std::string line;
  while (std::getline(in, line)) {
    // The first '-' is the bullet, since only spaces come before it; at two spaces per level, "
    // - File" is level 2. A line may be at most one level deeper than the line before, so that
    // path already holds its parent.
    const std::size_t level = line.find('-') / 2;
    // Dropping the deeper entries before the push matters: a push that moves a children vector
    // only moves nodes whose pointers were just dropped, so every pointer kept in path stays
    // valid.
    path.resize(level + 1);
    path[level]->children.push_back({line, {}});
    // The new node becomes the parent of any following line one level deeper.
    path.push_back(&path[level]->children.back());
  }
  std::ostringstream out;
  std::function<void(const Node&)> write = [&](const Node& node) {
    // The root has no line of its own.
    if (!node.line.empty()) out << node.line << '\n';
    std::vector<const Node*> ordered;
    // Kinds are told apart by their bullet text; a line that is neither is not written.
    for (const Node& c : node.children) if (c.line.find("- File") != std::string::npos) ordered.push_back(&c);
    for (const Node& c : node.children) if (c.line.find("- Directory") != std::string::npos) ordered.push_back(&c);
    for (const Node* c : ordered) write(*c);
  };
  write(root);
  return out.str();
}

// Reads each built-in text's own lines rather than the decoder's result, so document order,
// indentation and attribute spelling are checked as written.
TEST(BuiltInLayouts, TextsAreTheExpectedTreesInDocumentOrder) {
  for (const Expected& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string text = BuiltInText(layout.name);
    // rfind from position 0 can only match at 0, so this checks that the text starts with the
    // declaration followed by a newline.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_EQ(OutlineOfText(text), layout.outline);
  }
}

// Decodes each text and compares the resulting message tree with the expected outline after
// reordering it, since decoding keeps files and subdirectories in separate lists.
TEST(BuiltInLayouts, DecodeIntoTheExpectedTrees) {
  for (const Expected& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const auto hierarchy = DecodeHierarchy(BuiltInText(layout.name));
    // ASSERT returns from the whole test, so a layout that fails to decode stops the remaining
    // layouts from being checked.
    ASSERT_TRUE(hierarchy);
    // Every layout holds exactly one FolderStruct, with none of its validity or default-value
    // fields set and no CacheTypes on the hierarchy.
    const auto structs = hierarchy->getlistobject(CacheHierarchy::kFolderStruct);
    ASSERT_EQ(structs.size(), 1u);
    const UpdatePatches::FolderStruct& folderStruct = structs[0];
    EXPECT_FALSE(folderStruct.isSet(UpdatePatches::FolderStruct::kValidFrom));
    EXPECT_FALSE(folderStruct.isSet(UpdatePatches::FolderStruct::kValidTo));
    EXPECT_FALSE(folderStruct.isSet(UpdatePatches::FolderStruct::kDefaultValues));
    EXPECT_FALSE(hierarchy->isSet(CacheHierarchy::kCacheTypes));
    const auto top = folderStruct.getlistobject(UpdatePatches::FolderStruct::kDirectory);
    // The single top directory is the media root, keyed MEDIAROOT with exactly one role,
    // MEDIA_ROOT.
    ASSERT_EQ(top.size(), 1u);
    const Folder& root = top[0];
    EXPECT_STREQ(root.getcstr(Folder::kKey), "MEDIAROOT");
    ASSERT_EQ(root.getlistobject(Folder::kCacheDirectoryType).size(), 1u);
    EXPECT_EQ(root.getlistobject(Folder::kCacheDirectoryType)[0].getenum(
                  UpdatePatches::CacheDirectoryType::kType),
              UpdatePatches::MEDIA_ROOT);
    std::ostringstream outline;
    // The root's own line is written at level 0, so the whole expected outline, first line
    // included, is compared.
    OutlineOf(root, true, 0, outline);
    EXPECT_EQ(outline.str(), FilesFirst(layout.outline));
  }
}

// Serializes each decoded layout and decodes the result again, once with compact false and once
// with true, expecting a message equal to the first decode.
TEST(BuiltInLayouts, EncodeThenDecodeGivesAnEqualMessage) {
  for (const Expected& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const auto hierarchy = DecodeHierarchy(BuiltInText(layout.name));
    ASSERT_TRUE(hierarchy);
    XMLEncoder encoder;
    // Initialization must report 0 before serialize is used; it runs again for each layout.
    ASSERT_EQ(XMLSerializationSupport::initialize(), 0);
    for (bool compact : {false, true}) {
      std::string text;
      ASSERT_EQ(encoder.serialize(hierarchy.get(), text, compact), 0);
      // The second decode reads only the serialized text, so any attribute or role the encoder
      // drops or changes makes the messages differ.
      const auto again = DecodeHierarchy(text.c_str());
      ASSERT_TRUE(again);
      EXPECT_TRUE(*again == *hierarchy);
    }
  }
}

// Maps accessor arguments to the built-in texts: the local accessor's flag picks side-by-side; for
// the download center the second flag matters only when the first is true, where it picks the new
// format over side-by-side.
TEST(BuiltInLayouts, AccessorsSelectTheLayout) {
  using OxInstallCommonUtils::IFolderStruct;
  EXPECT_EQ(IFolderStruct::GetDefaultLocalCacheStruct(false), sm_LocalCacheTraditional);
  EXPECT_EQ(IFolderStruct::GetDefaultLocalCacheStruct(true), sm_LocalCacheSideBySide);
  EXPECT_EQ(IFolderStruct::GetDefaultDownloadCenterStruct(false, false), sm_DownloadCenterTraditional);
  EXPECT_EQ(IFolderStruct::GetDefaultDownloadCenterStruct(false, true), sm_DownloadCenterTraditional);
  EXPECT_EQ(IFolderStruct::GetDefaultDownloadCenterStruct(true, false), sm_DownloadCenterSideBySide);
  EXPECT_EQ(IFolderStruct::GetDefaultDownloadCenterStruct(true, true), sm_DownloadCenterNewFormat);
}

// Reads values from the decoded dc layout, sm_DownloadCenterTraditional, by position, so the
// indexes below follow that layout's shape.
TEST(BuiltInLayouts, RoleValuesDecodeToTheirNumbers) {
  const auto hierarchy = DecodeHierarchy(sm_DownloadCenterTraditional);
  ASSERT_TRUE(hierarchy);
  const Folder& root = hierarchy->getlistobject(CacheHierarchy::kFolderStruct)[0]
                           .getlistobject(UpdatePatches::FolderStruct::kDirectory)[0];
  // The root's first subdirectory is OxMedia, ahead of OxUpdates in the directory list.
  const Folder& media = root.getlistobject(Folder::kDirectory)[0];
  // Each step takes the first subdirectory: VERSION, BUILD, the SP directory, then Windows, which
  // comes before Unix.
  const Folder& windows = media.getlistobject(Folder::kDirectory)[0]  // VERSION
                              .getlistobject(Folder::kDirectory)[0]   // BUILD
                              .getlistobject(Folder::kDirectory)[0]   // SP
                              .getlistobject(Folder::kDirectory)[0];
  EXPECT_STREQ(windows.getcstr(Folder::kName), "Windows");
  // The Windows directory's DVD_ROOT role read as a plain integer, so the number the role's name
  // decodes to is checked, not just the name.
  EXPECT_EQ(windows.getlistobject(Folder::kCacheDirectoryType)[0].getint64(
                UpdatePatches::CacheDirectoryType::kType), 2);
  // The version file carries two roles.
  const File& version = windows.getlistobject(Folder::kFile)[0];
  EXPECT_STREQ(version.getcstr(File::kName), "version.txt");
  const auto roles = version.getlistobject(File::kCacheFileType);
  // Both roles are kept, in the order the text gives them, VERSION_FILE then PACKAGES_SEED_FILE.
  ASSERT_EQ(roles.size(), 2u);
  EXPECT_EQ(roles[0].getenum(UpdatePatches::CacheFileType::kType), UpdatePatches::VERSION_FILE);
  EXPECT_EQ(roles[1].getenum(UpdatePatches::CacheFileType::kType), UpdatePatches::PACKAGES_SEED_FILE);
}

}  // namespace
