// Lint's output: the findings the rules report, sorted and placed, and their
// one-line form "FILE:LINE:COLUMN: error: MESSAGE [PATH]".

#include "LintFindings.h"

#include <algorithm>

namespace cachepath {
namespace lint {

// No escaping is done, so a text that holds a quote comes out wrapped as it is.
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Joins with ", " between names; an empty vector gives an empty string, and {"A", "B", "C"} gives
// "A, B, C".
std::string List(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// Places the finding at the start of the element itself, with no path tail below it.
void Findings::Report(Severity severity, std::size_t node, std::string message) {
  ReportAt(severity, outline_.node(node).offset, node, std::move(message));
}

// Only queues the finding; line, column and element path are worked out in Sorted, so reporting
// stays cheap and the line index is built only when needed.
void Findings::ReportAt(Severity severity, std::size_t offset, std::size_t node, std::string message,
                        std::string pathTail) {
  pending_.push_back({severity, offset, node, std::move(pathTail), std::move(message)});
}

// Built from text_ on first use and reused by every later position lookup.
const RkLineIndex& Findings::Lines() {
  if (!lines_) lines_.emplace(text_);
  return *lines_;
}

// Needs the outline after Finish, since NodeOf searches the index Finish builds; rules use this to
// name another element's place inside a message.
std::string Findings::PositionOf(const RkMessageBase& message) {
  const RkTextPosition at = Lines().at(outline_.node(outline_.NodeOf(message)).offset);
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

std::vector<Finding> Findings::Sorted() {
  // Infos go after all errors and warnings, and the rest go by offset; equal offsets and all infos
  // compare equal, so the stable sort keeps their report order. Example: Warning at 50, Info at
  // 10, Error at 20 gives Error 20, Warning 50, Info 10.
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    const bool infoA = a.severity == Severity::Info;
    const bool infoB = b.severity == Severity::Info;
    if (infoA != infoB) return infoB;
    return !infoA && a.offset < b.offset;
  });
  std::vector<Finding> findings;
  findings.reserve(pending_.size());
  // Messages are moved out of pending_, so Sorted is to be called once, after all rules have
  // reported.
  for (Pending& p : pending_) {
    const RkTextPosition at = Lines().at(p.offset);
    std::string path = outline_.Path(p.node);
    // A tail goes after a slash, or stands alone at the root, whose path is empty:
    // "FolderStruct[0]" with tail "Foo" gives "FolderStruct[0]/Foo".
    if (!p.pathTail.empty()) path += (path.empty() ? "" : "/") + p.pathTail;
    findings.push_back({p.severity, at.line, at.column, std::move(path), std::move(p.message)});
  }
  return findings;
}

}  // namespace lint

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  // Reached only for a value outside the three enumerators.
  return "error";
}

std::string FormatFinding(const std::string& file, const Finding& finding) {
  std::string line = file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) +
                     ": " + SeverityName(finding.severity) + ": " + finding.message;
  // Such as "a.xml:3:7: warning: MESSAGE [FolderStruct[0]/Directory[1]]".
  if (!finding.path.empty()) line += " [" + finding.path + "]";
  return line;
}

}  // namespace cachepath
