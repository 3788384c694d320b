// cachepath which and the version texts it gives: each reads back through
// version parse to the values the path gives, and locates the same path; a
// path whose values no version text writes gives none and names the value.

#include "Tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

using test_support::ProgramResult;

// The values a path may give a numeric version key, as the matcher reads them
// (an optional sign and digits), and whether a version text writes them.
const std::map<std::string, bool> kNumbers = {
    {"0", true},   {"7", true},   {"16", true},   {"2147483647", true},
    {"-1", false}, {"+3", false}, {"016", false}, {"2147483648", false}};
const std::map<std::string, bool> kMinors = {{"", true}, {"a", true}, {"z", true}, {"A", false}};

// A layout, one place in it, and how a path there writes the version keys.
struct Place {
  const char* layout;
  std::vector<std::string> locate;  // the query that finds the place again
  std::map<std::string, std::string> base;  // valid values of the keys the path gives
  std::string (*path)(const std::map<std::string, std::string>& keys);
};

const Place kPlaces[] = {
    {"local-sbs",
     {"--file", "VERSION_FILE"},
     {{"VERSION", "11"}, {"SPMAJOR", "16"}, {"SPMINOR", "a"}, {"TRANSACTIONID", "1234"}, {"REVISIONID", "5"}},
     [](const std::map<std::string, std::string>& k) {
       return "/r/OxMedia/" + k.at("VERSION") + ".0.0/SP" + k.at("SPMAJOR") + k.at("SPMINOR") + "_" +
              k.at("TRANSACTIONID") + "_R" + k.at("REVISIONID") + "/Unix/version";
     }},
    {"dc-sbs",
     {"--folder", "CUMULATIVEUPDATEPACK_ROOT"},
     {{"VERSION", "11"}, {"BUILD", "80"}, {"SPMAJOR", "16"}, {"SPMINOR", ""}, {"CUNUMBER", "7"}},
     [](const std::map<std::string, std::string>& k) {
       return "/r/OxUpdates/" + k.at("VERSION") + ".0.0/BUILD" + k.at("BUILD") + "/SP" + k.at("SPMAJOR") +
              k.at("SPMINOR") + "/linux-x8664/CumulativeUpdatePacks/CU" + k.at("CUNUMBER");
     }},
};

class WhichVersions : public ToolTest {};

TEST_F(WhichVersions, EveryVersionTextReadsBackAndLocatesThePath) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.layout);
    // Each key of the place takes each value in turn, the others keeping theirs.
    struct Case {
      std::string path;
      std::string key;
      std::string value;
      bool writable;
      std::map<std::string, std::string> keys;
    };
    std::vector<Case> cases;
    for (const auto& [key, base] : place.base) {
      for (const auto& [value, writable] : key == "SPMINOR" ? kMinors : kNumbers) {
        std::map<std::string, std::string> keys = place.base;
        keys[key] = value;
        const bool readable = writable && !(key == "SPMAJOR" && value == "0");
        cases.push_back({place.path(keys), key, value, readable, keys});
      }
    }
    std::vector<std::string> args{"which"};
    for (const Case& c : cases) args.push_back(c.path);
    for (const char* arg : {"--layout", place.layout, "--root", "/r", "--json"}) args.push_back(arg);
    const Json out = RunJson(args, 0);
    ASSERT_EQ(out.at("paths").size(), cases.size());

    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.path);
      const Json& matches = out.at("paths")[i].at("matches");
      ASSERT_EQ(matches.size(), 1u);
      const Json& match = matches[0];
      if (!c.writable) {
        EXPECT_TRUE(match.at("version").is_null());
        EXPECT_TRUE(match.at("revision").is_null());
        EXPECT_THAT(match.at("versionError").get<std::string>(),
                    ::testing::StartsWith(c.key + " '" + c.value + "' "));
        continue;
      }
      EXPECT_TRUE(match.at("versionError").is_null());
      ASSERT_TRUE(match.at("version").is_string());
      const std::string text = match.at("version").get<std::string>();

      // version parse reads the text back to the values the path gives.
      const Json parsed = RunJson({"version", "parse", text, "--json"}, 0);
      const Json& fields = parsed.at("fields");
      for (const auto& [key, value] : c.keys) {
        if (key == "REVISIONID") {
          EXPECT_EQ(match.at("revision"), std::stoi(value));
        } else {
          EXPECT_EQ(fields.at("VF_" + key).at("text"), value) << key;
        }
      }

      // And locates the same path.
      std::vector<std::string> locate{"locate", "--layout", place.layout, "--root", "/r", "--os",
                                      "linux-x8664", "--version", text};
      locate.insert(locate.end(), place.locate.begin(), place.locate.end());
      if (match.at("revision").is_number()) {
        locate.push_back("--revision");
        locate.push_back(std::to_string(match.at("revision").get<int>()));
      }
      const ProgramResult located = Run(locate);
      EXPECT_EQ(located.exitCode, 0) << located.err;
      EXPECT_EQ(located.out, c.path + "\n");
    }
  }
}

}  // namespace
}  // namespace cachepath_test
