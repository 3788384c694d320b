// The words and places of the decoder's refusals: the construct at fault where
// the parser stopped, the element still open at a mismatched closing tag or at
// the end of the text, the nearest valid name, and the line and column of the
// fault.

#include "DecodeFailure.h"

#include "XmlReferences.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

namespace rk_detail {
namespace {

// The result the string searches below return when nothing is found; each call site turns it into
// the text's end or a "not found" branch.
constexpr std::size_t kNone = std::string::npos;
// The four white-space bytes XML allows, for find_first_not_of when a place must skip to the first
// byte that is not blank.
constexpr char kSpace[] = " \t\r\n";

// Checks the same four bytes as kSpace, one byte at a time; it tells "<?xml " or "<?xml?" (the
// declaration) from an instruction whose target only starts with "xml".
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A byte that may start a name: an ASCII letter, '_' or ':', or any byte of a
// character beyond ASCII (the parser has judged those already).
bool IsNameStart(char c) {
  // Read as unsigned, so that a byte beyond ASCII compares as 0x80 or more instead of as a
  // negative char.
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || byte >= 0x80;
}

// What a stretch of the text is, as far as a refusal needs to tell.
enum class Kind { Text, XmlDeclaration, Instruction, Comment, CData, DocType, Declaration, StartTag, EndTag };

// A half-open byte range [begin, end) of the text with its kind; the Scanner yields these back to
// back, with no gaps.
struct Construct {
  Kind kind = Kind::Text;
  std::size_t begin = 0;
  std::size_t end = 0;  // one past its last byte; the end of the text when it is cut off
};

// The constructs of a text one after another, read leniently: the text may be
// malformed anywhere after the place asked about.
class Scanner {
 public:
  // Keeps only a view, so the scanned text must outlive the Scanner and every Construct and name
  // it yields.
  explicit Scanner(std::string_view text) : text_(text) {}

  // Every branch yields an end past `at_` (at least one byte), so repeated calls tile the whole
  // text and a loop over Next always ends; it returns false once `at_` reaches the end.
  bool Next(Construct& next) {
    if (at_ >= text_.size()) return false;
    next.begin = at_;
    if (text_[at_] != '<') {
      next.kind = Kind::Text;
      // With no further '<', find yields kNone and min turns it into the text's end.
      next.end = std::min(text_.find('<', at_), text_.size());
    } else if (Starts("<!--")) {
      next.kind = Kind::Comment;
      next.end = Past("-->", at_ + 4);
    } else if (Starts("<![CDATA[")) {
      next.kind = Kind::CData;
      next.end = Past("]]>", at_ + 9);
    } else if (Starts("<?")) {
      // "<?xml" followed by white space or '?' is the declaration; a target such as
      // "xml-stylesheet" stays an instruction. The bound check keeps the index at_ + 5 in range.
      const bool declaration = Starts("<?xml") && at_ + 5 < text_.size() &&
                               (IsSpace(text_[at_ + 5]) || text_[at_ + 5] == '?');
      next.kind = declaration ? Kind::XmlDeclaration : Kind::Instruction;
      next.end = Past("?>", at_ + 2);
    } else if (Starts("<!DOCTYPE")) {
      next.kind = Kind::DocType;
      // A document type declaration cannot end at its first '>': its internal subset may hold
      // many, so DocTypeEnd counts brackets instead.
      next.end = DocTypeEnd();
    } else if (Starts("<!")) {
      next.kind = Kind::Declaration;
      next.end = Past(">", at_ + 2);
    } else if (Starts("</")) {
      next.kind = Kind::EndTag;
      next.end = Past(">", at_ + 2);
    } else {
      next.kind = Kind::StartTag;
      next.end = TagEnd();
    }
    at_ = next.end;
    return true;
  }

 private:
  // compare yields nonzero when fewer bytes remain than the prefix holds, so a prefix cut off by
  // the text's end does not match.
  bool Starts(const char* prefix) const { return text_.compare(at_, std::strlen(prefix), prefix) == 0; }

  // One past the first `terminator` at or after `from`, or the text's end when there is none.
  // Example: for "<!-- a -->" at 0, the search from 4 finds "-->" at 7 and returns 10.
  std::size_t Past(const char* terminator, std::size_t from) const {
    const std::size_t found = text_.find(terminator, std::min(from, text_.size()));
    return found == kNone ? text_.size() : found + std::strlen(terminator);
  }

  // A start tag ends at the first '>' outside a quoted value; a '<' that
  // starts no name ends at once.
  std::size_t TagEnd() const {
    // For example, "< a" yields a one-byte start tag "<". Locate does not open it, and InText and
    // InStartTag report it as a stray '<'.
    if (at_ + 1 >= text_.size() || !IsNameStart(text_[at_ + 1])) return at_ + 1;
    char quote = 0;
    for (std::size_t i = at_ + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i + 1;
      } else if (c == '<') {
        // Returns i, not i + 1, so the '<' begins the next construct.
        return i;  // a start tag never holds '<' outside a value: it was cut off
      }
    }
    return text_.size();
  }

  // The document type declaration, internal subset and all: quotes, comments
  // and instructions inside it may hold ']' and '>'.
  std::size_t DocTypeEnd() const {
    // The depth of '[' less ']'. A '>' ends the declaration only at depth zero or below, that is,
    // outside the internal subset.
    int brackets = 0;
    char quote = 0;
    for (std::size_t i = at_ + 2; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (text_.compare(i, 4, "<!--") == 0) {
        // Minus one because the loop's ++i then lands exactly on the byte after the comment; the
        // same holds for instructions below.
        i = Past("-->", i + 4) - 1;
      } else if (text_.compare(i, 2, "<?") == 0) {
        i = Past("?>", i + 2) - 1;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        return i + 1;
      }
    }
    return text_.size();
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The name of the element whose tag starts at `tag` (just after its '<' or
// "</"), as far as name characters go.
std::string_view TagName(std::string_view text, std::size_t tag) {
  // Stops at white space, '/', '>', '=', a quote or '<'. Example: at the 'a' of "<a/>" the name is
  // "a"; at a byte that is one of these, it is empty.
  std::size_t end = tag;
  while (end < text.size() && std::strchr(" \t\r\n/>=\"'<", text[end]) == nullptr) ++end;
  return text.substr(tag, end - tag);
}

bool SelfClosing(std::string_view text, const Construct& tag) {
  // The length test guards both indexes. Only a tag ending in "/>" counts, so a tag cut off at the
  // text's end without '>' is never self-closing.
  return tag.end >= tag.begin + 2 && text[tag.end - 1] == '>' && text[tag.end - 2] == '/';
}

// Where the construct holding byte `offset` lies, and the elements open at
// its start (names with the offsets of their '<', innermost last).
struct Place {
  Construct construct;
  // Views into the scanned text, so they live only as long as it does.
  std::vector<std::pair<std::string_view, std::size_t>> open;
};

// Scans from the text's start to the construct whose end passes `offset`. A closing tag pops the
// innermost open element whatever its name, so `open` follows nesting, not name matching. With
// `offset` at or past the end, `construct` is the last one and `open` holds everything left
// unclosed. Example: in "<a><b></b><c>", an offset in "<c>" yields open = [a].
Place Locate(std::string_view text, std::size_t offset) {
  Place place;
  Scanner scanner(text);
  Construct next;
  while (scanner.Next(next)) {
    place.construct = next;
    if (offset < next.end) return place;
    // end > begin + 1 leaves out a stray one-byte '<'. Self-closing tags open nothing.
    if (next.kind == Kind::StartTag && next.end > next.begin + 1 && !SelfClosing(text, next)) {
      place.open.emplace_back(TagName(text, next.begin + 1), next.begin);
    } else if (next.kind == Kind::EndTag && !place.open.empty()) {
      place.open.pop_back();
    }
  }
  return place;
}

std::string PositionText(const std::string& text, std::size_t offset) {
  // Builds a line index over the whole text for a single lookup; only refusals reach this.
  const RkTextPosition position = RkLineIndex(text).at(offset);
  return std::to_string(position.line) + ":" + std::to_string(position.column);
}

DecodeFailure Failure(RkDecodeStatus code, std::size_t offset, std::string message) {
  DecodeFailure failure;
  failure.code = code;
  failure.offset = offset;
  failure.message = std::move(message);
  return failure;
}

DecodeFailure Malformed(std::size_t offset, std::string message) {
  return Failure(RkDecodeStatus::Malformed, offset, std::move(message));
}

DecodeFailure FromFault(const std::string& text, const TextFault& fault) {
  // fault.at points into `text`'s own buffer, so its distance from data() is the byte offset.
  return Failure(fault.code, static_cast<std::size_t>(fault.at - text.data()), fault.message);
}

// The last byte of the text: where a refusal of its end points.
std::size_t LastByte(const std::string& text) { return text.empty() ? 0 : text.size() - 1; }

// "an" before a vowel and before "XML", which is said letter by letter: "an XML declaration", but
// "a comment". `noun` must hold at least one byte.
std::string Article(const char* noun) {
  const bool vowel = std::strchr("aeiouAEIOU", noun[0]) != nullptr || std::strncmp(noun, "XML", 3) == 0;
  return (vowel ? std::string("an ") : std::string("a ")) + noun;
}

// The name of a construct in a message; inside a document type declaration,
// the declaration of its internal subset that holds `offset`.
const char* ConstructName(std::string_view text, const Construct& construct, std::size_t offset) {
  // A document type declaration falls through to find which declaration of its internal subset
  // holds `offset`.
  switch (construct.kind) {
    case Kind::Text: return "text";
    case Kind::XmlDeclaration: return "XML declaration";
    case Kind::Instruction: return "processing instruction";
    case Kind::Comment: return "comment";
    case Kind::CData: return "CDATA section";
    case Kind::Declaration: return "markup declaration";
    case Kind::StartTag: return "start tag";
    case Kind::EndTag: return "closing tag";
    case Kind::DocType: break;
  }
  // With no '[' before `offset`, the fault lies in the declaration's head, not in its subset.
  const std::size_t subset = text.find('[', construct.begin);
  if (subset == kNone || subset >= offset) return "document type declaration";
  static const struct {
    const char* opening;
    const char* name;
  } kDeclarations[] = {{"<!ELEMENT", "element type declaration"}, {"<!ATTLIST", "attribute-list declaration"},
                       {"<!ENTITY", "entity declaration"},        {"<!NOTATION", "notation declaration"},
                       {"<!--", "comment"},                        {"<?", "processing instruction"}};
  // Of all openings found at or before `offset` inside the subset, the latest wins. In "[<!ENTITY
  // e 'x'> <!ELEMENT r", an offset in the second gives "element type declaration".
  std::size_t nearest = kNone;
  const char* name = "document type declaration";
  for (const auto& declaration : kDeclarations) {
    const std::size_t at = text.rfind(declaration.opening, offset);
    if (at != kNone && at > subset && (nearest == kNone || at > nearest)) {
      nearest = at;
      name = declaration.name;
    }
  }
  return name;
}

DecodeFailure Unclosed(const std::string& text) {
  // Scanning to the end leaves in `open` the elements still open when the text ends; the innermost
  // is named.
  const Place place = Locate(text, text.size());
  if (place.open.empty()) return Malformed(LastByte(text), "the document ends before its root element is closed");
  const auto& [name, at] = place.open.back();
  return Malformed(LastByte(text), "the document ends before '<" + std::string(name) + ">' opened at " +
                                       PositionText(text, at) + " is closed");
}

// The closing tag whose "</" is at `tag`, which matches no open element.
DecodeFailure Mismatch(const std::string& text, std::size_t tag) {
  // tag + 2 skips "</".
  const std::string_view name = TagName(text, tag + 2);
  const std::string closing = "closing tag '</" + Excerpt(name.data(), name.size()) + ">'";
  // Located at the closing tag itself, so `open` holds the elements open just before it.
  const Place place = Locate(text, tag);
  if (place.open.empty()) return Malformed(tag, closing + " closes no open element");
  const auto& [open, at] = place.open.back();
  return Malformed(tag, closing + " does not match '<" + std::string(open) + ">' opened at " +
                            PositionText(text, at));
}

// The first bad reference (or '<') of the values of the start tag `tag`.
bool FindInValues(const std::string& text, const Construct& tag, TextFault& fault) {
  // Each quoted run is checked for references as an attribute value, up to its matching quote or
  // the tag's end. `i = close` skips the value, so the other quote kind inside it starts no new
  // value.
  for (std::size_t i = tag.begin; i < tag.end; ++i) {
    const char quote = text[i];
    if (quote != '"' && quote != '\'') continue;
    const std::size_t close = std::min(text.find(quote, i + 1), tag.end);
    if (FindReferenceFault(text.data() + i + 1, text.data() + close, true, fault)) return true;
    i = close;
  }
  return false;
}

// The value of the start tag `tag` that holds `offset`: its first byte and
// one past its last, or false when `offset` lies in no value.
bool ValueAt(const std::string& text, const Construct& tag, std::size_t offset, std::size_t& begin,
             std::size_t& end) {
  // Unlike FindInValues, the value's end is clamped to the text, not the tag, so a value cut off
  // by the text's end still holds `offset`. offset == close counts as inside, which covers the
  // closing quote.
  for (std::size_t i = tag.begin; i < tag.end && i < offset; ++i) {
    const char quote = text[i];
    if (quote != '"' && quote != '\'') continue;
    const std::size_t close = std::min(text.find(quote, i + 1), text.size());
    if (offset <= close) {
      begin = i + 1;
      end = close;
      return true;
    }
    i = close;
  }
  return false;
}

const char kXmlDeclaration[] =
    "malformed XML declaration; write version=\"1.0\", then optionally encoding=\"NAME\" and "
    "standalone=\"yes\" or \"no\", in that order, in lower case";

DecodeFailure InText(const std::string& text, const Place& place, std::size_t offset, std::string_view root) {
  const Construct& run = place.construct;
  // The text run directly after a one-byte '<' construct: when the fault is at its first byte, the
  // '<' before it is what failed.
  if (run.begin > 0 && text[run.begin - 1] == '<' && offset == run.begin) {
    return Malformed(run.begin - 1, "'<' that starts no tag");
  }
  if (place.open.empty()) {
    // Points at the first byte that is not blank, or at the run's end when the run is all white
    // space.
    const std::size_t start = std::min(text.find_first_not_of(kSpace, run.begin), run.end);
    // With nothing open, a named root means it has already closed; an empty one means it has not
    // begun.
    if (!root.empty()) {
      return Failure(RkDecodeStatus::OutsideRootElement, start,
                     "text after the root element " + Quote(std::string(root).c_str()));
    }
    return Failure(RkDecodeStatus::OutsideRootElement, start, "text before the root element");
  }
  TextFault fault;
  // A reference fault counts only at or before `offset`; a later one is not where the parser
  // stopped.
  if (FindReferenceFault(text.data() + run.begin, text.data() + run.end, false, fault) &&
      fault.at <= text.data() + offset) {
    return FromFault(text, fault);
  }
  const std::size_t brackets = text.rfind("]]>", offset);
  // A "]]>" counts when it starts inside this run and covers `offset`.
  if (brackets != kNone && brackets >= run.begin && brackets + 3 > offset) {
    return Malformed(brackets, "']]>' in text; write ']]&gt;'");
  }
  return Malformed(offset, "malformed text");
}

DecodeFailure InStartTag(const std::string& text, const Place& place, std::size_t offset) {
  const Construct& tag = place.construct;
  // A one-byte start tag is a '<' followed by no name byte.
  if (tag.end == tag.begin + 1) return Malformed(tag.begin, "'<' that starts no tag");
  std::size_t begin = 0, end = 0;
  if (ValueAt(text, tag, offset, begin, end)) {
    TextFault fault;
    if (FindReferenceFault(text.data() + begin, text.data() + end, true, fault) && fault.at <= text.data() + offset) {
      return FromFault(text, fault);
    }
  }
  // Offsets up to the end of the element name blame the tag itself; later ones blame an attribute.
  const std::size_t nameEnd = tag.begin + 1 + TagName(text, tag.begin + 1).size();
  if (offset <= nameEnd) return Malformed(offset, "malformed start tag");
  return Malformed(offset, "malformed attribute (a name, '=' and a quoted value)");
}

DecodeFailure InComment(const std::string& text, const Construct& comment, std::size_t offset) {
  // The first "--" after "<!--". In "<!-- a -- b -->", it sits at 7, comes before the offset, and
  // is not "-->", so it is reported at 7.
  const std::size_t dashes = text.find("--", comment.begin + 4);
  if (dashes != kNone && dashes < offset && dashes + 3 <= comment.end && text.compare(dashes, 3, "-->") != 0) {
    return Malformed(dashes, "'--' inside a comment; a comment ends at its first '--', which '>' must follow");
  }
  return Malformed(offset, "malformed comment");
}

DecodeFailure AfterRoot(const std::string& text, std::size_t offset, std::string_view root) {
  // Skips blanks from `offset`; the clamp keeps the compare and index calls below in range.
  const std::size_t at = std::min(text.find_first_not_of(kSpace, offset), text.size());
  const std::string rootName = Quote(std::string(root).c_str());
  if (text.compare(at, 2, "</") == 0) return Mismatch(text, at);
  if (text.compare(at, 5, "<?xml") == 0 && at + 5 < text.size() && (IsSpace(text[at + 5]) || text[at + 5] == '?')) {
    return Malformed(at, "an XML declaration after the start of the text; only the text's first bytes may hold one");
  }
  // A '<' followed by a name byte starts another element: a second root.
  if (at + 1 < text.size() && text[at] == '<' && IsNameStart(text[at + 1])) {
    const std::string_view name = TagName(text, at + 1);
    return Failure(RkDecodeStatus::OutsideRootElement, at,
                   "a second root element '" + Excerpt(name.data(), name.size()) + "' after " + rootName);
  }
  if (at < text.size() && text[at] == '<') return Malformed(at, "malformed markup after the root element " + rootName);
  return Failure(RkDecodeStatus::OutsideRootElement, at, "text after the root element " + rootName);
}

}  // namespace

std::string Quote(const char* text) { return "'" + Excerpt(text, std::strlen(text)) + "'"; }

std::string Suggestion(std::string_view name, const std::vector<std::string_view>& candidates,
                       const char* what) {
  // With a close match, only that name is offered; otherwise every candidate is listed, separated
  // by ", ", and an empty list yields just the heading.
  const std::string_view closest = RkClosestName(name, candidates);
  if (!closest.empty()) return "; did you mean '" + std::string(closest) + "'?";
  std::string list = std::string("; valid ") + what + ": ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) list += ", ";
    list += candidates[i];
  }
  return list;
}

DecodeFailure ParserRefusal(const std::string& text, std::size_t offset, ParserFault fault,
                            std::string_view root) {
  // Clamped so that every find, compare and index below stays inside the text.
  offset = std::min(offset, text.size());
  switch (fault) {
    case ParserFault::NoElement:
      // An empty `root` means no element ever began; otherwise the root is still open at the end.
      if (root.empty()) return Failure(RkDecodeStatus::NoRootElement, 0, "the document has no root element");
      return Unclosed(text);
    case ParserFault::TagMismatch: {
      // The nearest "</" at or before `offset`.
      const std::size_t tag = text.rfind("</", offset);
      return tag == kNone ? Malformed(offset, "closing tag does not match the open element") : Mismatch(text, tag);
    }
    case ParserFault::DuplicateAttribute: {
      // `offset` is the repeated attribute's name; the element's name follows the nearest '<'
      // before it, or is read from the text's start when there is none.
      const std::size_t tag = text.rfind('<', offset);
      const std::string_view name = TagName(text, offset);
      const std::string_view element = TagName(text, tag == kNone ? 0 : tag + 1);
      return Failure(RkDecodeStatus::DuplicateAttribute, offset,
                     "attribute '" + Excerpt(name.data(), name.size()) + "' appears twice on '" +
                         Excerpt(element.data(), element.size()) + "'");
    }
    case ParserFault::AfterRoot: return AfterRoot(text, offset, root);
    case ParserFault::XmlDeclaration: return Malformed(offset, kXmlDeclaration);
    case ParserFault::PublicId:
      return Malformed(offset,
                       "malformed public identifier; it may hold letters, digits, white space and "
                       "-'()+,./:=?;!*#@$_% only");
    case ParserFault::ParameterEntity:
      return Malformed(offset,
                       "parameter entity reference inside a markup declaration of the internal subset; "
                       "there it may stand only between declarations");
    // Every fault left over is judged by the construct that holds `offset`.
    default: break;
  }
  TextFault characterFault;
  // Bad characters from `offset` on come first. Reference faults skip this, since the reference
  // search below locates them.
  if (fault != ParserFault::Reference &&
      FindCharacterFault(text.data() + offset, text.data() + text.size(), characterFault)) {
    return FromFault(text, characterFault);
  }
  const Place place = Locate(text, offset);
  const Construct& construct = place.construct;
  // Points at the last byte and names the construct the text ended inside, such as "a comment".
  if (fault == ParserFault::EndOfText) {
    return Malformed(LastByte(text),
                     "the document ends inside " + Article(ConstructName(text, construct, offset)));
  }
  if (fault == ParserFault::Reference) {
    TextFault referenceFault;
    // In a start tag, references may stand only in quoted values; elsewhere the whole construct is
    // searched as content.
    const bool found =
        construct.kind == Kind::StartTag
            ? FindInValues(text, construct, referenceFault)
            : FindReferenceFault(text.data() + construct.begin, text.data() + construct.end, false, referenceFault);
    if (found) return FromFault(text, referenceFault);
  }
  if (construct.kind == Kind::Instruction || construct.kind == Kind::XmlDeclaration) {
    // The instruction's target, read from just after "<?".
    const std::string_view target = TagName(text, construct.begin + 2);
    if (fault == ParserFault::MisplacedDeclaration && target == "xml") {
      return Malformed(construct.begin,
                       "an XML declaration after the start of the text; only the text's first bytes may hold one");
    }
    // Matches only a three-letter target spelled "xml" in another letter case, such as "XML" or
    // "Xml".
    if (target.size() == 3 && strncasecmp(target.data(), "xml", 3) == 0 && target != "xml") {
      return Malformed(construct.begin, "processing instruction target '" + std::string(target) +
                                            "' is reserved: no target may be 'xml' in any letter case");
    }
  }
  switch (construct.kind) {
    case Kind::Text: return InText(text, place, offset, root);
    case Kind::StartTag: return InStartTag(text, place, offset);
    case Kind::EndTag:
      // A closing tag with nothing open matches no element; otherwise its own form is at fault.
      return place.open.empty() ? Mismatch(text, construct.begin) : Malformed(offset, "malformed closing tag");
    case Kind::Comment: return InComment(text, construct, offset);
    case Kind::XmlDeclaration: return Malformed(offset, kXmlDeclaration);
    case Kind::Declaration:
      return Malformed(construct.begin,
                       "'<!' that starts no comment ('<!--'), CDATA section ('<![CDATA[') or document "
                       "type declaration ('<!DOCTYPE')");
    // Instructions, CDATA sections and document type declarations fall through to a generic
    // message.
    default: break;
  }
  const char* name = ConstructName(text, construct, offset);
  std::string message = std::string("malformed ") + name;
  // A declaration inside the internal subset gets the outer declaration added, as in "malformed
  // entity declaration in the document type declaration".
  if (construct.kind == Kind::DocType && std::strcmp(name, "document type declaration") != 0) {
    message += " in the document type declaration";
  }
  return Malformed(offset, message);
}

bool StartsNotUtf8(const std::string& text, DecodeFailure& failure) {
  // Only the first two bytes are examined, so a shorter text never matches.
  if (text.size() < 2) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  const auto second = static_cast<unsigned char>(text[1]);
  // The byte-order marks come first. Any other text with a zero byte in its first two bytes is
  // reported at that zero byte.
  if (first == 0xFE && second == 0xFF) {
    failure = Malformed(0, "the text starts with a UTF-16BE byte-order mark (FE FF): UTF-16BE is not read");
  } else if (first == 0xFF && second == 0xFE) {
    failure = Malformed(0, "the text starts with a UTF-16LE byte-order mark (FF FE): the text must be UTF-8 "
                           "(a file is converted when it is read)");
  } else if (first == 0 || second == 0) {
    failure = Malformed(first == 0 ? 0 : 1, "a zero byte at the start, as in UTF-16 or UTF-32 text without a "
                                            "byte-order mark: the text must be UTF-8");
  } else {
    return false;
  }
  return true;
}

void Refuse(const std::string& text, const DecodeFailure& failure, RkDecodeError& error) {
  // The clamp keeps the lookup inside the index even for an offset past the text.
  const RkTextPosition position = RkLineIndex(text).at(std::min(failure.offset, text.size()));
  error.code = failure.code;
  error.line = position.line;
  error.column = position.column;
  error.message = failure.message;
}

}  // namespace rk_detail
