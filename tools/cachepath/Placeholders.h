#ifndef CACHEPATH_PLACEHOLDERS_H
#define CACHEPATH_PLACEHOLDERS_H

// Names left unformed in the paths a query printed: "*" and "*.*", which the
// reader writes where it cannot form a name, and a key's own name, which stands
// where the key is set nowhere (MEDIAROOT without --root, VERSION without
// --version). Each is traced to the keys to pass.

#include <iosfwd>
#include <string>
#include <vector>

namespace cachepath {

class JsonWriter;
class Session;
struct ReaderOptions;

/// One placeholder found in the output, with what would resolve it.
struct Unresolved {
  std::string placeholder;        ///< "*", "*.*" or a key name
  std::vector<std::string> keys;  ///< the unset keys behind it (may be empty)
  std::string hint;               ///< what to pass, or why nothing can be
};

/// The placeholders in `paths` (in order of first appearance) for the query the
/// options describe. A component of a path (the text between separators) is a
/// placeholder when it is "*" or "*.*", or when it is the name of a key that the
/// session's folder structure uses and that neither the reader's keys nor the
/// query's own keys hold.
std::vector<Unresolved> FindUnresolved(const Session& session, const ReaderOptions& options,
                                       const std::vector<std::string>& paths);

/// One warning line per placeholder on `err`: "cachepath: warning: ...".
void WarnUnresolved(std::ostream& err, const std::vector<Unresolved>& unresolved);

/// [{"placeholder": "*", "keys": ["SPMAJOR", ...], "hint": "pass --version"}, ...]
void WriteUnresolved(JsonWriter& json, const std::vector<Unresolved>& unresolved);

/// With --strict, fails with kFailure when anything is unresolved.
void FailIfStrict(bool strict, const std::vector<Unresolved>& unresolved);

}  // namespace cachepath

#endif  // CACHEPATH_PLACEHOLDERS_H
