#ifndef CACHEPATH_LINT_H
#define CACHEPATH_LINT_H

// The rules of cachepath lint: every problem of a layout document, with its
// place, the path of its element and a message that names the bad value and
// what would be valid. The rules ask the library (its decoder, schema tables,
// format handling, folder-structure choice and key rules) rather than restate
// what it does.

#include <cstddef>
#include <string>
#include <vector>

namespace cachepath {

enum class Severity { Error, Warning, Info };

/// One problem: where (1-based line and byte column), in which element, what.
struct Finding {
  Severity severity;
  std::size_t line;
  std::size_t column;
  std::string path;  ///< such as FolderStruct[1]/Directory[0]/File[2]; empty for the root
  std::string message;
};

/// Every problem of the layout document `text`: errors and warnings in the
/// order of their places, then the infos.
std::vector<Finding> LintLayout(const std::string& text);

/// "error", "warning" or "info".
const char* SeverityName(Severity severity);

/// `finding` in the compilers' form, "FILE:LINE:COLUMN: error: MESSAGE", with
/// " [PATH]" after the message when the finding has an element path.
std::string FormatFinding(const std::string& file, const Finding& finding);

}  // namespace cachepath

#endif  // CACHEPATH_LINT_H
