// Paths the location queries form, mapped back by the path matcher: for every
// built-in layout, every role, a table of OS names and versions, and for
// generated layouts, the path comes back to an element of that role and to the
// key values that formed it, as far as the path carries them.

#include <OxInstallCommonUtils/PathMatcher.h>

#include "test_reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>

namespace {

using namespace reader_test;
using namespace OxInstallCommonUtils;

const std::vector<std::string>& UnixNames() {
  static const std::vector<std::string> names = {
      "aix-ppc",   "aix-ppc-32", "dwn-x86",       "fbsd-x86",   "fbsd-x8664",
      "hp-ia64",   "linux-ppc64", "linux-s390",   "linux-s390-31", "linux-x86",
      "linux-x8664", "sol-sparc", "sol-sparc-x86", "sol-x86",    "sol-x8664",
      "linux-ppc64-le", "aix52-32", "dwn-x8664",   "linux-arm64"};
  return names;
}

std::vector<std::string> OsNames() {
  std::vector<std::string> names = UnixNames();
  // Windows names, the wrong letter case, a name of no family, and none.
  for (const char* name : {"WinX64", "Windows", "winx64", "WINDOWS", "LINUX-X8664", "Sol-Sparc",
                           "plan9", ""}) {
    names.emplace_back(name);
  }
  return names;
}

FullVersion MakeVersion(int version, int build, int major, int minor, int transaction,
                        int revision, int updatePack) {
  FullVersion full(_SPVersion(major, minor, transaction, revision), _UPVersion(updatePack, 0, ""));
  full.Set(VF_VERSION, version);
  full.Set(VF_BUILD, build);
  return full;
}

struct NamedVersion {
  const char* label;
  FullVersion version;
};

std::vector<NamedVersion> Versions() {
  return {{"worked", WorkedVersion()},
          {"minor a", MakeVersion(11, 80, 16, 1, 1234, 5, 0)},
          {"minor c, update pack 12", MakeVersion(12, 3, 2, 3, 99, 0, 12)},
          {"negative numbers", MakeVersion(-1, -80, 16, 0, -5, -7, -3)},
          {"largest", MakeVersion(2147483647, 1, 1, 26, 2147483647, 1, 2147483647)},
          {"no version", ZeroVersion()}};
}

bool IsFileKind(const LayoutElement& element, bool file) { return element.isFile() == file; }

template <class Role>
bool HasRole(const LayoutElement& element, Role role) {
  if constexpr (std::is_same_v<Role, UpdatePatches::DirectoryType>) {
    return std::find(element.directoryRoles.begin(), element.directoryRoles.end(), role) !=
           element.directoryRoles.end();
  } else {
    return std::find(element.fileRoles.begin(), element.fileRoles.end(), role) !=
           element.fileRoles.end();
  }
}

// What one forward path must map back to. Returns a description of the first
// fault, or the empty string.
struct Expectation {
  const PathMatcher* matcher;
  std::string os;
  const FullVersion* version;
  bool carriedKeysComplete;  // every key on the element's way must be read back
};

template <class Role>
std::string CheckPath(const Expectation& expect, Role role, bool file, const std::string& path,
                      const IFolderStruct& reader) {
  const std::vector<PathMatch> matches = expect.matcher->Match(path);
  const sPathCalculation context(expect.os, *expect.version);
  std::string faults;
  for (const PathMatch& match : matches) {
    const LayoutElement& element = *match.element;
    if (!IsFileKind(element, file) || !HasRole(element, role)) continue;
    std::ostringstream fault;
    // The values read back are the ones the query formed the names from.
    for (const auto& [key, value] : match.keys) {
      auto formed = context.keys.find(key);
      if (formed == context.keys.end() || formed->second != value) {
        fault << key << " read as '" << value << "', formed from '"
              << (formed == context.keys.end() ? "(unset)" : formed->second) << "'; ";
      }
    }
    // An OS name the path leaves open is among the ones the filters admit.
    auto admitted = element.admitted.find("OSNAME");
    if (match.keys.count("OSNAME") == 0 && admitted != element.admitted.end()) {
      const bool listed = std::any_of(admitted->second.begin(), admitted->second.end(),
                                      [&](const std::string& name) {
                                        return strcasecmp(name.c_str(), expect.os.c_str()) == 0;
                                      });
      if (!listed) fault << "OS '" << expect.os << "' is not among the admitted names; ";
    }
    if (expect.carriedKeysComplete) {
      for (QueryKey key : element.pathKeys) {
        // The empty OS name shows as the placeholder.
        if (key == QueryKey::kOsName && expect.os.empty()) continue;
        if (match.keys.count(QueryKeyName(key)) == 0) {
          fault << QueryKeyName(key) << " is not read back; ";
        }
      }
      // The version read back forms the same path again.
      FullVersion implied;
      if (match.keys.count("SPMAJOR") != 0) {
        if (!ImpliedVersion(match, implied)) {
          fault << "no version implied; ";
        } else if constexpr (std::is_same_v<Role, UpdatePatches::DirectoryType>) {
          if (reader.GetFolderLocation(role, expect.os, implied, false) != path) {
            fault << "the implied version " << implied.formatted_str(FS_FULL)
                  << " locates elsewhere; ";
          }
        } else {
          const std::vector<std::string> again = reader.GetFileLocations(role, expect.os, implied, false);
          if (std::find(again.begin(), again.end(), path) == again.end()) {
            fault << "the implied version " << implied.formatted_str(FS_FULL)
                  << " locates elsewhere; ";
          }
        }
      }
    }
    if (fault.str().empty()) return std::string();
    faults += element.position + ": " + fault.str();
  }
  return "path " + path + " (OS '" + expect.os + "'): " +
         (faults.empty() ? std::to_string(matches.size()) + " match(es), none of the role" : faults);
}

// The cursor, walked component by component as a directory walk would, stands
// at the same elements as Match.
std::string CheckCursor(const PathMatcher& matcher, const std::string& root, const std::string& path,
                        bool file) {
  const std::string& separator = matcher.Separator();
  if (path.compare(0, root.size() + separator.size(), root + separator) != 0) return std::string();
  PathMatcher::Cursor cursor = matcher.Start(root);
  PathMatcher::Cursor next;  // reused from step to step, as a directory walk does
  std::string rest = path.substr(root.size() + separator.size());
  for (;;) {
    const std::size_t cut = rest.find(separator);
    const bool last = cut == std::string::npos;
    const auto kind = last && file ? PathMatcher::Kind::kFile : PathMatcher::Kind::kDirectory;
    matcher.Step(cursor, rest.substr(0, cut), kind, next);
    std::swap(cursor, next);
    if (last) break;
    rest.erase(0, cut + separator.size());
  }
  std::vector<const LayoutElement*> walked;
  for (const PathMatch& match : matcher.Matches(cursor)) walked.push_back(match.element);
  std::vector<const LayoutElement*> matched;
  for (const PathMatch& match : matcher.Match(path)) {
    if (match.element->isFile() == file) matched.push_back(match.element);
  }
  return walked == matched ? std::string() : "the walk to " + path + " stands elsewhere";
}

// Every role of `matcher`'s elements, for the queries to ask.
std::set<UpdatePatches::DirectoryType> DirectoryRoles(const PathMatcher& matcher) {
  std::set<UpdatePatches::DirectoryType> roles;
  for (const LayoutElement& element : matcher.Elements()) {
    roles.insert(element.directoryRoles.begin(), element.directoryRoles.end());
  }
  return roles;
}
std::set<UpdatePatches::FileType> FileRoles(const PathMatcher& matcher) {
  std::set<UpdatePatches::FileType> roles;
  for (const LayoutElement& element : matcher.Elements()) {
    roles.insert(element.fileRoles.begin(), element.fileRoles.end());
  }
  return roles;
}

struct RoundTripCount {
  std::size_t paths = 0;
  std::set<std::string> rolesSeen;
};

// Asks every role of the layout for `os` and `version` and checks each path.
void RoundTrip(const std::string& text, const KeyMap& keys, const std::string& separator,
               const std::string& os, const FullVersion& version, bool carriedKeysComplete,
               RoundTripCount& count, std::vector<std::string>& faults) {
  RecordingLog log;
  ReaderOver over(text, log.get(), keys, version, separator);
  if (over.reader == nullptr) {
    faults.push_back("no reader");
    return;
  }
  const PathMatcher matcher(*over.hierarchy, keys, separator);
  const Expectation expect{&matcher, os, &version, carriedKeysComplete};
  const std::string root = keys.count("MEDIAROOT") ? keys.at("MEDIAROOT") : "MEDIAROOT";
  for (UpdatePatches::DirectoryType role : DirectoryRoles(matcher)) {
    const std::string path = over.reader->GetFolderLocation(role, os, version, false);
    if (path.empty()) continue;
    ++count.paths;
    count.rolesSeen.insert(UpdatePatches::DirectoryTypeInfo().NameOf(role));
    std::string fault = CheckPath(expect, role, false, path, *over.reader);
    if (fault.empty()) fault = CheckCursor(matcher, root, path, false);
    if (!fault.empty()) faults.push_back(fault);
  }
  for (UpdatePatches::FileType role : FileRoles(matcher)) {
    for (const std::string& path : over.reader->GetFileLocations(role, os, version, false)) {
      ++count.paths;
      count.rolesSeen.insert(UpdatePatches::FileTypeInfo().NameOf(role));
      std::string fault = CheckPath(expect, role, true, path, *over.reader);
      if (fault.empty()) fault = CheckCursor(matcher, root, path, true);
      if (!fault.empty()) faults.push_back(fault);
    }
  }
}

TEST(PathMatcherRoundTrip, EveryBuiltInLayoutRoleOsAndVersion) {
  for (const BuiltIn& layout : BuiltIns()) {
    SCOPED_TRACE(layout.name);
    for (const char* separator : {"/", "::"}) {
      const KeyMap keys = {{"MEDIAROOT", std::string(separator) + "var" + separator + "cache"}};
      RoundTripCount count;
      std::vector<std::string> faults;
      for (const std::string& os : OsNames()) {
        for (const NamedVersion& version : Versions()) {
          // Without a version the names show key names and placeholders.
          const bool versioned = version.version.Get(VF_SPMAJOR) > 0;
          RoundTrip(layout.text, keys, separator, os, version.version, versioned, count, faults);
        }
      }
      EXPECT_EQ(faults, std::vector<std::string>()) << separator;
      // Every role of the layout came through for some OS name.
      RecordingLog log;
      ReaderOver over(layout.text, log.get(), keys, WorkedVersion(), separator);
      const PathMatcher matcher(*over.hierarchy, keys, separator);
      std::set<std::string> roles;
      for (auto role : DirectoryRoles(matcher)) roles.insert(UpdatePatches::DirectoryTypeInfo().NameOf(role));
      for (auto role : FileRoles(matcher)) roles.insert(UpdatePatches::FileTypeInfo().NameOf(role));
      EXPECT_EQ(count.rolesSeen, roles);
      RecordProperty(std::string(layout.name) + (separator[0] == '/' ? "" : " ::") + " paths",
                     static_cast<int>(count.paths));
      EXPECT_GT(count.paths, 1000u);
      EXPECT_TRUE(matcher.UnreadableNames().empty());
    }
  }
}

// Random layouts: names fixed, formed from one or several query keys through
// formats, from a key of the key map, or the OS name; filters over a small set
// of OS names; roles anywhere. Paths are formed by the reader and read back.
class LayoutGenerator {
 public:
  explicit LayoutGenerator(std::uint32_t seed) : random_(seed) {}

  // A document, and whether every name reads back one way only.
  std::string Layout(const std::string& root, bool& unambiguous) {
    unambiguous = true;
    unambiguous_ = &unambiguous;
    std::string body = "<Directory Key=\"MEDIAROOT\"><CacheDirectoryType Type=\"MEDIA_ROOT\"/>";
    body += Children(0);
    body += "</Directory>";
    static_cast<void>(root);
    std::string defaults;
    if (Chance(0.3)) defaults = "<DefaultValues><KeyValue Name=\"PRODUCT\" Value=\"" + Word() + "\"/></DefaultValues>";
    return Document(body + defaults);
  }

  FullVersion Version() {
    return MakeVersion(Int(-5, 50), Int(-5, 999), Int(1, 40), Int(0, 26), Int(-10, 99999),
                       Int(-5, 20), Int(-5, 30));
  }
  std::string Os() { return Pick(kOsPool); }
  std::string Word() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    std::string word;
    const int length = Int(1, 8);
    for (int i = 0; i < length; ++i) word += kLetters[Int(0, sizeof kLetters - 2)];
    return word;
  }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  static constexpr const char* kOsPool[] = {"linux-x8664", "WinX64", "aix-ppc", "sol-sparc",
                                            "Mac_OS"};
  static constexpr const char* kQueryKeys[] = {"VERSION", "BUILD", "SPMAJOR", "SPMINOR",
                                               "TRANSACTIONID", "REVISIONID", "CUNUMBER", "OSNAME"};

  template <std::size_t N>
  std::string Pick(const char* const (&items)[N]) {
    return items[Int(0, static_cast<int>(N) - 1)];
  }

  std::string Roles(bool file) {
    const RkEnumInfo& info = file ? UpdatePatches::FileTypeInfo() : UpdatePatches::DirectoryTypeInfo();
    std::string roles;
    const int count = Chance(0.6) ? Int(1, 2) : 0;
    for (int i = 0; i < count; ++i) {
      roles += std::string(file ? "<CacheFileType" : "<CacheDirectoryType") + " Type=\"" +
               info.values[Int(0, static_cast<int>(info.count) - 1)].name + "\"/>";
    }
    return roles;
  }

  // Literal text for a format: no '%', no separator character, nothing that
  // runs into a value of a neighbouring grammar.
  std::string Text() {
    static const char* const kTexts[] = {"SP", "_", "_R", ".0.0", "BUILD", "CU", "x", "-v", "~"};
    return kTexts[Int(0, 8)];
  }

  // The attributes that name an element.
  std::string Name(bool file) {
    switch (Int(0, file ? 4 : 5)) {
      case 0:
        return "Name=\"" + Word() + "\"";
      case 1: {
        const std::string key = Pick(kQueryKeys);
        if (key == "OSNAME" || key == "SPMINOR") {
          // A value of these grammars is found by what follows it.
          return "Key=\"" + key + "\" formatString=\"" + Text() + "%s" + "\"";
        }
        return "Key=\"" + key + "\" formatString=\"" + Text() + "%s" + Text() + "\"";
      }
      case 2: {
        // Several keys; adjacent values make a name that reads several ways.
        const int count = Int(2, 3);
        std::string keys;
        std::string format = Text();
        for (int i = 0; i < count; ++i) {
          const std::string key = Pick(kQueryKeys);
          keys += (i ? "|" : "") + key;
          const bool adjacent = Chance(0.3);
          format += "%s";
          if (adjacent || key == "OSNAME" || key == "SPMINOR") *unambiguous_ = false;
          if (!adjacent || i + 1 == count) format += Text();
        }
        return "Key=\"" + keys + "\" formatString=\"" + format + "\"";
      }
      case 3:
        return "Key=\"PRODUCT\" formatString=\"p%s\"";
      case 4:
        return "Variable=\"OSNAME\"";
      default: {
        // A filtered family directory.
        std::string alternatives;
        for (const char* os : kOsPool) {
          if (Chance(0.5)) alternatives += std::string(alternatives.empty() ? "" : "|") + os;
        }
        if (alternatives.empty()) alternatives = kOsPool[0];
        return "Name=\"" + Word() + "\" Variable=\"OSNAME\" checkValue=\"" + alternatives + "\"";
      }
    }
  }

  std::string Children(int depth) {
    std::string out;
    const int files = Int(0, 3);
    for (int i = 0; i < files; ++i) {
      out += "<File " + Name(true) + ">" + Roles(true) + "</File>";
    }
    if (depth >= 4) return out;
    const int directories = Int(0, 3);
    for (int i = 0; i < directories; ++i) {
      out += "<Directory " + Name(false) + ">" + Roles(false) + Children(depth + 1) + "</Directory>";
    }
    return out;
  }

  std::mt19937 random_;
  bool* unambiguous_ = nullptr;
};

TEST(PathMatcherRoundTrip, GeneratedLayoutsAndVersions) {
  RoundTripCount count;
  std::size_t unambiguousLayouts = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LayoutGenerator generate(seed);
    const char* separator = seed % 3 == 0 ? "::" : (seed % 3 == 1 ? "/" : "\\");
    const std::string root = std::string("top") + separator + "cache";
    bool unambiguous = true;
    const std::string text = generate.Layout(root, unambiguous);
    unambiguousLayouts += unambiguous;
    KeyMap keys = {{"MEDIAROOT", root}};
    if (generate.Chance(0.5)) keys["PRODUCT"] = generate.Word();
    std::vector<std::string> faults;
    for (int query = 0; query < 4; ++query) {
      RoundTrip(text, keys, separator, generate.Os(), generate.Version(), unambiguous, count, faults);
    }
    ASSERT_EQ(faults, std::vector<std::string>()) << text;
  }
  RecordProperty("paths", static_cast<int>(count.paths));
  RecordProperty("unambiguousLayouts", static_cast<int>(unambiguousLayouts));
  EXPECT_GT(count.paths, 3000u);
  EXPECT_GT(unambiguousLayouts, 50u);
}

}  // namespace
