// The JSON that each cachepath subcommand prints has the shape its README block
// documents: every key, in order, with a value of a documented type.

#include "Tool.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cachepath_test {
namespace {

namespace fs = std::filesystem;

// The blocks of the README that follow a "<!-- shape: NAME -->" line, by name.
std::map<std::string, Json> ReadmeShapes() {
  // Reads the whole README into one string, then walks each "<!-- shape: " marker in turn; the
  // name runs up to the next " -->", and the shape is the body of the first json fence after it,
  // so a later marker with an already seen name replaces the earlier shape.
  std::ifstream in(OXICU_README);
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  std::map<std::string, Json> shapes;
  const std::string marker = "<!-- shape: ";
  for (std::size_t at = readme.find(marker); at != std::string::npos;
       at = readme.find(marker, at + 1)) {
    const std::size_t nameEnd = readme.find(" -->", at);
    const std::string name = readme.substr(at + marker.size(), nameEnd - at - marker.size());
    const std::size_t open = readme.find("```json\n", nameEnd);
    const std::size_t close = readme.find("\n```", open);
    // The 8 skipped characters are the fence opener "```json\n", and the body ends just before the
    // closing "\n```".
    shapes[name] = Json::parse(readme.substr(open + 8, close - open - 8));
  }
  return shapes;
}

// Why `value` does not have `shape`, or empty when it does (the notation is the
// README's: type names joined by "|", "@name" for a named shape, an array of one
// element shape, "*" for data keys, "?" after an optional key).
std::string Mismatch(const Json& value, const Json& shape, const std::string& where,
                     const std::map<std::string, Json>& named) {
  // A string shape is a list of alternatives tried left to right, and the first that fits returns
  // empty; "number" accepts only integers. For "string|null" against 1, nothing fits, so the
  // result is "$.s: 1 is not string|null".
  if (shape.is_string()) {
    std::stringstream alternatives(shape.get<std::string>());
    std::string type;
    std::string last;
    while (std::getline(alternatives, type, '|')) {
      if (type == "string" && value.is_string()) return "";
      if (type == "number" && value.is_number_integer()) return "";
      if (type == "boolean" && value.is_boolean()) return "";
      if (type == "null" && value.is_null()) return "";
      // For an "@name" alternative the named shape is checked recursively, and its own, deeper
      // message is kept, so that a failure inside a named shape is reported at its exact place and
      // not as a plain type mismatch.
      if (type.rfind('@', 0) == 0) {
        last = Mismatch(value, named.at(type.substr(1)), where, named);
        if (last.empty()) return "";
      }
    }
    return last.empty() ? where + ": " + value.dump() + " is not " + shape.get<std::string>()
                        : last;
  }
  // An array shape holds one element shape that every element must fit, so an empty array always
  // matches; the index goes into the path, as in "$.list[0].next[0].a".
  if (shape.is_array()) {
    if (!value.is_array()) return where + ": not an array";
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string error =
          Mismatch(value[i], shape[0], where + "[" + std::to_string(i) + "]", named);
      if (!error.empty()) return error;
    }
    return "";
  }
  if (!value.is_object()) return where + ": not an object";
  // A "*" key marks an object whose keys are data: any keys are allowed, and every value must fit
  // the one shape under "*".
  if (shape.contains("*")) {
    for (const auto& [key, item] : value.items()) {
      std::string error = Mismatch(item, shape["*"], where + "." + key, named);
      if (!error.empty()) return error;
    }
    return "";
  }
  // Keys are compared in order with a single cursor over the value's fields: a matching key
  // advances the cursor, and an absent optional key is skipped without advancing it. A key out of
  // order fails, as in "expected key \"s\", found \"list\"", and a field still left after the
  // shape ends is undocumented.
  auto field = value.begin();
  for (const auto& [spelled, itemShape] : shape.items()) {
    const bool optional = spelled.back() == '?';
    const std::string key = optional ? spelled.substr(0, spelled.size() - 1) : spelled;
    if (field == value.end() || field.key() != key) {
      if (optional) continue;
      return where + ": expected key \"" + key + "\", found " +
             (field == value.end() ? std::string("the end") : "\"" + field.key() + "\"");
    }
    std::string error = Mismatch(field.value(), itemShape, where + "." + key, named);
    if (!error.empty()) return error;
    ++field;
  }
  return field == value.end() ? "" : where + ": undocumented key \"" + field.key() + "\"";
}

class JsonShapes : public ToolTest {
 protected:
  // Parsed once for each fixture instance, so every case in a test is checked against the same
  // README.
  const std::map<std::string, Json> shapes_ = ReadmeShapes();
};

TEST_F(JsonShapes, EverySubcommandPrintsItsDocumentedShape) {
  const fs::path root = scratch() / "cache";
  fs::create_directories(root / "FeatureReleasesInfo.xml");  // a directory where a file belongs
  // A download centre build with a service pack, loose updates, and a second
  // path to them.
  const fs::path dc = scratch() / "dc";
  const fs::path build = dc / "OxUpdates" / "11.0.0" / "BUILD80";
  fs::create_directories(build / "SP16" / "linux-x8664");
  fs::create_directories(build / "linux-x8664" / "Updates");
  fs::create_directory_symlink("linux-x8664", build / "aix-ppc");
  const std::vector<std::string> worked = {
      "--layout", "local-sbs",   "--root",    root.string(),
      "--os",     "linux-x8664", "--version", "V11B80SP16_1234:UP7_0"};
  // Takes the head by value and returns an extended copy, so `worked` can be appended to several
  // argument lists.
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct {
    const char* shape;
    std::vector<std::string> args;
    int exitCode;
    const char* mustHold;  // a key path the output must hold, so that nested shapes are checked
  } cases[] = {
      {"locate",
       {"locate", "--json", "--file", "VERSION_FILE", "--layout", "dc-new", "--os", "WinX64"},
       0,
       "/unresolved/0/keys/0"},
      {"locate",
       with({"locate", "--json", "--explain", "--all", "BINARY_INFO_FILE", "--relative"}, worked),
       0, "/explain/found/1/elements/3/keys/3"},
      {"locate", with({"locate", "--json", "--explain", "--name", "nothing.xml"}, worked), 1,
       "/explain/walk/children/0/children/0/children/0/children/0"},
      {"table",
       {"table", "--json", "--layout", "dc-new", "--os", "WinX64"},
       0,
       "/fileLocations/BINARY_INFO_FILE/2"},
      {"verify", with({"verify", "--json", "--create-dirs"}, worked), 1, "/created/0"},
      {"version-parse",
       {"version", "parse", "--json", "V11B80SP16a_1234:UP2_5678"},
       0,
       "/fields/VF_SPMINOR/text"},
      {"version-compare", {"version", "compare", "--json", "SP16a", "SP16"}, 0, "/fields/1"},
      {"version-compare",
       {"version", "compare", "--json", "SP16a", "SP16", "--test", "lt"},
       1,
       "/holds"},
      {"inventory", {"inventory", "--json", "--layout", "dc-sbs", "--root", dc.string()}, 1,
       "/builds/0/os/1/present/LOOSEUPDATES_ROOT/0"},
      {"inventory", {"inventory", "--json", "--layout", "dc-sbs", "--root", dc.string()}, 1, "/revisited/0/first"},
      {"inventory", {"inventory", "--json", "--layout", "local-sbs", "--root", root.string()}, 1,
       "/strays/0/kind"},
      {"find", {"find", "--json", scratch().string(), "cache"}, 0, "/paths/0"},
      {"find", {"find", "--json", scratch().string(), "absent"}, 1, "/depth"},
  };
  // Each case runs with its arguments as the trace, so that a failure names the command line that
  // produced it.
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    const Json out = RunJson(c.args, c.exitCode);
    // ASSERT, because calling at() with an unknown name would throw instead of failing with a
    // message.
    ASSERT_EQ(shapes_.count(c.shape), 1u) << "the README has no shape " << c.shape;
    // Mismatch returns the reason as text, so comparing it with "" prints where the output and the
    // shape part.
    EXPECT_EQ(Mismatch(out, shapes_.at(c.shape), "$", shapes_), "");
    // Empty arrays match any element shape, so the pointer makes sure the nested elements exist
    // and were really checked.
    EXPECT_TRUE(out.contains(Json::json_pointer(c.mustHold))) << out.dump(2);
  }
}

// The checker itself tells a wrong document from a right one.
TEST_F(JsonShapes, TheCheckerFindsEachKindOfMismatch) {
  // The named shape "n" refers to itself through "next", which checks that named shapes recurse to
  // any depth.
  const std::map<std::string, Json> named = {
      {"n", Json::parse(R"({"a": "number", "next": ["@n"]})")}};
  const Json shape = Json::parse(
      R"({"s": "string|null", "list": ["@n"], "map": {"*": "boolean"}, "opt?": "number"})");
  const struct {
    const char* document;
    const char* error;  // empty: matches
  } table[] = {
      {R"({"s": null, "list": [{"a": 1, "next": [{"a": 2, "next": []}]}], "map": {"x": true}})",
       ""},
      {R"({"s": "x", "list": [], "map": {}, "opt": 3})", ""},
      {R"({"s": 1, "list": [], "map": {}})", "$.s: 1 is not string|null"},
      {R"({"list": [], "s": "x", "map": {}})", "$: expected key \"s\", found \"list\""},
      {R"({"s": "x", "list": [{"a": 1, "next": [{"a": "2", "next": []}]}], "map": {}})",
       "$.list[0].next[0].a: \"2\" is not number"},
      {R"({"s": "x", "list": [], "map": {"x": 0}})", "$.map.x: 0 is not boolean"},
      {R"({"s": "x", "list": [], "map": {}, "extra": 1})", "$: undocumented key \"extra\""},
      {R"({"s": "x", "list": []})", "$: expected key \"map\", found the end"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.document);
    EXPECT_EQ(Mismatch(Json::parse(row.document), shape, "$", named), row.error);
  }
}

}  // namespace
}  // namespace cachepath_test
