// The documented limits, each just below, at and just above its bound: the
// decoder's nesting depth, a format's widths, precisions and argument numbers,
// its number of directives, the length of a filled-in path element, of a
// format's literal text, of a whole path and of the paths of one query
// together, and the longest name the path matcher reads back; and the hostile
// inputs that once asked for gigabytes, refused in a single pass.

#include <OxInstallCommonUtils/PathMatcher.h>

#include "test_reader_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace reader_test;
using OxInstallCommonUtils::sPathCalculation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kFieldLimit = 4096;      // width, precision, argument number
constexpr int kDirectiveLimit = 4096;  // directives in one format
constexpr int kLengthLimit = 4096;     // bytes of one filled-in element

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The log line of a refused format, as the reader writes it.
std::string Refusal(const std::string& format, const std::string& why) {
  if (format.size() <= 256) return "Format string [" + format + "] rejected: " + why;
  return "Format string [" + format.substr(0, 256) + "...] of " + std::to_string(format.size()) +
         " bytes rejected: " + why;
}
const std::string kFieldWhy = "a width, precision or argument number exceeds 4096";
const std::string kDirectivesWhy = "more than 4096 directives";
const std::string kLengthWhy = "the filled-in text would be longer than 4096 bytes";

// A hierarchy nested `depth` elements deep: the root, its FolderStruct, and a
// chain of Directory elements.
std::string NestedHierarchy(int depth) {
  const int directories = depth - 2;
  return "<UpdatePatches_CacheHierarchy><FolderStruct>" + Repeat("<Directory Name=\"d\">", directories) +
         Repeat("</Directory>", directories) + "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

TEST(Limits, DecoderDepth) {
  EXPECT_EQ(XMLDecoder::kMaxDepth, 256);
  const struct {
    int depth;
    bool decodes;
  } table[] = {{XMLDecoder::kMaxDepth - 1, true}, {XMLDecoder::kMaxDepth, true},
               {XMLDecoder::kMaxDepth + 1, false}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.depth);
    EXPECT_EQ(test_support::DecodeHierarchy(NestedHierarchy(row.depth)) != nullptr, row.decodes);
  }
}

// A reader whose only use here is GetKeyValue, with the log it writes to.
class FormatLimits : public ::testing::Test {
 protected:
  // The several-key GetKeyValue of `keys` through `format`, and the lines logged
  // without a level (format errors).
  std::string Fill(const std::vector<std::string>& keys, const std::string& format) {
    log_.clear();
    return reader().GetKeyValue(keys, context_, format.c_str());
  }
  std::string FillOne(const std::string& key, const std::string& format) {
    log_.clear();
    return reader().GetKeyValue(key, context_, format.c_str());
  }
  std::vector<LogLine> Errors() {
    std::vector<LogLine> errors;
    for (const LogLine& line : log_.lines()) {
      if (line.level == -1) errors.push_back(line);
    }
    return errors;
  }
  std::vector<LogLine> Refused(const std::string& format, const std::string& why) {
    return {{"GetKeyValue", -1, Refusal(format, why)}};
  }
  const XmlCacheReader& reader() { return over_.impl(); }
  void Set(const std::string& key, const std::string& value) { context_.keys[key] = value; }

  RecordingLog log_;
  ReaderOver over_{Document("<Directory Name=\"x\"/>"), log_.get(), {}};
  sPathCalculation context_;
};

TEST_F(FormatLimits, WidthPrecisionAndArgumentNumber) {
  Set("V", "11");
  const std::vector<std::string> many(kFieldLimit + 1, "V");
  const struct {
    std::string format;
    std::size_t values;  // of V
    bool accepted;
    std::string result;
  } table[] = {
      {"%" + std::to_string(kFieldLimit - 1) + "s", 1, true, std::string(kFieldLimit - 3, ' ') + "11"},
      {"%" + std::to_string(kFieldLimit) + "s", 1, true, std::string(kFieldLimit - 2, ' ') + "11"},
      {"%" + std::to_string(kFieldLimit + 1) + "s", 1, false, ""},
      {"%." + std::to_string(kFieldLimit - 1) + "s", 1, true, "11"},
      {"%." + std::to_string(kFieldLimit) + "s", 1, true, "11"},
      {"%." + std::to_string(kFieldLimit + 1) + "s", 1, false, ""},
      {"%" + std::to_string(kFieldLimit - 1) + "%", kFieldLimit - 1, true, "11"},
      {"%" + std::to_string(kFieldLimit) + "%", kFieldLimit, true, "11"},
      {"%" + std::to_string(kFieldLimit + 1) + "%", kFieldLimit + 1, false, ""},
      {"%|" + std::to_string(kFieldLimit) + "t|", 0, true, std::string(kFieldLimit, ' ')},
      {"%|" + std::to_string(kFieldLimit + 1) + "t|", 0, false, ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.format);
    const std::vector<std::string> keys(many.begin(), many.begin() + row.values);
    EXPECT_EQ(Fill(keys, row.format), row.result);
    EXPECT_EQ(Errors(), row.accepted ? std::vector<LogLine>{} : Refused(row.format, kFieldWhy));
  }
}

TEST_F(FormatLimits, Directives) {
  Set("E", "");
  Set("X", "x");
  for (int count : {kDirectiveLimit - 1, kDirectiveLimit, kDirectiveLimit + 1}) {
    SCOPED_TRACE(count);
    const bool accepted = count <= kDirectiveLimit;
    // Positional directives of an empty value, which render nothing.
    const std::string positional = Repeat("%1%", static_cast<std::size_t>(count));
    EXPECT_EQ(FillOne("E", positional), "");
    EXPECT_EQ(Errors(), accepted ? std::vector<LogLine>{} : Refused(positional, kDirectivesWhy));
    // Plain "%s", one per key: joined directly, under the same bound.
    const std::string plain = Repeat("%s", static_cast<std::size_t>(count));
    EXPECT_EQ(Fill(std::vector<std::string>(static_cast<std::size_t>(count), "E"), plain),
              accepted ? "*" : "");
    EXPECT_EQ(Errors(), accepted ? std::vector<LogLine>{} : Refused(plain, kDirectivesWhy));
  }
  // At the bound, one byte each: the longest element there is.
  EXPECT_EQ(FillOne("X", Repeat("%1%", kDirectiveLimit)), std::string(kDirectiveLimit, 'x'));
}

TEST_F(FormatLimits, FilledInLength) {
  const std::string below(kLengthLimit - 1, 'a');
  Set("BELOW", below);
  Set("AT", below + "a");
  Set("ABOVE", below + "aa");
  Set("E", "");
  Set("HUGE", std::string(100000, 'h'));
  const struct {
    std::vector<std::string> keys;
    std::string format;
    std::size_t length;  // of the result; above the bound: refused
  } table[] = {
      // The direct path: literal text and "%s" only.
      {{"BELOW"}, "%s", kLengthLimit - 1},
      {{"AT"}, "%s", kLengthLimit},
      {{"ABOVE"}, "%s", kLengthLimit + 1},
      {{"BELOW", "E"}, "%s/%s", kLengthLimit},
      {{"AT", "E"}, "%s/%s", kLengthLimit + 1},
      // Through the formatter: widths, positions, tabulation, truncation.
      {{"BELOW"}, "%1%", kLengthLimit - 1},
      {{"AT"}, "%1%", kLengthLimit},
      {{"ABOVE"}, "%1%", kLengthLimit + 1},
      {{"E", "E"}, "%4095s%s", kLengthLimit - 1},
      {{"E", "E"}, "%4096s%s", kLengthLimit},
      {{"E", "E"}, "x%4096s%s", kLengthLimit + 1},
      {{"E"}, "%s%|4096t|", kLengthLimit},
      {{"E"}, "%s%|4096t|x", kLengthLimit + 1},
      {{"HUGE"}, "%.4096s", kLengthLimit},
      {{"HUGE"}, "% .4096s", kLengthLimit},  // the space counts against the precision
      {{"HUGE"}, "%_ 4096.4096s", kLengthLimit},
      {{"HUGE"}, "%1$.4096s%1$.1s", kLengthLimit + 1},
      {{"HUGE"}, "%.0s", 0},
      // The formatter's own quirk: a space with precision 0 shows all of the value.
      {{"HUGE"}, "% .0s", 100001},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.format + " over " + row.keys.front());
    const std::string result = Fill(row.keys, row.format);
    if (row.length <= static_cast<std::size_t>(kLengthLimit)) {
      EXPECT_EQ(result.size(), row.length == 0 ? 1 : row.length);  // empty gives "*"
      EXPECT_EQ(Errors(), std::vector<LogLine>{});
    } else {
      EXPECT_EQ(result, "");
      EXPECT_EQ(Errors(), Refused(row.format, kLengthWhy));
    }
  }
}

// Literal text alone longer than a filled-in element may be: refused whatever
// the values, by the reader and by FormatStringValues (what lint reports),
// through the direct path and through the formatter, "%%" counting as one.
TEST_F(FormatLimits, LiteralText) {
  Set("E", "");
  for (int length : {kLengthLimit - 1, kLengthLimit, kLengthLimit + 1, 128 * 1024}) {
    SCOPED_TRACE(length);
    const bool accepted = length <= kLengthLimit;
    const std::string text(static_cast<std::size_t>(length), 'a');
    const std::string percent = "%%" + text.substr(1);
    const struct {
      std::string format;
      std::vector<std::string> keys;
      std::string result;  // when accepted
    } table[] = {
        {"%s" + text + "%s", {"E", "E"}, text},  // the probe's format, joined directly
        {text + "%s", {"E"}, text},
        {"%1%" + text + "%1$s", {"E"}, text},  // through the formatter
        {percent + "%s", {"E"}, "%" + text.substr(1)},
    };
    for (const auto& row : table) {
      SCOPED_TRACE(row.format.substr(0, 8));
      EXPECT_EQ(Fill(row.keys, row.format), accepted ? row.result : "");
      EXPECT_EQ(Errors(), accepted ? std::vector<LogLine>{} : Refused(row.format, kLengthWhy));
      std::string error;
      const long values = OxInstallCommonUtils::FormatStringValues(row.format.c_str(), error);
      EXPECT_EQ(values, accepted ? static_cast<long>(row.keys.size()) : -1);
      EXPECT_EQ(error, accepted ? "" : Refusal(row.format, kLengthWhy));
    }
  }
}

// The path matcher reads back only names the reader can form: a name of two
// values of one character or more around literal text is at most 4096 bytes,
// so literal text of 4094 bytes reads back and 4095 does not (a component
// longer than the name can be is refused without being read); literal text
// above the bound is the reader's format error. The placeholder, which the
// reader writes for the refusal, still matches.
TEST(Limits, NamesThePathMatcherReadsBack) {
  const std::string tooLong = "its name would be longer than 4096 bytes whatever the values";
  const struct {
    int literal;
    std::string reason;  // why the name is not read back; empty when it is
  } table[] = {
      {kLengthLimit - 3, ""},
      {kLengthLimit - 2, ""},
      {kLengthLimit - 1, tooLong},
      {kLengthLimit, tooLong},
      {kLengthLimit + 1, "its format fails for 2 value(s): " +
                             Refusal("%s" + std::string(kLengthLimit + 1, 'a') + "%s", kLengthWhy)},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.literal);
    const std::string literal(static_cast<std::size_t>(row.literal), 'a');
    const auto hierarchy = test_support::DecodeHierarchy(
        Document("<Directory Key=\"MEDIAROOT\"><Directory Key=\"VERSION|BUILD\" formatString=\"%s" +
                 literal + "%s\"/></Directory>"));
    ASSERT_NE(hierarchy, nullptr);
    const OxInstallCommonUtils::PathMatcher matcher(*hierarchy, {{"MEDIAROOT", "r"}}, "/");
    const auto matches = matcher.Match("r/1" + literal + "8");
    if (row.reason.empty()) {
      ASSERT_EQ(matches.size(), 1u);
      EXPECT_EQ(matches[0].keys, (KeyMap{{"BUILD", "8"}, {"VERSION", "1"}}));
      EXPECT_TRUE(matcher.UnreadableNames().empty());
      // One byte more than the bound leaves is refused at once.
      OxInstallCommonUtils::PathMatcher::Cost cost;
      EXPECT_TRUE(matcher.Match("r/1" + literal + std::string(kLengthLimit - row.literal, '8'), &cost).empty());
      EXPECT_LT(cost.steps, 10u);
    } else {
      EXPECT_TRUE(matches.empty());
      ASSERT_EQ(matcher.UnreadableNames().size(), 1u);
      EXPECT_EQ(matcher.UnreadableNames()[0].reason, row.reason);
    }
    EXPECT_EQ(matcher.Match("r/*").size(), 1u);
  }
}

// The inputs of the hostile probe: each once rendered hundreds of megabytes or
// more (or spent them on reporting an error); each is refused now.
TEST_F(FormatLimits, ProbesThatAskedForGigabytes) {
  Set("V", "16");
  Set("BIG", std::string(64 * 1024, 'b'));
  const struct {
    const char* name;
    std::string format;
    std::vector<std::string> keys;
    std::string why;
  } table[] = {
      {"a 4096-wide directive 131072 times", Repeat("%1$4096s", 131072), {"V"}, kDirectivesWhy},
      {"a 64 KB value 20000 times", Repeat("%1%", 20000), {"BIG"}, kDirectivesWhy},
      {"a 64 KB value 100 times", Repeat("%1%", 100), {"BIG"}, kLengthWhy},
      {"20000 keys of 64 KB", Repeat("%s", 20000), std::vector<std::string>(20000, "BIG"),
       kDirectivesWhy},
      {"40 keys of 64 KB", Repeat("%s", 40), std::vector<std::string>(40, "BIG"), kLengthWhy},
      {"five million directives for one value", Repeat("%s", 5000000), {"V"}, kDirectivesWhy},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Fill(row.keys, row.format), "");
    EXPECT_EQ(Errors(), Refused(row.format, row.why));
  }
}

// Paths: a key of the reader's map names a Directory, another the File below
// it, so that a path of any length comes from a small document.
constexpr std::size_t kPathLimit = 4095;               // bytes of one path
constexpr std::size_t kQueryPathsLimit = 1024 * 1024;  // bytes of the paths of one query

std::string PathRefusal(const std::string& path) {
  return "Path [" + path.substr(0, 256) + "...] rejected: longer than 4095 bytes";
}
const std::string kQueryPathsRefusal =
    "File locations rejected: their paths together would be longer than 1048576 bytes";

std::vector<LogLine> Failures(RecordingLog& log) {
  std::vector<LogLine> failures;
  for (const LogLine& line : log.lines()) {
    if (line.level == -1) failures.push_back(line);
  }
  return failures;
}

const std::string kPathLayout = Document(
    "<Directory Key=\"MEDIAROOT\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/>"
    "<Directory Key=\"D\"><CacheDirectoryType Type=\"DVD_ROOT\"/>"
    "<File Key=\"F\"><CacheFileType Type=\"VERSION_FILE\"/></File>"
    "</Directory></Directory>");

TEST(PathLimits, WholePath) {
  enum Query { kFolder, kFile, kFiles };
  const char* const kFileFunction = "CalculatePathToItemFromDirs<UpdatePatches::File>";
  const char* const kWalkFunction = "SearchChildItemsAndSetPaths";
  const struct {
    const char* name;
    Query query;
    std::size_t directory;  // length of the Directory's name; the File's makes up the rest
    std::size_t length;     // of the path, "/r/" included
    const char* refusedBy;  // where a path longer than the bound is refused
  } table[] = {
      {"folder", kFolder, kPathLimit - 4, kPathLimit - 1, "ConcatenateDirs"},
      {"folder", kFolder, kPathLimit - 3, kPathLimit, "ConcatenateDirs"},
      {"folder", kFolder, kPathLimit - 2, kPathLimit + 1, "ConcatenateDirs"},
      {"file by role, its name makes the length", kFile, 10, kPathLimit - 1, kFileFunction},
      {"file by role, its name makes the length", kFile, 10, kPathLimit, kFileFunction},
      {"file by role, its name makes the length", kFile, 10, kPathLimit + 1, kFileFunction},
      {"file by role, the directories alone too long", kFile, kPathLimit - 2, kPathLimit + 3,
       "ConcatenateDirs"},
      {"every file of a role", kFiles, 10, kPathLimit - 1, kWalkFunction},
      {"every file of a role", kFiles, 10, kPathLimit, kWalkFunction},
      {"every file of a role", kFiles, 10, kPathLimit + 1, kWalkFunction},
      {"every file of a role, the directories alone too long", kFiles, kPathLimit - 2,
       kPathLimit + 3, "ConcatenateDirs"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(row.length) + " bytes");
    const std::string directory(row.directory, 'd');
    const std::size_t file = row.query == kFolder ? 0 : row.length - 4 - row.directory;
    const std::string path =
        "/r/" + directory + (row.query == kFolder ? "" : "/" + std::string(file, 'f'));
    ASSERT_EQ(path.size(), row.length);
    RecordingLog log;
    ReaderOver over(kPathLayout, log.get(),
                    {{"MEDIAROOT", "/r"}, {"D", directory}, {"F", std::string(file, 'f')}});
    log.clear();
    std::vector<std::string> got;
    if (row.query == kFiles) {
      got = over.reader->GetFileLocations(UpdatePatches::VERSION_FILE, "", WorkedVersion(), false);
    } else {
      const std::string one =
          row.query == kFolder
              ? over.reader->GetFolderLocation(UpdatePatches::DVD_ROOT, "", WorkedVersion(), false)
              : over.reader->GetFileLocation(UpdatePatches::VERSION_FILE, "", WorkedVersion(), false);
      if (!one.empty()) got.push_back(one);
    }
    if (row.length <= kPathLimit) {
      EXPECT_EQ(got, std::vector<std::string>{path});
      EXPECT_THAT(Failures(log), IsEmpty());
    } else {
      EXPECT_THAT(got, IsEmpty());
      EXPECT_THAT(Failures(log), ElementsAre(LogLine{row.refusedBy, -1, PathRefusal(path)}));
    }
  }
}

// The bound holds for the path as assembled, before a relative query strips
// the root from it: the caller opens it below that root.
TEST(PathLimits, RelativePathsAreBoundAsAWhole) {
  const std::string directory(kPathLimit - 2, 'd');
  RecordingLog log;
  ReaderOver over(kPathLayout, log.get(), {{"MEDIAROOT", "/r"}, {"D", directory}, {"F", "f"}});
  log.clear();
  EXPECT_EQ(over.reader->GetFolderLocation(UpdatePatches::DVD_ROOT, "", WorkedVersion(), true), "");
  EXPECT_THAT(Failures(log),
              ElementsAre(LogLine{"ConcatenateDirs", -1, PathRefusal("/r/" + directory)}));
}

// 256 paths of 4095 bytes and one of `last` bytes: 1048320 + `last` in all.
class QueryPathsLimit : public ::testing::Test {
 protected:
  static std::string Layout() {
    return Document("<Directory Key=\"MEDIAROOT\"><CacheDirectoryType Type=\"DVD_ROOT\"/>" +
                    Repeat("<File Key=\"L\"><CacheFileType Type=\"VERSION_FILE\"/></File>", 256) +
                    "<File Key=\"S\"><CacheFileType Type=\"VERSION_FILE\"/></File></Directory>");
  }
  static KeyMap Keys(std::size_t last) {
    return {{"MEDIAROOT", "/r"}, {"L", std::string(kPathLimit - 3, 'l')}, {"S", std::string(last - 3, 's')}};
  }
};

TEST_F(QueryPathsLimit, GetFileLocations) {
  const std::string layout = Layout();
  for (std::size_t total : {kQueryPathsLimit - 1, kQueryPathsLimit, kQueryPathsLimit + 1}) {
    SCOPED_TRACE(total);
    const std::size_t last = total - 256 * kPathLimit;
    RecordingLog log;
    ReaderOver over(layout, log.get(), Keys(last));
    for (bool relative : {false, true}) {
      SCOPED_TRACE(relative ? "relative" : "absolute");
      log.clear();
      const std::vector<std::string> paths =
          over.reader->GetFileLocations(UpdatePatches::VERSION_FILE, "", WorkedVersion(), relative);
      if (total <= kQueryPathsLimit) {
        ASSERT_EQ(paths.size(), 257u);
        std::size_t bytes = 0;
        for (const std::string& path : paths) bytes += path.size();
        EXPECT_EQ(bytes, relative ? total - 257 * 3 : total);
        EXPECT_THAT(Failures(log), IsEmpty());
      } else {
        EXPECT_THAT(paths, IsEmpty());
        EXPECT_THAT(Failures(log), ElementsAre(LogLine{"SearchChildItemsAndSetPaths", -1,
                                                       kQueryPathsRefusal}));
      }
    }
  }
}

// The search members refuse alike: what they added is taken back, what the
// context held before stays, and the result says so.
TEST_F(QueryPathsLimit, SearchMembersTakeBackWhatTheyAdded) {
  RecordingLog log;
  ReaderOver over(Layout(), log.get(), Keys(kQueryPathsLimit - 256 * kPathLimit + 1));
  XmlCacheReader& reader = over.impl();
  {
    sPathCalculation context("", WorkedVersion());
    context.paths.push_back("kept");
    EXPECT_EQ(reader.SetItemPathsRecursive(UpdatePatches::VERSION_FILE, context, nullptr), -1);
    EXPECT_THAT(context.paths, ElementsAre("kept"));
    EXPECT_TRUE(context.dirs.empty());
  }
  {
    sPathCalculation context("", WorkedVersion());
    context.paths.push_back("kept");
    context.dirs.push(&over.top());
    EXPECT_EQ(reader.SearchChildItemsAndSetPaths(UpdatePatches::VERSION_FILE, context, &over.top()), -1);
    EXPECT_THAT(context.paths, ElementsAre("kept"));
  }
  {
    sPathCalculation context("", WorkedVersion());
    EXPECT_THAT(reader.GetPathsToItems(UpdatePatches::VERSION_FILE, context), IsEmpty());
  }
}

// The hostile probe's layout: 250 nested Directory elements named by
// "%4000s" around 500 File elements of one role, 59 KB that once listed 500
// paths of about 1 MB each. Each path is refused now, and the first refusal
// ends the search: one line, and the names of a few elements formed.
TEST(PathLimits, ProbeThatListedHalfAGigabyte) {
  const std::string files = [] {
    std::string text;
    for (int i = 0; i < 500; ++i) {
      text += "<File Name=\"f" + std::to_string(i) + "\"><CacheFileType Type=\"VERSION_FILE\"/></File>";
    }
    return text;
  }();
  const std::string layout =
      Document("<Directory Key=\"MEDIAROOT\">" +
               Repeat("<Directory Key=\"VERSION\" formatString=\"%4000s\">", 250) + files +
               Repeat("</Directory>", 250) + "</Directory>");
  RecordingLog log(20);
  ReaderOver over(layout, log.get(), {{"MEDIAROOT", "/r"}});
  const std::string path = "/r/" + std::string(3998, ' ') + "11/" + std::string(3998, ' ') + "11";
  for (bool every : {false, true}) {
    SCOPED_TRACE(every ? "GetFileLocations" : "GetFileLocation");
    log.clear();
    if (every) {
      EXPECT_THAT(over.reader->GetFileLocations(UpdatePatches::VERSION_FILE, "", WorkedVersion(), false),
                  IsEmpty());
    } else {
      EXPECT_EQ(over.reader->GetFileLocation(UpdatePatches::VERSION_FILE, "", WorkedVersion(), false), "");
    }
    EXPECT_THAT(Failures(log), ElementsAre(LogLine{"ConcatenateDirs", -1, PathRefusal(path)}));
    std::size_t names = 0;
    for (const LogLine& line : log.lines()) names += line.function == "GetElementString";
    EXPECT_LE(names, 4u);
  }
}

}  // namespace
