#ifndef CACHEPATH_EXPLAIN_H
#define CACHEPATH_EXPLAIN_H

// Why a locate query gave its answer, in plain words: which folder structure the
// reader chose and why, which directories its search entered and which OS
// filters kept it out of others, which element matched, and how each name of
// the path was formed. Built from the library's own level-20 trace of the query
// (element dumps, search and key-value lines), read against the layout document
// position by position, and from the reader's public functions for what the
// trace leaves unsaid (the matching child, names, key values). The search
// itself is not done a second time.

#include "Log.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cachepath {

class JsonWriter;
class Session;

/// What a locate query asked.
struct Query {
  enum Kind { kFolder, kFile, kName, kAll };
  Kind kind = kFile;
  std::int64_t role = 0;  ///< for kFolder, kFile, kAll
  std::string name;       ///< for kName
  std::string os;
  bool relative = false;
};

/// One FolderStruct of the document, as the reader's choice treated it.
struct Candidate {
  std::optional<std::string> validFrom;  ///< dotted bound, when set
  std::optional<std::string> validTo;
  std::string verdict;  ///< "chosen", "skipped" or "not looked at"
  std::string reason;
};

/// The reader's choice of folder structure for the query's service pack.
struct FolderStructChoice {
  std::string servicePack;  ///< dotted, with the name: "16.0 (SP16)"
  int chosen = -1;          ///< index, -1 when none admits the service pack
  std::vector<Candidate> candidates;
};

/// Reads the choice off the document: FindFolderStruct gives the index, the
/// library's major-and-minor comparison the reason for each candidate before it.
FolderStructChoice ExplainFolderStructChoice(const UpdatePatches::CacheHierarchy& hierarchy,
                                             const FullVersion& version);

/// One element that the search met.
struct WalkNode {
  std::string element;  ///< as `show` writes it
  std::string outcome;  ///< "entered", "skipped" or "matched"
  std::string reason;   ///< why, or empty
  std::vector<WalkNode> children;
};

/// A key value that went into a name.
struct KeyUse {
  std::string key;
  std::optional<std::string> value;  ///< none: set nowhere
  std::string source;                ///< "query", "reader keys" or "nowhere"
};

/// How one name of a path was formed.
struct PathElement {
  std::string element;
  std::string name;
  std::string how;
  std::vector<KeyUse> keys;
  std::optional<std::string> format;
  std::vector<std::string> messages;  ///< failures the library wrote while forming it
};

/// A path of the answer, element by element.
struct FoundPath {
  std::string path;
  std::vector<PathElement> elements;
};

struct Explanation {
  FolderStructChoice choice;
  std::string search;  ///< "the file of role VERSION_FILE for OS 'linux-x8664'"
  std::optional<WalkNode> walk;
  std::vector<FoundPath> found;
  std::optional<std::string> relativePrefix;  ///< the folder paths were made relative to
  std::string relativeTo;                     ///< which folder that is, in words
  std::vector<std::string> notes;
};

/// "the file of role VERSION_FILE for OS 'linux-x8664'".
std::string SearchText(const Query& query);

/// The name of the role a query looks for: "VERSION_FILE".
std::string RoleOf(const Query& query);

/// Explains the answer `paths` that `session`'s reader gave to `query` while
/// `trace` (the level-20 lines of that one query) was recorded.
Explanation ExplainQuery(Session& session, const Query& query, const std::vector<LogLine>& trace,
                         const std::vector<std::string>& paths);

/// The explanation as indented text, under the heading "Why:".
void PrintExplanation(std::ostream& out, const Explanation& explanation);

/// The explanation as the value of "explain" in --json output.
void WriteExplanation(JsonWriter& json, const Explanation& explanation);

}  // namespace cachepath

#endif  // CACHEPATH_EXPLAIN_H
