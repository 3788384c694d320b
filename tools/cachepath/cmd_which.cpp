// cachepath which: what each path is in a layout: the element, its roles, the
// key values and the version the path gives.

#include "Commands.h"
#include "Elements.h"
#include "Exit.h"
#include "JsonOutput.h"
#include "Matching.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/PathMatcher.h>

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cachepath {
namespace {

using OxInstallCommonUtils::PathMatch;

// paths keeps the order given on the command line, and Which reports in that order.
struct WhichOptions {
  ReaderOptions reader;
  std::vector<std::string> paths;
  bool json = false;
};

// A path as shown and as matched: one trailing separator dropped; a path that
// does not begin with the separator is taken relative to the root.
struct Resolved {
  std::string shown;
  std::string matched;
};

// With root "/data/c", "x/y/" loses its trailing separator and becomes "/data/c/x/y", both shown
// and matched. A lone "/" is longer than nothing only by the separator, so it is never trimmed to
// "".
Resolved Resolve(std::string path, const std::string& root, const std::string& separator) {
  if (path.empty()) Fail(kUsage, "an empty PATH names nothing; give a path below " + root);
  if (path.size() > separator.size() &&
      path.compare(path.size() - separator.size(), separator.size(), separator) == 0) {
    path.erase(path.size() - separator.size());
  }
  const bool absolute = path.compare(0, separator.size(), separator) == 0;
  // This is the plain case: any root but the separator, or the path that is the root itself.
  if (root != separator || path == root) {
    if (!absolute) path = root + separator + path;
    return {path, path};
  }
  // Below the root "/" the reader writes "//OxMedia/...", the root and the
  // separator: "/OxMedia/..." names the same entry, and is matched in the
  // reader's form.
  if (!absolute) path = separator + path;
  const bool doubled = path.compare(separator.size(), separator.size(), separator) == 0;
  // With root "/", "x/y" is shown as "/x/y" and matched as "//x/y". A path given as "//x/y" is
  // used as it is for both.
  return {path, doubled ? path : separator + path};
}

// "admitted" lists only the keys whose values the path left open, with the values the element
// admits for each.
void WriteMatch(JsonWriter& json, const PathMatch& match) {
  const auto& element = *match.element;
  json.Object([&] {
    json.Field("kind", element.isFile() ? "file" : "directory")
        .Field("element", element.position)
        .Field("folderStruct", element.folderStruct)
        .Field("definition", Definition(element))
        .Field("roles", RoleNames(element))
        .Field("keys", match.keys);
    json.Key("admitted").Object([&] {
      for (const auto& [key, values] : element.admitted) {
        if (match.keys.count(key) == 0) json.Field(key, values);
      }
    });
    // A revision of -1 means there is none, and it is written as null. An empty version or reason
    // is written as null too.
    int revision = -1;
    std::string why;
    const std::string version = VersionText(match.keys, revision, &why);
    json.Key("version");
    if (version.empty()) json.Null(); else json.Value(version);
    json.Key("revision");
    if (revision < 0) json.Null(); else json.Value(revision);
    json.Key("versionError");
    if (why.empty()) json.Null(); else json.Value(why);
  });
}

// This is the text form of WriteMatch. The keys print in the order match.keys iterates, and they
// are followed by the admitted values of the keys left open.
void PrintMatch(const PathMatch& match) {
  const auto& element = *match.element;
  std::cout << "  " << (element.isFile() ? "file " : "directory ") << element.position << "\n    "
            << Printable(Definition(element)) << '\n';
  const std::string roles = JoinNames(RoleNames(element));
  std::cout << "    roles: " << (roles.empty() ? "none" : roles) << '\n';
  std::string keys;
  for (const auto& [key, value] : match.keys) keys += " " + key + "=" + value;
  std::cout << "    keys:" << Printable(keys.empty() ? " none" : keys) << '\n';
  for (const auto& [key, values] : element.admitted) {
    if (match.keys.count(key) != 0) continue;
    std::cout << "    " << Printable(key) << ": one of " << Printable(JoinNames(values)) << '\n';
  }
  int revision = -1;
  std::string why;
  const std::string version = VersionText(match.keys, revision, &why);
  if (!why.empty()) std::cout << "    version: none: " << Printable(why) << '\n';
  if (!version.empty()) {
    std::cout << "    version: " << Printable(version);
    if (revision >= 0) std::cout << ", revision " << revision;
    const std::string open = OpenVersionFields(match.keys);
    if (!open.empty()) std::cout << " (not in the path: " << open << ")";
    std::cout << '\n';
  }
}

void Which(WhichOptions& options) {
  MatchSource source(options.reader, options.reader.separator);
  const auto& matcher = source.matcher();
  std::vector<std::string> missing;
  JsonWriter json(std::cout);
  // Every path is checked before anything is written.
  std::vector<Resolved> paths;
  for (const std::string& given : options.paths) {
    // Resolve fails on an empty path, so one bad PATH stops the run before anything is printed.
    paths.push_back(Resolve(given, source.root(), options.reader.separator));
  }
  const auto each = [&] {
    for (const Resolved& resolved : paths) {
      const std::string& path = resolved.shown;
      const std::vector<PathMatch> matches = matcher.Match(resolved.matched);
      // An unmatched path still gets an object with an empty "matches" array in JSON. Text mode
      // skips it. Either way it is reported on stderr after the output.
      if (matches.empty()) missing.push_back(path);
      if (options.json) {
        json.Object([&] {
          json.Field("path", path);
          json.Key("matches").Array([&] {
            for (const PathMatch& match : matches) WriteMatch(json, match);
          });
        });
        continue;
      }
      if (matches.empty()) continue;
      std::cout << Printable(path) << '\n';
      for (const PathMatch& match : matches) PrintMatch(match);
    }
  };
  if (options.json) {
    json.Object([&] {
      json.Field("layout", source.layout())
          .Field("root", source.root())
          .Field("separator", options.reader.separator);
      json.Key("paths").Array(each);
    });
    json.Finish();
  } else {
    each();
  }
  for (const std::string& path : missing) {
    std::cerr << "cachepath: " << Printable(path) << " is not in layout " << Printable(source.layout())
              << " under " << Printable(source.root()) << '\n';
  }
  // Exits with kFailure after all the output, when at least one path matched nothing.
  if (!missing.empty()) Fail(kFailure, "");
}

}  // namespace

void AddWhichCommand(CLI::App& app) {
  auto options = std::make_shared<WhichOptions>();
  auto* which = app.add_subcommand(
      "which", "What each PATH is in a layout: element, roles, key values and version");
  which->add_option("PATH", options->paths,
                    "A path in the cache; one not beginning with the separator lies below --root")
      ->required();
  AddLayoutOptions(*which, options->reader);
  // The separator applies both to PATH and to the matching, as Which passes it to MatchSource and
  // to Resolve.
  which->add_option("--separator", options->reader.separator,
                    "Text between names in PATH (default /)");
  which->add_flag("--json", options->json, "Print a JSON object instead of text");
  AddLogOptions(*which, options->reader);
  which->callback([options] { Which(*options); });
}

}  // namespace cachepath
