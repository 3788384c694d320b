// cachepath lint's rules and the layout schema, on small broken layouts: the
// exact lines lint reports, what xmllint --schema makes of the same files, and
// the built-in layouts clean under both.

#include <gtest/gtest.h>

#include "Lint.h"
#include "support/Layouts.h"
#include "support/ScratchDirectory.h"

#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using cachepath::Finding;
using cachepath::FormatFinding;
using cachepath::LintLayout;
using cachepath::Severity;

// One layout document for lint, under a file name, with the exact error and warning lines expected
// for it, in the order lint emits them. Both case tables use this shape.
struct Case {
  // Used as the prefix of each expected line and as the scratch file name handed to xmllint. Only
  // "key.xml" is singled out, as the one document the schema accepts.
  const char* file;
  // The whole layout, given unchanged to LintLayout and written byte for byte for xmllint, so line
  // and column numbers in the expected lines count from this text.
  const char* text;
  std::vector<std::string> lines;  // the errors and warnings, as lint prints them
};

// Each test gets its own scratch directory named "lint" for the files xmllint reads. Problems and
// SchemaValidates are static and use no fixture state.
class LintTest : public ::testing::Test {
 protected:
  // Puts `text` into a file called `name` inside the scratch directory and returns the full path
  // for the shell command. Writing the same name twice replaces the earlier content.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (scratch_.path() / name).string();
    // Binary mode keeps the "\n" line ends unchanged. The temporary stream is flushed and closed
    // at the end of this statement, so the file is complete before its path is returned and run
    // through xmllint.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The lines lint prints for `text` under `file`, infos left out.
  static std::vector<std::string> Problems(const std::string& file, const std::string& text) {
    // Findings come from LintLayout on the text alone; `file` only prefixes each line through
    // FormatFinding. Lint's order is kept, so comparisons are order-sensitive: in nmae.xml the
    // warning at 4:7 must come before the error at 4:13.
    std::vector<std::string> lines;
    for (const Finding& finding : LintLayout(text)) {
      if (finding.severity != Severity::Info) lines.push_back(FormatFinding(file, finding));
    }
    return lines;
  }

  // xmllint's verdict on the file at `path` against the generated schema.
  static bool SchemaValidates(const std::string& path) {
    // OXICU_LAYOUT_SCHEMA is a string literal, so it joins the neighbouring literals at compile
    // time and only `path` is appended at run time. Both are single-quoted for the shell, and all
    // output is discarded so the exit status alone decides.
    const std::string command =
        "xmllint --noout --schema '" OXICU_LAYOUT_SCHEMA "' '" + path + "' >/dev/null 2>&1";
    // On POSIX std::system returns a wait status, not the exit code, which is why WIFEXITED and
    // WEXITSTATUS from sys/wait.h decode it below.
    const int status = std::system(command.c_str());
    // A shell exits with 127 when it cannot find the command. Without this check a missing xmllint
    // would look like a schema rejection and make every invalid case pass. EXPECT rather than
    // ASSERT lets the comparison go on.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127) << "xmllint did not run: " << command;
    // Only exit code 0 counts as valid. Schema violations and ill-formed XML, such as the
    // mismatched tags of unclosed.xml, both give a nonzero status and so read as rejection.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Created with each fixture instance, so files written by one test are not shared with another
  // through this member.
  test_support::ScratchDirectory scratch_{"lint"};
};

// The faults of the diagnostics issue, each once: today's decoder refused them
// without a reason or accepted them silently. All but the unknown key are
// refused by the schema as well; only lint knows what a Key may name.
TEST_F(LintTest, EachFaultOfTheIssueIsReportedWhereItIs) {
  const Case cases[] = {
      {"role.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <File Name=\"version\">\n"
       "        <CacheFileType Type=\"VERSON_FILE\"/>\n"
       "      </File>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"role.xml:5:30: error: unknown value 'VERSON_FILE' for 'Type' of 'CacheFileType'; did you "
        "mean 'VERSION_FILE'? [FolderStruct[0]/Directory[0]/File[0]/CacheFileType[0]]"}},
      {"unclosed.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <File Name=\"version\">\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"unclosed.xml:5:5: error: closing tag '</Directory>' does not match '<File>' opened at 4:7"}},
      {"root.xml",
       "<UpdatePatches_CacheHierachy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\"/>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierachy>\n",
       {"root.xml:1:1: error: unknown root element 'UpdatePatches_CacheHierachy'; did you mean "
        "'UpdatePatches_CacheHierarchy'?"}},
      {"override.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\"/>\n"
       "    <DefaultValues>\n"
       "      <KeyValue Name=\"VERSION\" Value=\"11\" Override=\"0x1\"/>\n"
       "    </DefaultValues>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"override.xml:5:53: error: integer attribute 'Override' is '0x1', not a decimal number "
        "[FolderStruct[0]/DefaultValues/KeyValue[0]]"}},
      {"nmae.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <File Nmae=\"version\"/>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"nmae.xml:4:7: warning: 'File' has no Name, Key or Variable: its file name is '*.*' "
        "[FolderStruct[0]/Directory[0]/File[0]]",
        "nmae.xml:4:13: error: unknown attribute 'Nmae' of 'File'; did you mean 'Name'? "
        "[FolderStruct[0]/Directory[0]/File[0]]"}},
      {"formatcase.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <Directory Key=\"VERSION\" formatstring=\"%s.0.0\"/>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"formatcase.xml:4:32: error: unknown attribute 'formatstring' of 'Directory'; did you mean "
        "'formatString'? [FolderStruct[0]/Directory[0]/Directory[0]]"}},
      {"elementcase.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <File Name=\"version\">\n"
       "        <CacheFiletype Type=\"VERSION_FILE\"/>\n"
       "      </File>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"elementcase.xml:5:9: error: unknown element 'CacheFiletype' in 'File'; did you mean "
        "'CacheFileType'? [FolderStruct[0]/Directory[0]/File[0]/CacheFiletype[0]]"}},
      {"misplaced.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <CacheFileType Type=\"VERSION_FILE\"/>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"misplaced.xml:4:7: error: element 'CacheFileType' is not allowed in 'Directory'; it belongs "
        "in 'File' [FolderStruct[0]/Directory[0]/CacheFileType[0]]"}},
      {"wrapper.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <Directory Key=\"MEDIAROOT\">\n"
       "    <CacheDirectoryType Type=\"MEDIA_ROOT\"/>\n"
       "  </Directory>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"wrapper.xml:1:1: error: 'UpdatePatches_CacheHierarchy' has no 'FolderStruct': no reader can "
        "be made over it",
        "wrapper.xml:2:3: error: element 'Directory' is not allowed in 'UpdatePatches_CacheHierarchy'; "
        "it belongs in 'FolderStruct' or 'Directory' [Directory[0]]"}},
      {"key.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "  <FolderStruct>\n"
       "    <Directory Key=\"MEDIAROOT\">\n"
       "      <Directory Key=\"VERSOIN\" formatString=\"%s.0.0\"/>\n"
       "    </Directory>\n"
       "  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"key.xml:4:18: warning: key 'VERSOIN' is neither a query key, a default value of the "
        "document nor MEDIAROOT; did you mean 'VERSION'? [FolderStruct[0]/Directory[0]/Directory[0]]"}},
  };
  // Every case is checked twice: its exact lint lines first, then the same text written to disk
  // and validated by xmllint against the generated schema.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Problems(c.file, c.text), c.lines);
    // To the schema a Key is just text, so key.xml's misspelt "VERSOIN" validates; only lint
    // compares it with the known keys. Every other case must fail xmllint, so the expected verdict
    // equals this flag.
    const bool onlyLintKnows = std::string(c.file) == "key.xml";
    EXPECT_EQ(SchemaValidates(Write(c.file, c.text)), onlyLintKnows);
  }
}

// The rest of what lint checks, beyond the schema: formats against their Key
// lists, filters, names, the choice of folder structure, roles that can never
// be found, and names the decoder passes over.
TEST_F(LintTest, LayoutRulesAskTheLibrary) {
  // These findings rest on how the reader interprets a layout, not on its shape, so they are
  // checked against lint only. In ranges.xml, the second FolderStruct (12 to 14) lies inside the
  // first (from 10 on). The third runs from 9.2 to 9.1, an empty range.
  const Case cases[] = {
      {"format_count.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory Key=\"SPMAJOR|SPMINOR\" formatString=\"SP%s\"/>\n"
       "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"format_count.xml:2:36: error: formatString 'SP%s' takes 1 value but Key 'SPMAJOR|SPMINOR' "
        "lists 2 keys [FolderStruct[0]/Directory[0]/Directory[0]]"}},
      {"format_width.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory Key=\"VERSION\" formatString=\"%5000s\"/>\n"
       "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"format_width.xml:2:28: error: formatString '%5000s' is refused: Format string [%5000s] "
        "rejected: a width, precision or argument number exceeds 4096 "
        "[FolderStruct[0]/Directory[0]/Directory[0]]"}},
      {"format_malformed.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory Key=\"VERSION\" formatString=\"%s.%\"/>\n"
       "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"format_malformed.xml:2:28: error: formatString '%s.%' is refused: "
        "boost::bad_format_string: format-string is ill-formed "
        "[FolderStruct[0]/Directory[0]/Directory[0]]"}},
      {"filters.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory Name=\"Windows\" Variable=\"OSNAME\" checkValue=\"|\"/>\n"
       "  <Directory Name=\"Unix\" Variable=\"OSNAM\" checkValue=\"linux-x8664\"/>\n"
       "  <Directory Name=\"Any\" checkValue=\"linux-x8664\"/>\n"
       "  <Directory Key=\"BUILD|CUNUMBER\"/>\n"
       "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"filters.xml:2:47: error: checkValue '|' lists no alternative: the element is never chosen "
        "[FolderStruct[0]/Directory[0]/Directory[0]]",
        "filters.xml:3:26: warning: Variable 'OSNAM' is not a query key (BUILD, CUNUMBER, OSNAME, "
        "REVISIONID, SPMAJOR, SPMINOR, TRANSACTIONID, VERSION): the filter never passes; did you "
        "mean 'OSNAME'? [FolderStruct[0]/Directory[0]/Directory[1]]",
        "filters.xml:4:25: warning: checkValue without Variable is ignored: the element is never "
        "filtered [FolderStruct[0]/Directory[0]/Directory[2]]",
        "filters.xml:5:14: warning: Key 'BUILD|CUNUMBER' lists 2 keys but has no formatString: the "
        "whole text is taken as one key name [FolderStruct[0]/Directory[0]/Directory[3]]"}},
      // A key of the document's defaults is known; elements without a name are not.
      {"names.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory>\n"
       "    <File/>\n"
       "  </Directory>\n"
       "  <Directory Key=\"PRODUCT\"/>\n"
       "</Directory>\n"
       "<DefaultValues><KeyValue Name=\"PRODUCT\" Value=\"Ox\"/><KeyValue Value=\"lost\"/></DefaultValues>\n"
       "</FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"names.xml:2:3: warning: 'Directory' has no Name, Key or Variable: its path element is '*' "
        "[FolderStruct[0]/Directory[0]/Directory[0]]",
        "names.xml:3:5: warning: 'File' has no Name, Key or Variable: its file name is '*.*' "
        "[FolderStruct[0]/Directory[0]/Directory[0]/File[0]]",
        "names.xml:7:53: warning: 'KeyValue' without Name is ignored "
        "[FolderStruct[0]/DefaultValues/KeyValue[1]]"}},
      // From SP10 on the first applies; the second lies inside that; the third
      // admits nothing; the last takes what is older than SP10.
      {"ranges.xml",
       "<UpdatePatches_CacheHierarchy>\n"
       "<FolderStruct><ValidFrom Major=\"10\"/><Directory Key=\"MEDIAROOT\"/></FolderStruct>\n"
       "<FolderStruct><ValidFrom Major=\"12\"/><ValidTo Major=\"14\"/><Directory Key=\"MEDIAROOT\"/></FolderStruct>\n"
       "<FolderStruct><ValidFrom Major=\"9\" Minor=\"2\"/><ValidTo Major=\"9\" Minor=\"1\"/>"
       "<Directory Key=\"MEDIAROOT\"/></FolderStruct>\n"
       "<FolderStruct><Directory Key=\"MEDIAROOT\"/></FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       {"ranges.xml:3:1: warning: 'FolderStruct' is never chosen: earlier FolderStructs take every "
        "service pack its ValidFrom/ValidTo range admits [FolderStruct[1]]",
        "ranges.xml:4:1: warning: 'FolderStruct' is never chosen: its ValidFrom/ValidTo range admits "
        "no service pack [FolderStruct[2]]"}},
      // Found first: the enclosing Windows directory, then a sibling whose
      // filter admits all the names of the later one's (letter case aside),
      // but not for Unix; nothing below a second top.
      {"roles.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
       "  <Directory Name=\"Windows\" Variable=\"OSNAME\" checkValue=\"WinX64|Windows\">\n"
       "    <CacheDirectoryType Type=\"DVD_ROOT\"/>\n"
       "    <Directory Name=\"Updates\"><CacheDirectoryType Type=\"DVD_ROOT\"/></Directory>\n"
       "  </Directory>\n"
       "  <Directory Name=\"Win\" Variable=\"OSNAME\" checkValue=\"WINDOWS\">\n"
       "    <CacheDirectoryType Type=\"DVD_ROOT\"/>\n"
       "    <CacheDirectoryType Type=\"HOTFIXES_ROOT\"/><CacheDirectoryType Type=\"HOTFIXES_ROOT\"/>\n"
       "  </Directory>\n"
       "  <Directory Name=\"Unix\" Variable=\"OSNAME\" checkValue=\"linux-x8664\">\n"
       "    <CacheDirectoryType Type=\"DVD_ROOT\"/>\n"
       "  </Directory>\n"
       "</Directory>\n"
       "<Directory Key=\"MEDIAROOT\"/>\n"
       "</FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"roles.xml:4:31: warning: role 'DVD_ROOT' is never found here: an enclosing 'Directory' "
        "carries it and is found first "
        "[FolderStruct[0]/Directory[0]/Directory[0]/Directory[0]/CacheDirectoryType[0]]",
        "roles.xml:7:5: warning: role 'DVD_ROOT' is never found here: the 'Directory' at 2:3 carries "
        "it, admits every OS name this one does, and is found first "
        "[FolderStruct[0]/Directory[0]/Directory[1]/CacheDirectoryType[0]]",
        "roles.xml:8:47: warning: role 'HOTFIXES_ROOT' is listed twice on this 'Directory' "
        "[FolderStruct[0]/Directory[0]/Directory[1]/CacheDirectoryType[2]]",
        "roles.xml:14:1: warning: only the first top-level 'Directory' of a 'FolderStruct' is "
        "searched; this one never is [FolderStruct[0]/Directory[1]]"}},
      {"misnamed.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct>\n"
       "  <Directory Key=\"MEDIAROOT\" File=\"version\">\n"
       "    <Name>Updates</Name>\n"
       "    <Folder Name=\"x\"/>\n"
       "    <File Name=\"version\">stray text</File>\n"
       "  </Directory>\n"
       "</FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"misnamed.xml:2:30: error: 'File' is a child element of 'Directory', not an attribute "
        "[FolderStruct[0]/Directory[0]]",
        "misnamed.xml:3:5: error: 'Name' is an attribute of 'Directory', not a child element "
        "[FolderStruct[0]/Directory[0]/Name[0]]",
        "misnamed.xml:4:5: error: unknown element 'Folder' in 'Directory'; it holds File, Directory, "
        "CacheDirectoryType [FolderStruct[0]/Directory[0]/Folder[0]]",
        "misnamed.xml:5:26: warning: text in 'File' is ignored [FolderStruct[0]/Directory[0]/File[0]]"}},
      {"notlayout.xml", "<UpdatePatches_SPVersion Major=\"16\"/>\n",
       {"notlayout.xml:1:1: error: root element 'UpdatePatches_SPVersion' is not "
        "'UpdatePatches_CacheHierarchy': a layout document holds a cache hierarchy"}},
      {"reference.xml",
       "<UpdatePatches_CacheHierarchy><FolderStruct>\n"
       "  <Directory Name=\"a&#xD800;b\"/>\n"
       "</FolderStruct></UpdatePatches_CacheHierarchy>\n",
       {"reference.xml:2:21: error: character reference '&#xD800;' names U+D800, a surrogate code "
        "point, not a character"}},
  };
  // Unlike the first table, these documents are not given to xmllint; only lint's lines are
  // compared, in order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Problems(c.file, c.text), c.lines);
  }
}

// A format whose literal text alone is longer than any name the reader forms:
// the reader refuses it whatever the values, and lint says so, under the same
// bound (the probe's document: 128 KB of letters between two values).
TEST_F(LintTest, FormatWhoseLiteralTextOutgrowsEveryName) {
  // Two "%s" around 131072 letters make 131076 bytes. Literal text alone is over the 4096-byte
  // bound for a filled-in name, so the refusal does not depend on any value.
  const std::string format = "%s" + std::string(128 * 1024, 'L') + "%s";
  const std::string text =
      "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">\n"
      "  <Directory Key=\"VERSION|BUILD\" formatString=\"" + format + "\"/>\n"
      "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n";
  EXPECT_EQ(Problems("long.xml", text),
            std::vector<std::string>{
                "long.xml:2:34: error: formatString '" + format + "' is refused: Format string [" +
                format.substr(0, 256) + "...] of " + std::to_string(format.size()) +
                " bytes rejected: the filled-in text would be longer than 4096 bytes "
                "[FolderStruct[0]/Directory[0]/Directory[0]]"});
}

// Clean under --strict: no error, no warning; what a layout leaves out is an info.
TEST_F(LintTest, BuiltInLayoutsAreCleanAndValid) {
  // Every built-in layout must give no error or warning line and must pass the schema. Problems
  // drops infos, so a layout may still carry them; each is written as its name plus ".xml" for
  // xmllint.
  for (const test_support::BuiltIn& layout : test_support::BuiltIns()) {
    SCOPED_TRACE(layout.name);
    EXPECT_EQ(Problems(layout.name, layout.text), std::vector<std::string>());
    EXPECT_TRUE(SchemaValidates(Write(std::string(layout.name) + ".xml", layout.text)));
  }
  bool noted = false;
  for (const Finding& finding : LintLayout(test_support::BuiltInText("local"))) {
    noted = noted || (finding.severity == Severity::Info && finding.line == 2 && finding.column == 1 &&
                      finding.message == "no element carries the role 'SERVICEPACK_ROOT': a query "
                                         "for it finds nothing");
  }
  // Fails with this message if no finding matches the severity, position and text exactly; a
  // differently worded info does not count.
  EXPECT_TRUE(noted) << "the traditional local layout has no service-pack directory";
}

}  // namespace
