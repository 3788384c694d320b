// cachepath version parse | compare: the version records seen from the command line.

#include "Commands.h"
#include "Exit.h"
#include "JsonOutput.h"
#include "VersionText.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/FullVersion.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// Pairs an enum value with its spelling for printing. Parse casts value back to VersionFields or
// FormatString.
struct Named {
  int value;
  const char* name;
};

// This order is the order of the "fields" section in both the text and the JSON output of Parse.
constexpr Named kFields[] = {
    {VF_VERSION, "VF_VERSION"},
    {VF_BUILD, "VF_BUILD"},
    {VF_SPMAJOR, "VF_SPMAJOR"},
    {VF_SPMINOR, "VF_SPMINOR"},
    {VF_SPMINOR_ALPHA, "VF_SPMINOR_ALPHA"},
    {VF_TRANSACTIONID, "VF_TRANSACTIONID"},
    {VF_REVISIONID, "VF_REVISIONID"},
    {VF_SP_FRIENDLYNAME, "VF_SP_FRIENDLYNAME"},
    {VF_CUNUMBER, "VF_CUNUMBER"},
    {VF_UP_TRANSACTIONID, "VF_UP_TRANSACTIONID"},
    {VF_UP_FRIENDLYNAME, "VF_UP_FRIENDLYNAME"},
};

constexpr Named kForms[] = {
    {FS_SP_DOTTED, "FS_SP_DOTTED"},
    {FS_SP_SHORT, "FS_SP_SHORT"},
    {FS_SP_SHORT_PREFIXED, "FS_SP_SHORT_PREFIXED"},
    {FS_SP_FULL, "FS_SP_FULL"},
    {FS_SP_FULL_PREFIXED, "FS_SP_FULL_PREFIXED"},
    {FS_SP_FULL_UP, "FS_SP_FULL_UP"},
    {FS_SP_FULL_PREFIXED_UP, "FS_SP_FULL_PREFIXED_UP"},
    {FS_UP_REGISTRY, "FS_UP_REGISTRY"},
    {FS_SP_REGISTRY, "FS_SP_REGISTRY"},
    {FS_FULL, "FS_FULL"},
    {FS_VERSION_SP, "FS_VERSION_SP"},
};

// name is the --depth word and type the CompareType given to FullVersion::Compare. fields is the
// phrase in the text sentence, and fieldNames is the JSON "fields" array.
struct Depth {
  const char* name;
  CompareType type;
  const char* fields;
  std::vector<const char*> fieldNames;  // the same fields, as VersionFields names
};

// The first name, "major-minor", is also the default of CompareOptions::depth.
const Depth kDepths[] = {
    {"major-minor", CT_SP_MAJOR_MINOR, "service-pack major and minor", {"VF_SPMAJOR", "VF_SPMINOR"}},
    {"transaction", CT_SP_TRANSACTION, "service-pack major, minor and transaction id",
     {"VF_SPMAJOR", "VF_SPMINOR", "VF_TRANSACTIONID"}},
    {"revision", CT_SP_REVISION, "service-pack major, minor, transaction id and revision id",
     {"VF_SPMAJOR", "VF_SPMINOR", "VF_TRANSACTIONID", "VF_REVISIONID"}},
    {"update-pack", CT_UP_NUMBER,
     "service-pack major, minor, transaction id and update-pack number",
     {"VF_SPMAJOR", "VF_SPMINOR", "VF_TRANSACTIONID", "VF_CUNUMBER"}},
};

// The relations of --test, as dpkg --compare-versions names them.
struct Test {
  const char* name;
  // Only the sign of the comparison result decides; for example, "le" holds for -1 and 0.
  bool (*holds)(int result);
};
constexpr Test kTests[] = {
    {"lt", [](int r) { return r < 0; }},  {"le", [](int r) { return r <= 0; }},
    {"eq", [](int r) { return r == 0; }}, {"ne", [](int r) { return r != 0; }},
    {"ge", [](int r) { return r >= 0; }}, {"gt", [](int r) { return r > 0; }},
};

// The names are gathered while scanning, so by the time an unknown name is reported, the list has
// all six: "lt, le, eq, ne, ge, gt".
const Test& FindTest(const std::string& name) {
  std::string names;
  for (const Test& test : kTests) {
    if (name == test.name) return test;
    names += names.empty() ? "" : ", ";
    names += test.name;
  }
  Fail(kUsage, "unknown test '" + name + "'; valid tests: " + names);
}

// The option's check admits only the names above.
const Depth& FindDepth(const std::string& name) {
  for (const Depth& depth : kDepths) {
    if (name == depth.name) return depth;
  }
  Fail(kUsage, "unknown depth '" + name + "'");
}

// form is optional and is filled only when given. A text that does not parse fails with kUsage,
// carrying ParseVersionText's own message.
FullVersion ReadVersionOrFail(const std::string& text, VersionTextForm* form = nullptr) {
  FullVersion version;
  std::string error;
  if (!ParseVersionText(text, version, error, form)) Fail(kUsage, error);
  return version;
}

// "  3 VF_SPMINOR            a"; an empty value leaves no trailing blanks.
void PrintNamed(const Named& named, const std::string& value) {
  // "%3d %-22s" right-aligns the number in 3 columns and pads the name to 22. The longest name,
  // FS_SP_FULL_PREFIXED_UP, has 22 characters, so the head is 27 characters and fits the buffer.
  char head[48];
  std::snprintf(head, sizeof head, "%3d %-22s", named.value, named.name);
  std::string line = head;
  if (value.empty()) {
    // Drops the name's padding. find_last_not_of always finds the name, so the index is never
    // npos.
    line.erase(line.find_last_not_of(' ') + 1);
  } else {
    line += ' ';
    line += value;
  }
  std::cout << line << '\n';
}

void Parse(const std::string& text, bool json) {
  VersionTextForm form{};
  const FullVersion version = ReadVersionOrFail(text, &form);
  if (json) {
    JsonWriter json(std::cout);
    json.Object([&] {
      json.Field("text", text).Field("form", VersionTextFormName(form));
      json.Key("fields").Object([&] {
        for (const Named& field : kFields) {
          // The JSON gives each field both as a number, from Get, and as text, from GetStr; the
          // text output shows only GetStr.
          const auto which = static_cast<VersionFields>(field.value);
          json.Key(field.name).Object([&] {
            json.Field("value", version.Get(which)).Field("text", version.GetStr(which));
          });
        }
      });
      json.Key("forms").Object([&] {
        for (const Named& format : kForms) {
          json.Field(format.name, version.formatted_str(static_cast<FormatString>(format.value)));
        }
      });
    });
    json.Finish();
    return;
  }
  std::cout << "text: " << Printable(text) << '\n' << "form: " << VersionTextFormName(form) << '\n';
  std::cout << "fields:\n";
  for (const Named& field : kFields) {
    PrintNamed(field, version.GetStr(static_cast<VersionFields>(field.value)));
  }
  std::cout << "forms:\n";
  for (const Named& format : kForms) {
    PrintNamed(format, version.formatted_str(static_cast<FormatString>(format.value)));
  }
}

struct CompareOptions {
  std::string first;
  std::string second;
  std::string depth = "major-minor";
  std::string test;  // empty: print the result
  bool json = false;
};

// With --test, the exit code is the answer, as with dpkg --compare-versions: 0
// when the relation holds, 1 when it does not; text mode then prints nothing.
void Compare(const CompareOptions& options) {
  // The test is looked up before the versions are parsed, so a bad operator is reported even when
  // the versions are also bad.
  const Test* test = options.test.empty() ? nullptr : &FindTest(options.test);
  const FullVersion a = ReadVersionOrFail(options.first);
  const FullVersion b = ReadVersionOrFail(options.second);
  const Depth& depth = FindDepth(options.depth);
  // The sign picks the sentence: -1 gives "orders before", 1 "orders after" and 0 "equals".
  const int result = FullVersion::Compare(depth.type, a, b);
  const char* relation = result < 0 ? "orders before" : (result > 0 ? "orders after" : "equals");
  // Without --test, holds is false, and only the test guards the failure below.
  const bool holds = test && test->holds(result);
  if (options.json) {
    JsonWriter json(std::cout);
    json.Object([&] {
      json.Field("a", options.first)
          .Field("b", options.second)
          .Field("depth", depth.name)
          .Field("fields", depth.fieldNames)
          .Field("result", result)
          .Field("relation", relation);
      if (test) {
        json.Field("test", test->name).Field("holds", holds);
      } else {
        // Both keys are always present in the JSON, null when no --test was given.
        json.Field("test", nullptr).Field("holds", nullptr);
      }
    });
    json.Finish();
  } else if (!test) {
    std::cout << result << '\n'
              << Printable(options.first) << ' ' << relation << ' ' << Printable(options.second)
              << " (compared by "
              << depth.fields << ")\n";
  }
  // The empty message makes main print nothing and exit with kFailure. In JSON mode the object has
  // already been written at this point.
  if (test && !holds) Fail(kFailure, "");
}

}  // namespace

void AddVersionCommands(CLI::App& app) {
  CLI::App* version = app.add_subcommand(
      "version", "Read version texts as the library does: fields, text forms, comparison");
  // A bare "version" with no parse or compare is a usage error.
  version->require_subcommand(1);

  auto text = std::make_shared<std::string>();
  auto parseJson = std::make_shared<bool>(false);
  CLI::App* parse = version->add_subcommand(
      "parse", "Print every field and every named text form of a version");
  parse->add_option("text", *text, std::string("A version: ") + kVersionTextExamples)->required();
  parse->add_flag("--json", *parseJson, "Print a JSON object instead of lines");
  parse->callback([text, parseJson] { Parse(*text, *parseJson); });

  auto options = std::make_shared<CompareOptions>();
  CLI::App* compare = version->add_subcommand(
      "compare", "Compare two versions: prints -1, 0 or 1 and a sentence");
  compare->add_option("a", options->first, "The first version")->required();
  compare->add_option("b", options->second, "The second version")->required();
  std::vector<std::string> depthNames;
  // The allowed --depth values come from kDepths, so this check and FindDepth accept the same
  // names.
  for (const Depth& entry : kDepths) depthNames.push_back(entry.name);
  compare
      ->add_option("--depth", options->depth,
                   "Fields compared: major-minor (default), transaction, revision, update-pack. "
                   "No text form carries a revision id, so it is 0 for texts")
      ->check(CLI::IsMember(depthNames));
  compare->add_option("--test", options->test,
                      "lt, le, eq, ne, ge or gt: print nothing and exit with 0 when 'a OP b' holds, "
                      "1 when it does not (2 for a bad operator or version)");
  compare->add_flag("--json", options->json, "Print a JSON object instead of lines");
  compare->callback([options] { Compare(*options); });
}

}  // namespace cachepath
