#ifndef OXINSTALLCOMMONUTILS_SRC_PLATFORM_DECODEFAILURE_H
#define OXINSTALLCOMMONUTILS_SRC_PLATFORM_DECODEFAILURE_H

// Why and where a decode stopped: the failure the decoder records, the words
// of the refusals that need more than the parser's own view, and the line and
// column a refusal reports. Internal: not installed. Only refusals call into
// it, so none of it is on the path of a document that decodes.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rk_detail {

/// Why and where a decode stopped: a byte offset into the text, and when the
/// fault lies inside a value or text, the `nth` `mark` character from there
/// (parsing may have shortened the value before it by normalising line breaks).
struct DecodeFailure {
  RkDecodeStatus code = RkDecodeStatus::Ok;
  std::size_t offset = 0;
  char mark = 0;
  std::size_t nth = 0;
  std::string message;
};

/// The zero-terminated `text` in single quotes, cut to a length fit for a message.
std::string Quote(const char* text);

/// "; did you mean 'X'?" for a near candidate, else "; valid <what>: A, B, ...".
std::string Suggestion(std::string_view name, const std::vector<std::string_view>& candidates,
                       const char* what);

/// The parser's refusal at `offset` of a closing tag that matches no open
/// element, or of the end of the text before every element is closed: names
/// the closing tag and the element still open, with the place it opened.
DecodeFailure EndTagMismatch(const std::string& text, std::size_t offset);

/// The parser's refusal at `offset` of a malformed `construct` ("comment",
/// "start tag", ...), or of a document cut off inside one.
DecodeFailure BadConstruct(const std::string& text, std::size_t offset, const char* construct);

/// Fills `error` from `failure`: its code, its message, and the line and
/// column of its place in `text`.
void Refuse(const std::string& text, const DecodeFailure& failure, RkDecodeError& error);

}  // namespace rk_detail

#endif  // OXINSTALLCOMMONUTILS_SRC_PLATFORM_DECODEFAILURE_H
