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

/// Why and where a decode stopped: a byte offset into the text.
struct DecodeFailure {
  RkDecodeStatus code = RkDecodeStatus::Ok;
  std::size_t offset = 0;
  std::string message;
};

/// What the parser found wrong, in the decoder's own terms: the parser's codes
/// stay with the decoder, which alone sees the parser.
enum class ParserFault {
  Token,                 ///< a character or token that does not belong where it stands
  EndOfText,             ///< the text ends inside a construct
  NoElement,             ///< the text ends before its root element is closed, or has none
  TagMismatch,           ///< a closing tag that does not match the open element
  DuplicateAttribute,    ///< an attribute twice on one element
  Reference,             ///< a reference to no XML character, or an undefined entity
  AfterRoot,             ///< something after the root element that may not stand there
  XmlDeclaration,        ///< a malformed XML declaration
  MisplacedDeclaration,  ///< an XML declaration after the start, or an instruction named like one
  PublicId,              ///< a public identifier with characters it may not hold
  ParameterEntity,       ///< a parameter entity reference inside a markup declaration
  Other,                 ///< anything else the parser refuses
};

/// The zero-terminated `text` in single quotes, cut to a length fit for a message.
std::string Quote(const char* text);

/// "; did you mean 'X'?" when one of `candidates` is near `name`, else
/// "; valid <what>: a, b, c".
std::string Suggestion(std::string_view name, const std::vector<std::string_view>& candidates,
                       const char* what);

/// The parser's refusal of `text` at byte `offset`, in words that name the
/// construct at fault and, where they can, what would be valid. `root` is the
/// name of the root element when it has begun, else empty.
DecodeFailure ParserRefusal(const std::string& text, std::size_t offset, ParserFault fault,
                            std::string_view root);

/// True, with the reason in `failure`, when `text` starts as UTF-16 or UTF-32
/// text does (a byte-order mark of either, or a zero byte): the decoder reads
/// UTF-8 only, and the parser would otherwise take those up by itself.
bool StartsNotUtf8(const std::string& text, DecodeFailure& failure);

/// Fills `error` from `failure`: its code, its message, and the line and
/// column of its place in `text`.
void Refuse(const std::string& text, const DecodeFailure& failure, RkDecodeError& error);

}  // namespace rk_detail

#endif  // OXINSTALLCOMMONUTILS_SRC_PLATFORM_DECODEFAILURE_H
