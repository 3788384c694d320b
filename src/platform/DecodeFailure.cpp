// The words and places of the decoder's refusals: the element still open at a
// mismatched closing tag, a construct cut off by the end of the text, the
// nearest valid name, and the line and column of the fault.

#include "DecodeFailure.h"

#include "XmlReferences.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace rk_detail {
namespace {

// The name of the element whose tag starts at `tag` (just after its '<' or
// "</"), as far as name characters go.
std::string_view TagName(const char* tag, const char* end) {
  const char* p = tag;
  while (p < end && std::strchr(" \t\r\n/>", *p) == nullptr) ++p;
  return std::string_view(tag, static_cast<std::size_t>(p - tag));
}

// The innermost element still open at `end`, as (name, offset of its '<'), in
// a text the parser accepted up to there. Only a refusal pays for this scan.
std::pair<std::string_view, std::size_t> OpenElement(const std::string& text, std::size_t end) {
  std::vector<std::pair<std::string_view, std::size_t>> open;
  const char* const begin = text.data();
  const char* const stop = begin + end;
  const auto skipPast = [stop](const char* p, const char* terminator) {
    const char* found = std::search(p, stop, terminator, terminator + std::strlen(terminator));
    return found == stop ? stop : found + std::strlen(terminator);
  };
  for (const char* p = begin; p < stop;) {
    p = std::find(p, stop, '<');
    if (p == stop) break;
    const std::size_t at = static_cast<std::size_t>(p - begin);
    const std::string_view rest(p, static_cast<std::size_t>(stop - p));
    if (rest.compare(0, 4, "<!--") == 0) {
      p = skipPast(p + 4, "-->");
    } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
      p = skipPast(p + 9, "]]>");
    } else if (rest.compare(0, 2, "<?") == 0) {
      p = skipPast(p + 2, "?>");
    } else if (rest.compare(0, 2, "<!") == 0) {  // a document type declaration
      int brackets = 0;
      char quote = 0;
      for (++p; p < stop; ++p) {
        if (quote) {
          if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
          quote = *p;
        } else if (*p == '[') {
          ++brackets;
        } else if (*p == ']') {
          --brackets;
        } else if (*p == '>' && brackets <= 0) {
          ++p;
          break;
        }
      }
    } else if (rest.compare(0, 2, "</") == 0) {
      if (!open.empty()) open.pop_back();
      p = std::find(p, stop, '>');
    } else {
      const std::string_view name = TagName(p + 1, stop);
      char quote = 0;
      for (++p; p < stop && (quote || *p != '>'); ++p) {
        if (quote) {
          if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
          quote = *p;
        }
      }
      if (p < stop && p[-1] != '/') open.emplace_back(name, at);
    }
  }
  if (open.empty()) return {std::string_view(), 0};
  return open.back();
}

std::string PositionText(const std::string& text, std::size_t offset) {
  const RkTextPosition position = RkLineIndex(text).at(offset);
  return std::to_string(position.line) + ":" + std::to_string(position.column);
}

}  // namespace

std::string Quote(const char* text) { return "'" + Excerpt(text, std::strlen(text)) + "'"; }

std::string Suggestion(std::string_view name, const std::vector<std::string_view>& candidates,
                       const char* what) {
  const std::string_view closest = RkClosestName(name, candidates);
  if (!closest.empty()) return "; did you mean '" + std::string(closest) + "'?";
  std::string list = std::string("; valid ") + what + ": ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) list += ", ";
    list += candidates[i];
  }
  return list;
}

DecodeFailure EndTagMismatch(const std::string& text, std::size_t offset) {
  DecodeFailure failure;
  failure.code = RkDecodeStatus::Malformed;
  failure.offset = offset;
  // A closing tag that matches no open element, or the end of the text.
  const std::size_t end = std::min(failure.offset, text.size());
  const std::size_t tag = text.rfind("</", end);
  const bool closingTag =
      tag != std::string::npos && text.find('>', tag) >= end && text.find('<', tag + 1) >= end;
  const auto [name, at] = OpenElement(text, closingTag ? tag : text.size());
  std::string closing;
  if (closingTag) {
    failure.offset = tag;
    const std::string_view tagName = TagName(text.data() + tag + 2, text.data() + text.size());
    closing = "closing tag '</" + Excerpt(tagName.data(), tagName.size()) + ">'";
  }
  if (name.empty()) {
    failure.message = closingTag ? closing + " closes no open element"
                                 : std::string("start and end tags do not match");
    return failure;
  }
  const std::string opened = "'<" + std::string(name) + ">' opened at " + PositionText(text, at);
  failure.message = closingTag ? closing + " does not match " + opened
                               : "the document ends before " + opened + " is closed";
  return failure;
}

DecodeFailure BadConstruct(const std::string& text, std::size_t offset, const char* construct) {
  DecodeFailure failure;
  failure.code = RkDecodeStatus::Malformed;
  failure.offset = offset;
  // The parser stops at the end of a cut-off document as at any other fault.
  const bool atEnd = failure.offset + 1 >= text.size();
  const bool vowel = std::strchr("aeiouAEIOU", construct[0]) != nullptr;
  failure.message = (atEnd ? (vowel ? "the document ends inside an " : "the document ends inside a ")
                           : "malformed ") +
                    std::string(construct);
  return failure;
}

void Refuse(const std::string& text, const DecodeFailure& failure, RkDecodeError& error) {
  std::size_t offset = std::min(failure.offset, text.size());
  if (failure.mark != '\0') {
    std::size_t seen = 0;
    for (std::size_t i = offset; i < text.size(); ++i) {
      if (text[i] == failure.mark && seen++ == failure.nth) {
        offset = i;
        break;
      }
    }
  }
  const RkTextPosition position = RkLineIndex(text).at(offset);
  error.code = failure.code;
  error.line = position.line;
  error.column = position.column;
  error.message = failure.message;
}

}  // namespace rk_detail
