// cachepath lint, cachepath schema: layout documents checked against what the
// library knows of them, and that knowledge as an XML schema for other tools.

#include "Commands.h"
#include "Exit.h"
#include "Inputs.h"
#include "JsonOutput.h"
#include "Lint.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace cachepath {
namespace {

// Filled by the lint subcommand's option parsing and read once by Lint.
struct LintOptions {
  std::vector<std::string> files;
  bool json = false;
  bool strict = false;
};

// The text of the layout file at `path` as the library reads it (any
// byte-order mark); false with `reason` set when it cannot be read.
bool ReadLayout(const std::string& path, std::string& text, std::string& reason) {
  using OxInstallCommonUtils::XmlFileTool;
  // An encoding problem found up front ends the check without the file being read; its text
  // becomes the reason.
  reason = EncodingProblem(path);
  if (!reason.empty()) return false;
  try {
    // A false return from the reader is reported as a UTF-32 file, since no exception carries a
    // reason in that case.
    if (XmlFileTool::readfileintobuffer(path, text, XmlFileTool::getfiletype(path))) return true;
    reason = "a UTF-32 file cannot be read";
  } catch (const std::bad_alloc&) {
    throw;  // not a property of the file
  } catch (const std::exception& e) {
    // Any other exception becomes this file's reason, so one bad file does not stop the others
    // from being linted.
    reason = e.what();
  }
  return false;
}

// The counts are indexed by the Severity value cast to int, so Error, Warning and Info must map
// into 0..2.
void WriteFindings(JsonWriter& json, const std::string& path, const std::vector<Finding>& findings,
                   const std::size_t (&counts)[3]) {
  json.Object([&] {
    json.Field("file", path)
        .Field("readable", true)
        .Field("errors", counts[static_cast<int>(Severity::Error)])
        .Field("warnings", counts[static_cast<int>(Severity::Warning)])
        .Field("infos", counts[static_cast<int>(Severity::Info)]);
    json.Key("findings").Array([&] {
      for (const Finding& finding : findings) {
        json.Object([&] {
          json.Field("line", finding.line)
              .Field("column", finding.column)
              .Field("severity", SeverityName(finding.severity))
              .Field("path", finding.path)
              .Field("message", finding.message);
        });
      }
    });
  });
}

// Reads, lints and reports each file in turn. An unreadable file is reported on stderr and, with
// --json, as a "readable": false entry; it only sets a flag and never stops the loop. The exit
// status is decided after all files are done.
void Lint(const LintOptions& options) {
  bool unreadable = false;
  bool failed = false;
  JsonWriter json(std::cout);
  // One loop body serves both modes. JSON mode runs it inside the "files" array, so each file's
  // object becomes an array element; text mode runs it directly.
  const auto each = [&] {
    for (const std::string& path : options.files) {
      std::string text;
      std::string reason;
      if (!ReadLayout(path, text, reason)) {
        unreadable = true;
        std::cerr << "cachepath: " << Printable(path) << ": " << Printable(reason) << '\n';
        if (options.json) {
          json.Object([&] { json.Field("file", path).Field("readable", false).Field("reason", reason); });
        }
        continue;
      }
      const std::vector<Finding> findings = LintLayout(text);
      std::size_t counts[3] = {0, 0, 0};  // by Severity
      for (const Finding& finding : findings) ++counts[static_cast<int>(finding.severity)];
      // The flag is sticky across files. For example, a file with 0 errors and 2 warnings fails
      // the run only with --strict.
      failed = failed || counts[static_cast<int>(Severity::Error)] > 0 ||
               (options.strict && counts[static_cast<int>(Severity::Warning)] > 0);
      if (options.json) {
        WriteFindings(json, path, findings, counts);
      } else {
        for (const Finding& finding : findings) std::cout << Printable(FormatFinding(path, finding)) << '\n';
      }
    }
  };
  if (options.json) {
    json.Object([&] { json.Key("files").Array(each); });
    // Finishing the document before any Fail keeps the JSON complete even when the run exits
    // nonzero.
    json.Finish();
  } else {
    each();
  }
  // Unreadability is checked first, so it wins over lint failures (the help text's exit 2 rather
  // than 1). The message is empty because each file's reason was already printed.
  if (unreadable) Fail(kUsage, "");
  if (failed) Fail(kFailure, "");
}

}  // namespace

void AddLintCommands(CLI::App& app) {
  auto* lint = app.add_subcommand(
      "lint",
      "Check layout documents: every error, warning and info with FILE:LINE:COLUMN and the "
      "element's path; exit 1 on errors (on warnings too with --strict), 2 for an unreadable file");
  // Shared ownership keeps the bound fields alive until the callback runs after parsing.
  auto options = std::make_shared<LintOptions>();
  lint->add_option("FILE", options->files, "Layout documents (any byte-order mark)")->required();
  lint->add_flag("--json", options->json, "Print the findings as one JSON document");
  lint->add_flag("--strict", options->strict, "Fail on warnings as well as on errors");
  lint->callback([options] { Lint(*options); });

  app.add_subcommand("schema", "Print the XML schema (XSD 1.0) of layout documents")->callback([] {
    // The schema is built from the library's own description of the cache hierarchy.
    std::cout << RkXmlSchema(UpdatePatches::CacheHierarchy::info());
  });
}

}  // namespace cachepath
