#ifndef CACHEPATH_LINTFINDINGS_H
#define CACHEPATH_LINTFINDINGS_H

// Lint findings as the rules report them, each against an element of the
// outline or one of its attributes; at the end sorted (errors and warnings by
// place, then the infos) and given their lines, columns and element paths.
// Also the quoting and listing of names that the rules' messages share.

#include "Lint.h"
#include "LintOutline.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cachepath::lint {

/// `text` in single quotes.
std::string Quoted(std::string_view text);

/// "A, B, C".
std::string List(const std::vector<std::string_view>& names);

class Findings {
 public:
  /// Findings in `text`, whose elements `outline` places. Both outlive it.
  Findings(const std::string& text, const Outline& outline) : text_(text), outline_(outline) {}

  /// A finding at the element of `node`.
  void Report(Severity severity, std::size_t node, std::string message);
  /// A finding at `offset`, inside `node` or, with `pathTail`, something below
  /// it that the decoder ignored.
  void ReportAt(Severity severity, std::size_t offset, std::size_t node, std::string message,
                std::string pathTail = std::string());
  /// A finding at the attribute of `message` that set `field`.
  template <class Field>
  void ReportAttribute(Severity severity, const RkMessageBase& message, Field field, std::string text) {
    const std::size_t node = outline_.NodeOf(message);
    ReportAt(severity, outline_.AttributeOffset(node, field.index), node, std::move(text));
  }

  /// "LINE:COLUMN" of the element of `message`.
  std::string PositionOf(const RkMessageBase& message);

  /// Every finding reported, in order: errors and warnings by place, then the infos.
  std::vector<Finding> Sorted();

 private:
  struct Pending {
    Severity severity;
    std::size_t offset;
    std::size_t node;
    std::string pathTail;  // below the node, for what the decoder ignored
    std::string message;
  };

  const RkLineIndex& Lines();

  const std::string& text_;
  const Outline& outline_;
  std::optional<RkLineIndex> lines_;
  std::vector<Pending> pending_;
};

}  // namespace cachepath::lint

#endif  // CACHEPATH_LINTFINDINGS_H
