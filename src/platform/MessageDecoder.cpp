// The message decoder: XMLDecoder turns XML text into messages, checking each
// value, reference and name as it fills them. The only unit that sees the XML
// parser.

#include "DecodeFailure.h"
#include "MessageStorage.h"
#include "XmlReferences.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using rk_detail::Access;
using rk_detail::IsElementKind;
using rk_detail::Excerpt;
using rk_detail::Quote;
using rk_detail::Refuse;
using rk_detail::Suggestion;
using rk_detail::TextFault;
using Failure = rk_detail::DecodeFailure;
using Ignored = RkDecodeObserver::Ignored;

constexpr int kMaxDepth = XMLDecoder::kMaxDepth;

// References are left to the decoder, which checks each one. As a fragment the
// document keeps text outside its root element, which the decoder then refuses.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_fragment;

// The field of `info` that an attribute (element false) or a child element
// (element true) named `name` fills, or -1.
int FindField(const RkClassInfo& info, const char* name, bool element) {
  const std::size_t length = std::strlen(name);
  for (std::size_t i = 0; i < info.fieldCount; ++i) {
    const RkFieldInfo& field = info.fields[i];
    if (field.length != length || field.name[0] != name[0]) continue;
    if (IsElementKind(field.kind) == element && std::memcmp(field.name, name, length) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IsText(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Decoding without an observer: every report compiles to nothing. Places are
// handed over as the parser's pointers, turned into offsets only for an
// observer that asks for them.
struct Quiet {
  Quiet(RkDecodeObserver*, const char*) {}
  void Element(const RkMessageBase&, const RkMessageBase*, unsigned, pugi::xml_node) {}
  void Attribute(const RkMessageBase&, unsigned, pugi::xml_attribute) {}
  void Skipped(const RkMessageBase&, Ignored, const char*, const char*) {}
};

// Decoding for an RkDecodeObserver. `base` is the start of the parser's copy of
// the text, which node names and values point into.
struct Reporting {
  Reporting(RkDecodeObserver* to, const char* start) : observer(*to), base(start) {}
  RkDecodeObserver& observer;
  const char* base;
  std::size_t Offset(const char* at) const { return static_cast<std::size_t>(at - base); }
  void Element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
               pugi::xml_node node) {
    observer.element(message, parent, field, Offset(node.name()) - 1);
  }
  void Attribute(const RkMessageBase& message, unsigned field, pugi::xml_attribute attribute) {
    observer.attribute(message, field, Offset(attribute.name()));
  }
  void Skipped(const RkMessageBase& owner, Ignored kind, const char* name, const char* at) {
    observer.ignored(owner, kind, name, Offset(at) - (kind == Ignored::Element ? 1 : 0));
  }
};

// Fills the messages of one document from its parsed elements. New storage
// comes from the document's arena. Each step returns false where it refuses
// the document, with the reason in failure().
template <class Observer>
class Decoder {
 public:
  // `base` is the start of the parser's copy of the text, which node names and
  // values point into.
  Decoder(rk_detail::Arena& arena, const char* base, Observer observer)
      : arena_(arena), base_(base), observer_(observer) {
    children_.reserve(256);
  }

  // Fills `message` from `node`, which lies at `depth` (the root is 1).
  bool Decode(pugi::xml_node node, RkMessageBase& message, int depth) {
    return DecodeAttributes(node, message) && DecodeChildren(node, message, depth);
  }

  const Failure& failure() const { return failure_; }

 private:
  struct Child {
    pugi::xml_node node;
    std::uint8_t field;
  };
  static constexpr std::uint8_t kUnknown = 0xFF;

  std::size_t Offset(const char* at) const { return static_cast<std::size_t>(at - base_); }
  // An element's place is its '<', just before its name.
  std::size_t Offset(pugi::xml_node element) const { return Offset(element.name()) - 1; }

  bool Fail(RkDecodeStatus code, std::size_t offset, std::string message) {
    failure_.code = code;
    failure_.offset = offset;
    failure_.message = std::move(message);
    return false;
  }
  // A fault inside the value or text that starts at `start`.
  bool Fail(const char* start, const TextFault& fault) {
    failure_.mark = *fault.at;
    failure_.nth = static_cast<std::size_t>(std::count(start, fault.at, failure_.mark));
    return Fail(fault.code, Offset(start), fault.message);
  }

  bool TooDeep(pugi::xml_node element) {
    return Fail(RkDecodeStatus::TooDeep, Offset(element),
                "elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  // Checks the references (and, in an attribute, the absence of '<') of a value
  // or text that is not stored.
  bool Check(const char* text, bool attribute) {
    std::size_t length;
    TextFault fault;
    return rk_detail::DecodeReferences(text, attribute, nullptr, length, fault) || Fail(text, fault);
  }

  // `value` with its references decoded into `out`, which has room for it.
  bool Unescape(const char* value, char* out, std::size_t& length) {
    TextFault fault;
    return rk_detail::DecodeReferences(value, true, out, length, fault) || Fail(value, fault);
  }

  // A text attribute's value in the arena; `plain` bytes of it need no decoding.
  char* Text(const char* value, std::size_t plain) {
    if (value[plain] == '\0') {
      char* copy = static_cast<char*>(arena_.Allocate(plain + 1));
      std::memcpy(copy, value, plain + 1);
      return copy;
    }
    const std::size_t size = plain + std::strlen(value + plain);
    char* copy = static_cast<char*>(arena_.Allocate(size + 1));
    std::size_t length;
    if (!Unescape(value, copy, length)) return nullptr;
    copy[length] = '\0';
    return copy;
  }

  // An integer or enumeration attribute that did not read as one as it stands:
  // with its references decoded it may, otherwise the refusal says why.
  bool NumberWithReferences(const RkFieldInfo& field, pugi::xml_node node, const char* value,
                            std::int64_t& number) {
    std::string_view text(value);
    if (text.find_first_of("&<") != std::string_view::npos) {
      scratch_.resize(text.size());
      std::size_t length;
      if (!Unescape(value, scratch_.data(), length)) return false;
      scratch_.resize(length);
      text = scratch_;
      if (ParseNumber(field, text, number)) return true;
    }
    if (field.kind == RkFieldKind::Int) {
      std::int64_t ignored;
      const bool outOfRange =
          !text.empty() && std::from_chars(text.data(), text.data() + text.size(), ignored).ec ==
                               std::errc::result_out_of_range;
      return Fail(RkDecodeStatus::BadInteger, Offset(value),
                  std::string("integer attribute '") + field.name + "' is '" +
                      Excerpt(text.data(), text.size()) +
                      (outOfRange ? "', beyond the 64-bit range" : "', not a decimal number"));
    }
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < field.enumInfo->count; ++i) names.push_back(field.enumInfo->values[i].name);
    return Fail(RkDecodeStatus::UnknownValue, Offset(value),
                "unknown value '" + Excerpt(text.data(), text.size()) + "' for '" + field.name +
                    "' of '" + node.name() + "'" + Suggestion(text, names, "values"));
  }

  static bool ParseNumber(const RkFieldInfo& field, std::string_view text, std::int64_t& number) {
    return field.kind == RkFieldKind::Int ? rk_detail::ParseInt64(text, number)
                                          : field.enumInfo->ValueOf(text, number);
  }

  bool Duplicate(pugi::xml_node node, pugi::xml_attribute attribute) {
    return Fail(RkDecodeStatus::DuplicateAttribute, Offset(attribute.name()),
                "attribute " + Quote(attribute.name()) + " appears twice on '" + node.name() + "'");
  }

  // False, naming the later one, when two of the attributes share a name. A few
  // are compared pairwise; many are sorted by name first, so the check stays
  // n log n however many an element carries.
  bool Distinct(pugi::xml_node node, std::vector<pugi::xml_attribute>& attributes) {
    const auto byName = [](pugi::xml_attribute a, pugi::xml_attribute b) {
      return std::strcmp(a.name(), b.name()) < 0;
    };
    if (attributes.size() <= 8) {
      for (std::size_t i = 1; i < attributes.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (std::strcmp(attributes[i].name(), attributes[j].name()) == 0) {
            return Duplicate(node, attributes[i]);
          }
        }
      }
      return true;
    }
    std::stable_sort(attributes.begin(), attributes.end(), byName);
    const pugi::xml_attribute* later = nullptr;
    for (std::size_t i = 1; i < attributes.size(); ++i) {
      if (byName(attributes[i - 1], attributes[i])) continue;
      // Equal names keep document order when sorted stably: the second is later.
      if (!later || attributes[i].name() < later->name()) later = &attributes[i];
    }
    return !later || Duplicate(node, *later);
  }

  bool DecodeAttributes(pugi::xml_node node, RkMessageBase& message) {
    const RkClassInfo& info = message.classInfo();
    unknown_.clear();
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      const char* name = attribute.name();
      const char* value = attribute.value();
      const int found = FindField(info, name, false);
      if (found < 0) {  // attributes of no field are ignored, once they are well-formed
        observer_.Skipped(message, Ignored::Attribute, name, name);
        if (!Check(value, true)) return false;
        unknown_.push_back(attribute);
        continue;
      }
      const unsigned index = static_cast<unsigned>(found);
      if (Access::IsSet(message, index)) return Duplicate(node, attribute);
      const RkFieldInfo& field = info.fields[index];
      if (field.kind == RkFieldKind::Text) {
        // What needs decoding or refusing starts at the first '&' or '<'.
        char* text = Text(value, std::strcspn(value, "&<"));
        if (!text) return false;
        Access::SlotAt(message, index).text = text;
      } else {
        // No number or value name holds '&' or '<': those are looked for only
        // when the value does not read as it stands.
        std::int64_t number = 0;
        if (!ParseNumber(field, value, number) && !NumberWithReferences(field, node, value, number)) {
          return false;
        }
        Access::SlotAt(message, index).number = number;
      }
      Access::MarkSet(message, index);
      observer_.Attribute(message, index, attribute);
    }
    return unknown_.size() < 2 || Distinct(node, unknown_);
  }

  bool DecodeChildren(pugi::xml_node node, RkMessageBase& message, int depth) {
    const RkClassInfo& info = message.classInfo();
    // First pass: which field each child element fills, and how long each
    // list gets, so every list is allocated once at its final size.
    const std::size_t first = children_.size();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) {
        if (!IsText(child)) continue;  // comments and processing instructions
        observer_.Skipped(message, Ignored::Text, "", child.value());
        if (child.type() == pugi::node_pcdata && !Check(child.value(), false)) return false;
        continue;
      }
      if (depth + 1 > kMaxDepth) return TooDeep(child);
      const int found = FindField(info, child.name(), true);
      children_.push_back({child, found < 0 ? kUnknown : static_cast<std::uint8_t>(found)});
    }
    if (children_.size() == first) return true;  // a leaf
    std::uint32_t counts[32];
    std::fill_n(counts, info.fieldCount, 0u);
    for (std::size_t next = first; next < children_.size(); ++next) {
      if (children_[next].field != kUnknown) ++counts[children_[next].field];
    }
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (counts[i] == 0 || info.fields[i].kind != RkFieldKind::List) continue;
      void* memory = arena_.Allocate(sizeof(rk_detail::ListRep) + counts[i] * sizeof(RkMessageBase*));
      Access::SlotAt(message, i).list = new (memory) rk_detail::ListRep{0, counts[i]};
      Access::MarkSet(message, i);
    }

    for (std::size_t next = first; next < children_.size(); ++next) {
      const auto [child, field] = children_[next];
      if (field == kUnknown) {
        // Unknown elements are ignored, but must be well-formed and count
        // against the depth limit.
        observer_.Skipped(message, Ignored::Element, child.name(), child.name());
        if (!CheckIgnored(child, depth + 1)) return false;
        continue;
      }
      RkMessageBase* target = Access::CreateIn(arena_, info.fields[field].messageInfo());
      rk_detail::Slot& slot = Access::SlotAt(message, field);
      if (info.fields[field].kind == RkFieldKind::List) {
        slot.list->items()[slot.list->size++] = target;
      } else {
        Access::Free(message, field);  // a repeated single child: the last one stands
        slot.child = target;
        Access::MarkSet(message, field);
      }
      observer_.Element(*target, &message, field, child);
      if (!Decode(child, *target, depth + 1)) return false;
    }
    children_.resize(first);
    return true;
  }

  // The attributes of an ignored element: well-formed values, distinct names.
  bool CheckAttributes(pugi::xml_node element) {
    unknown_.clear();
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      if (!Check(attribute.value(), true)) return false;
      unknown_.push_back(attribute);
    }
    return unknown_.size() < 2 || Distinct(element, unknown_);
  }

  // Checks the subtree of an ignored element at `top` (itself at `depth`): no
  // element deeper than the limit, every value and text well-formed. Walks
  // without recursion: the subtree may be arbitrarily deep.
  bool CheckIgnored(pugi::xml_node top, int depth) {
    if (depth > kMaxDepth) return TooDeep(top);
    pugi::xml_node node = top;
    for (;;) {
      if (node.type() == pugi::node_element) {
        if (!CheckAttributes(node)) return false;
      } else if (node.type() == pugi::node_pcdata && !Check(node.value(), false)) {
        return false;
      }
      if (pugi::xml_node child = node.first_child()) {
        if (child.type() == pugi::node_element && depth + 1 > kMaxDepth) return TooDeep(child);
        ++depth;
        node = child;
        continue;
      }
      for (;;) {
        if (node == top) return true;
        if (pugi::xml_node sibling = node.next_sibling()) {
          if (sibling.type() == pugi::node_element && depth > kMaxDepth) return TooDeep(sibling);
          node = sibling;
          break;
        }
        node = node.parent();
        --depth;
      }
    }
  }

  rk_detail::Arena& arena_;
  const char* base_;
  Observer observer_;
  std::vector<Child> children_;             // child elements and their fields, stack-wise
  std::vector<pugi::xml_attribute> unknown_;  // the ignored attributes of one element
  std::string scratch_;                     // a number or value name with references decoded
  Failure failure_;
};

// The parser's refusal, in words that name the place and the element at fault.
Failure ParseFailure(const std::string& text, const pugi::xml_parse_result& parsed) {
  const auto offset = static_cast<std::size_t>(parsed.offset);
  const auto malformed = [offset](std::string message) {
    Failure failure;
    failure.code = RkDecodeStatus::Malformed;
    failure.offset = offset;
    failure.message = std::move(message);
    return failure;
  };
  const char* construct = nullptr;
  switch (parsed.status) {
    case pugi::status_end_element_mismatch: return rk_detail::EndTagMismatch(text, offset);
    case pugi::status_unrecognized_tag: return malformed("'<' that starts no tag");
    case pugi::status_bad_pcdata: return malformed("malformed text");
    case pugi::status_bad_pi: construct = "XML declaration or processing instruction"; break;
    case pugi::status_bad_comment: construct = "comment"; break;
    case pugi::status_bad_cdata: construct = "CDATA section"; break;
    case pugi::status_bad_doctype: construct = "document type declaration"; break;
    case pugi::status_bad_start_element: construct = "start tag"; break;
    case pugi::status_bad_attribute: construct = "attribute (a name, '=' and a quoted value)"; break;
    case pugi::status_bad_end_element: construct = "closing tag"; break;
    default: return malformed(parsed.description());
  }
  return rk_detail::BadConstruct(text, offset, construct);
}

// The root element among the top-level nodes: exactly one, and no text before
// or after it.
bool FindRoot(pugi::xml_document& document, pugi::xml_node& root, Failure& failure) {
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) {
      if (!root) {
        root = node;
        continue;
      }
      failure.code = RkDecodeStatus::OutsideRootElement;
      failure.offset = static_cast<std::size_t>(node.offset_debug()) - 1;
      failure.message = "a second root element " + Quote(node.name()) + " after " + Quote(root.name());
      return false;
    }
    if (IsText(node)) {
      failure.code = RkDecodeStatus::OutsideRootElement;
      failure.offset = static_cast<std::size_t>(node.offset_debug());
      // The parser keeps leading white space with the text; point at the text.
      const char* value = node.value();
      failure.offset += std::strspn(value, " \t\r\n");
      failure.message = root ? "text after the root element " + Quote(root.name())
                             : std::string("text before the root element");
      return false;
    }
  }
  if (root) return true;
  failure.code = RkDecodeStatus::NoRootElement;
  failure.message = "the document has no root element";
  return false;
}

Failure UnknownRoot(pugi::xml_node root) {
  std::vector<std::string_view> names;
  for (const RkClassInfo* info : RkMessageClasses()) names.push_back(info->rootName);
  Failure failure;
  failure.code = RkDecodeStatus::UnknownRootElement;
  failure.offset = static_cast<std::size_t>(root.offset_debug()) - 1;
  failure.message = "unknown root element " + Quote(root.name()) +
                    Suggestion(root.name(), names, "root elements");
  return failure;
}

// Observer: Quiet, or Reporting to `observer`.
template <class Observer>
RkMessageBase* DecodeText(const std::string& text, RkDecodeObserver* observer, RkDecodeError& error) {
  error.code = RkDecodeStatus::Ok;
  error.line = error.column = 0;
  error.message.clear();

  pugi::xml_document document;
  // The bytes are taken as UTF-8 whatever the declaration says: callers hand
  // over text they have already converted. No DTD is read, so no entity is
  // ever expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  // Exhausted memory is no property of the document: the caller hears of it.
  if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!parsed) {
    Refuse(text, ParseFailure(text, parsed), error);
    return nullptr;
  }
  pugi::xml_node root;
  Failure failure;
  if (!FindRoot(document, root, failure)) {
    Refuse(text, failure, error);
    return nullptr;
  }
  const RkClassInfo* info = RkFindClass(root.name());
  if (!info) {
    Refuse(text, UnknownRoot(root), error);
    return nullptr;
  }

  const char* base = root.name() - root.offset_debug();
  Observer report(observer, base);
  std::unique_ptr<RkMessageBase> message(info->create());
  auto* arena = new rk_detail::Arena(
      std::clamp<std::size_t>(text.size(), 4096, rk_detail::Arena::kLargestBlock));
  Access::GiveArena(*message, arena);
  Decoder<Observer> decoder(*arena, base, report);
  report.Element(*message, nullptr, 0, root);
  if (!decoder.Decode(root, *message, 1)) {
    Refuse(text, decoder.failure(), error);
    return nullptr;
  }
  return message.release();
}

}  // namespace

int XMLDecoder::initialize() { return 0; }

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, void* /*context*/) {
  return DecodeText<Quiet>(text, nullptr, error_);
}

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, RkDecodeObserver& observer) {
  return DecodeText<Reporting>(text, &observer, error_);
}
