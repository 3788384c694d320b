// cachepath version parse | compare: the version records seen from the command line.

#include "Commands.h"
#include "Exit.h"
#include "VersionText.h"

#include <OxInstallCommonUtils/FullVersion.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cachepath {
namespace {

struct Named {
  int value;
  const char* name;
};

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

struct Depth {
  const char* name;
  CompareType type;
  const char* fields;
};

constexpr Depth kDepths[] = {
    {"major-minor", CT_SP_MAJOR_MINOR, "service-pack major and minor"},
    {"transaction", CT_SP_TRANSACTION, "service-pack major, minor and transaction id"},
    {"revision", CT_SP_REVISION, "service-pack major, minor, transaction id and revision id"},
    {"update-pack", CT_UP_NUMBER,
     "service-pack major, minor, transaction id and update-pack number"},
};

// The option's check admits only the names above.
const Depth& FindDepth(const std::string& name) {
  for (const Depth& depth : kDepths) {
    if (name == depth.name) return depth;
  }
  Fail(kUsage, "unknown depth '" + name + "'");
}

FullVersion ReadVersionOrFail(const std::string& text, VersionTextForm* form = nullptr) {
  FullVersion version;
  std::string error;
  if (!ParseVersionText(text, version, error, form)) Fail(kUsage, error);
  return version;
}

// "  3 VF_SPMINOR            a"; an empty value leaves no trailing blanks.
void PrintNamed(const Named& named, const std::string& value) {
  char head[48];
  std::snprintf(head, sizeof head, "%3d %-22s", named.value, named.name);
  std::string line = head;
  if (value.empty()) {
    line.erase(line.find_last_not_of(' ') + 1);
  } else {
    line += ' ';
    line += value;
  }
  std::cout << line << '\n';
}

void Parse(const std::string& text) {
  VersionTextForm form{};
  const FullVersion version = ReadVersionOrFail(text, &form);
  std::cout << "text: " << text << '\n' << "form: " << VersionTextFormName(form) << '\n';
  std::cout << "fields:\n";
  for (const Named& field : kFields) {
    PrintNamed(field, version.GetStr(static_cast<VersionFields>(field.value)));
  }
  std::cout << "forms:\n";
  for (const Named& format : kForms) {
    PrintNamed(format, version.formatted_str(static_cast<FormatString>(format.value)));
  }
}

void Compare(const std::string& first, const std::string& second, const std::string& depthName) {
  const FullVersion a = ReadVersionOrFail(first);
  const FullVersion b = ReadVersionOrFail(second);
  const Depth& depth = FindDepth(depthName);
  const int result = FullVersion::Compare(depth.type, a, b);
  const char* relation = result < 0 ? "orders before" : (result > 0 ? "orders after" : "equals");
  std::cout << result << '\n'
            << first << ' ' << relation << ' ' << second << " (compared by " << depth.fields
            << ")\n";
}

}  // namespace

void AddVersionCommands(CLI::App& app) {
  CLI::App* version = app.add_subcommand(
      "version", "Read version texts as the library does: fields, text forms, comparison");
  version->require_subcommand(1);

  auto text = std::make_shared<std::string>();
  CLI::App* parse = version->add_subcommand(
      "parse", "Print every field and every named text form of a version");
  parse->add_option("text", *text, std::string("A version: ") + kVersionTextExamples)->required();
  parse->callback([text] { Parse(*text); });

  auto first = std::make_shared<std::string>();
  auto second = std::make_shared<std::string>();
  auto depth = std::make_shared<std::string>("major-minor");
  CLI::App* compare = version->add_subcommand(
      "compare", "Compare two versions: prints -1, 0 or 1 and a sentence");
  compare->add_option("a", *first, "The first version")->required();
  compare->add_option("b", *second, "The second version")->required();
  std::vector<std::string> depthNames;
  for (const Depth& entry : kDepths) depthNames.push_back(entry.name);
  compare
      ->add_option("--depth", *depth,
                   "Fields compared: major-minor (default), transaction, revision, update-pack. "
                   "No text form carries a revision id, so it is 0 for texts")
      ->check(CLI::IsMember(depthNames));
  compare->callback([first, second, depth] { Compare(*first, *second, *depth); });
}

}  // namespace cachepath
