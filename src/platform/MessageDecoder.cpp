// The message decoder: XMLDecoder fills messages as the XML parser reads the
// text, checking each value and name as it goes. The only unit that sees the
// XML parser.

#include "DecodeFailure.h"
#include "MessageStorage.h"
#include "XmlReferences.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <expat.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using rk_detail::Access;
using rk_detail::Excerpt;
using rk_detail::IsElementKind;
using rk_detail::ParserFault;
using rk_detail::Quote;
using rk_detail::Refuse;
using rk_detail::Suggestion;
using Failure = rk_detail::DecodeFailure;
using Ignored = RkDecodeObserver::Ignored;

constexpr int kMaxDepth = XMLDecoder::kMaxDepth;

// The parser's memory comes from operator new, so that running out of it is
// the same event here as anywhere in the library (and the allocation-failure
// test reaches it). Each block keeps its size in front, for reallocation.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* ParserAllocate(std::size_t size) {
  if (size > static_cast<std::size_t>(-1) - kHeader) return nullptr;
  void* block = ::operator new(size + kHeader, std::nothrow);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  return static_cast<char*>(block) + kHeader;
}

void ParserFree(void* memory) {
  if (memory != nullptr) ::operator delete(static_cast<char*>(memory) - kHeader);
}

void* ParserReallocate(void* memory, std::size_t size) {
  if (memory == nullptr) return ParserAllocate(size);
  void* grown = ParserAllocate(size);
  if (grown == nullptr) return nullptr;
  const std::size_t old = *reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - kHeader);
  std::memcpy(grown, memory, std::min(old, size));
  ParserFree(memory);
  return grown;
}

const XML_Memory_Handling_Suite kParserMemory = {ParserAllocate, ParserReallocate, ParserFree};

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

ParserFault FaultOf(XML_Error code) {
  switch (code) {
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
    case XML_ERROR_INCOMPLETE_PE: return ParserFault::EndOfText;
    case XML_ERROR_NO_ELEMENTS: return ParserFault::NoElement;
    case XML_ERROR_TAG_MISMATCH: return ParserFault::TagMismatch;
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return ParserFault::DuplicateAttribute;
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_BAD_CHAR_REF: return ParserFault::Reference;
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return ParserFault::AfterRoot;
    case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL: return ParserFault::XmlDeclaration;
    case XML_ERROR_MISPLACED_XML_PI: return ParserFault::MisplacedDeclaration;
    case XML_ERROR_PUBLICID: return ParserFault::PublicId;
    case XML_ERROR_PARAM_ENTITY_REF: return ParserFault::ParameterEntity;
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_SYNTAX: return ParserFault::Token;
    default: return ParserFault::Other;
  }
}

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

bool ParseNumber(const RkFieldInfo& field, std::string_view text, std::int64_t& number) {
  return field.kind == RkFieldKind::Int ? rk_detail::ParseInt64(text, number)
                                        : field.enumInfo->ValueOf(text, number);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where one attribute of a start tag lies: the first byte of its name, the
// first of its value (after the quote) and one past the value's last.
struct AttributePlace {
  std::size_t name;
  std::size_t value;
  std::size_t end;
};

// The attributes of the start tag whose '<' is at `tag`, in document order,
// into `places`. The parser has read the tag, so it is well-formed.
void AttributePlaces(const std::string& text, std::size_t tag, std::vector<AttributePlace>& places) {
  places.clear();
  std::size_t at = tag + 1;
  while (at < text.size() && !IsSpace(text[at]) && text[at] != '/' && text[at] != '>') ++at;
  for (;;) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    if (at >= text.size() || text[at] == '/' || text[at] == '>') return;
    const std::size_t name = at;
    const std::size_t open = text.find_first_of("\"'", at);
    if (open == std::string::npos) return;
    const std::size_t close = text.find(text[open], open + 1);
    if (close == std::string::npos) return;
    places.push_back({name, open + 1, close});
    at = close + 1;
  }
}

// Decoding without an observer: every report compiles to nothing.
struct Quiet {
  static constexpr bool kHears = false;
  explicit Quiet(RkDecodeObserver*) {}
  void Element(const RkMessageBase&, const RkMessageBase*, unsigned, std::size_t) {}
  void Attribute(const RkMessageBase&, unsigned, std::size_t) {}
  void Skipped(const RkMessageBase&, Ignored, const char*, std::size_t) {}
};

// Decoding for an RkDecodeObserver.
struct Reporting {
  static constexpr bool kHears = true;
  explicit Reporting(RkDecodeObserver* to) : observer(*to) {}
  RkDecodeObserver& observer;
  void Element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field, std::size_t at) {
    observer.element(message, parent, field, at);
  }
  void Attribute(const RkMessageBase& message, unsigned field, std::size_t at) {
    observer.attribute(message, field, at);
  }
  void Skipped(const RkMessageBase& owner, Ignored kind, const char* name, std::size_t at) {
    observer.ignored(owner, kind, name, at);
  }
};

// Fills the messages of one document from the parser's reports. New storage
// comes from the document's arena. After the first refusal it fills nothing
// more, but lets the parser read on: a document that is not well-formed is
// refused as such, whatever came before. An entity declaration stops the
// parser at once, before anything could expand it.
template <class Observer>
class Decoder {
 public:
  Decoder(const std::string& text, XML_Parser parser, Observer observer)
      : text_(text), parser_(parser), observer_(observer) {
    children_.reserve(256);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Decoder::OnStart, &Decoder::OnEnd);
    XML_SetEntityDeclHandler(parser_, &Decoder::OnEntityDeclaration);
    XML_SetSkippedEntityHandler(parser_, &Decoder::OnSkippedEntity);
    XML_SetStartDoctypeDeclHandler(parser_, &Decoder::OnDocType);
    XML_SetXmlDeclHandler(parser_, &Decoder::OnXmlDeclaration);
    if constexpr (Observer::kHears) {
      XML_SetCharacterDataHandler(parser_, &Decoder::OnText);
      XML_SetCommentHandler(parser_, &Decoder::OnComment);
      XML_SetProcessingInstructionHandler(parser_, &Decoder::OnInstruction);
      XML_SetCdataSectionHandler(parser_, &Decoder::OnCData, &Decoder::OnCData);
    }
  }

  // Passes on what a handler threw, once the parser has stopped.
  void Rethrow() const {
    if (thrown_) std::rethrow_exception(thrown_);
  }
  // The refusal that stopped the parser, or the first one it read past.
  bool refused() const { return refused_; }
  const Failure& failure() const { return failure_; }
  const std::string& rootName() const { return rootName_; }
  RkMessageBase* Release() { return root_.release(); }

 private:
  struct Open {
    RkMessageBase* message;  // null inside an element no field takes, or after a refusal
    std::size_t children;    // where its list items start in children_
  };
  struct ListItem {
    RkMessageBase* message;
    unsigned field;
  };

  // Each handler runs through Guard: nothing may be thrown through the parser.
  template <class Work>
  static void Guard(void* self, Work&& work) {
    auto& decoder = *static_cast<Decoder*>(self);
    if (decoder.stopped_) return;  // the parser may report a little after being stopped
    try {
      work(decoder);
    } catch (...) {
      decoder.thrown_ = std::current_exception();
      decoder.Stop();
    }
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    Guard(self, [&](Decoder& decoder) { decoder.Start(name, attributes); });
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) {
    Guard(self, [](Decoder& decoder) { decoder.End(); });
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    Guard(self, [&](Decoder& decoder) { decoder.Text(text, static_cast<std::size_t>(length)); });
  }
  static void XMLCALL OnComment(void* self, const XML_Char*) {
    Guard(self, [](Decoder& decoder) { decoder.text_open_ = false; });
  }
  static void XMLCALL OnInstruction(void* self, const XML_Char*, const XML_Char*) {
    Guard(self, [](Decoder& decoder) { decoder.text_open_ = false; });
  }
  static void XMLCALL OnCData(void* self) {
    Guard(self, [](Decoder& decoder) { decoder.text_open_ = false; });
  }
  static void XMLCALL OnDocType(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Guard(self, [](Decoder& decoder) { decoder.doctype_ = true; });
  }
  static void XMLCALL OnEntityDeclaration(void* self, const XML_Char* name, int parameter, const XML_Char*,
                                          int, const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
    Guard(self, [&](Decoder& decoder) { decoder.EntityDeclaration(name, parameter != 0); });
  }
  static void XMLCALL OnSkippedEntity(void* self, const XML_Char* name, int parameter) {
    Guard(self, [&](Decoder& decoder) {
      decoder.Refuse(RkDecodeStatus::DtdEntity, decoder.Offset(),
                     std::string("reference '") + (parameter ? "%" : "&") + name +
                         ";' to an entity that only an unread part of the document type could declare; "
                         "entities are never expanded");
    });
  }
  static void XMLCALL OnXmlDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int) {
    Guard(self, [&](Decoder& decoder) { decoder.XmlDeclaration(encoding); });
  }

  std::size_t Offset() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    return at < 0 ? 0 : static_cast<std::size_t>(at);
  }

  void Stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // Records the first refusal; what follows is read, but no longer filled in.
  void Refuse(RkDecodeStatus code, std::size_t offset, std::string message) {
    building_ = false;
    if (refused_) return;
    refused_ = true;
    failure_.code = code;
    failure_.offset = offset;
    failure_.message = std::move(message);
  }

  void EntityDeclaration(const char* name, bool parameter) {
    const std::size_t at = text_.rfind("<!ENTITY", Offset());
    Refuse(RkDecodeStatus::DtdEntity, at == std::string::npos ? Offset() : at,
           std::string("the document type declares entity '") + (parameter ? "%" : "") + name +
               "'; entities are never expanded, so a document that declares one is not read");
    Stop();
  }

  // Text handed over with a UTF-8 mark is UTF-8: a declaration of any other
  // encoding contradicts it.
  void XmlDeclaration(const char* encoding) {
    if (encoding == nullptr || text_.compare(0, 3, "\xEF\xBB\xBF") != 0) return;
    if (strcasecmp(encoding, "UTF-8") == 0) return;
    const std::size_t at = text_.find(encoding);
    Refuse(RkDecodeStatus::Malformed, at == std::string::npos ? 0 : at,
           "the text starts with a UTF-8 byte-order mark, but its XML declaration names encoding " +
               Quote(encoding));
    Stop();
  }

  void Start(const char* name, const char** attributes) {
    const std::size_t tag = Offset();
    text_open_ = false;
    if (open_.empty() && rootName_.empty()) rootName_ = name;
    RkMessageBase* message = nullptr;
    if (building_) {
      if (open_.size() + 1 > kMaxDepth) {
        Refuse(RkDecodeStatus::TooDeep, tag, "elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
      } else if (open_.empty()) {
        message = Root(name, tag);
      } else if (RkMessageBase* parent = open_.back().message) {
        message = Child(*parent, name, tag);
      }
    }
    // References that the parser drops: to entities only an unread part of
    // the document type could declare.
    if (doctype_ && !refused_) CheckAttributeReferences(tag);
    open_.push_back({message, children_.size()});
    if (message != nullptr && building_) DecodeAttributes(*message, name, attributes, tag);
  }

  RkMessageBase* Root(const char* name, std::size_t tag) {
    const RkClassInfo* info = RkFindClass(name);
    if (info == nullptr) {
      std::vector<std::string_view> names;
      for (const RkClassInfo* known : RkMessageClasses()) names.push_back(known->rootName);
      Refuse(RkDecodeStatus::UnknownRootElement, tag,
             "unknown root element " + Quote(name) + Suggestion(name, names, "root elements"));
      return nullptr;
    }
    root_.reset(info->create());
    auto* arena = new rk_detail::Arena(
        std::clamp<std::size_t>(text_.size(), 4096, rk_detail::Arena::kLargestBlock));
    Access::GiveArena(*root_, arena);
    arena_ = arena;
    observer_.Element(*root_, nullptr, 0, tag);
    return root_.get();
  }

  RkMessageBase* Child(RkMessageBase& parent, const char* name, std::size_t tag) {
    const RkClassInfo& info = parent.classInfo();
    const int found = FindField(info, name, true);
    if (found < 0) {
      // Unknown elements are ignored, with everything in them.
      observer_.Skipped(parent, Ignored::Element, name, tag);
      return nullptr;
    }
    const auto field = static_cast<unsigned>(found);
    RkMessageBase* child = Access::CreateIn(*arena_, info.fields[field].messageInfo());
    if (info.fields[field].kind == RkFieldKind::List) {
      children_.push_back({child, field});  // the list is made when the parent closes
    } else {
      Access::Free(parent, field);  // a repeated single child: the last one stands
      Access::SlotAt(parent, field).child = child;
      Access::MarkSet(parent, field);
    }
    observer_.Element(*child, &parent, field, tag);
    return child;
  }

  // The place of the attribute at `index` of the tag at `tag` (its name, or
  // its value); an attribute that the document type supplies has the tag's.
  std::size_t AttributeAt(std::size_t tag, std::size_t index, bool name) {
    if (places_tag_ != tag) {
      AttributePlaces(text_, tag, places_);
      places_tag_ = tag;
    }
    if (index >= places_.size()) return tag;
    return name ? places_[index].name : places_[index].value;
  }

  void DecodeAttributes(RkMessageBase& message, const char* element, const char** attributes, std::size_t tag) {
    const RkClassInfo& info = message.classInfo();
    for (std::size_t i = 0; attributes[2 * i] != nullptr; ++i) {
      const char* name = attributes[2 * i];
      const char* value = attributes[2 * i + 1];
      const int found = FindField(info, name, false);
      if (found < 0) {  // attributes of no field are ignored
        if constexpr (Observer::kHears) observer_.Skipped(message, Ignored::Attribute, name, AttributeAt(tag, i, true));
        continue;
      }
      const auto index = static_cast<unsigned>(found);
      const RkFieldInfo& field = info.fields[index];
      if (field.kind == RkFieldKind::Text) {
        const std::size_t size = std::strlen(value) + 1;
        char* copy = static_cast<char*>(arena_->Allocate(size));
        std::memcpy(copy, value, size);
        Access::SlotAt(message, index).text = copy;
      } else {
        std::int64_t number = 0;
        if (!ParseNumber(field, value, number)) {
          BadNumber(field, element, value, AttributeAt(tag, i, false));
          return;
        }
        Access::SlotAt(message, index).number = number;
      }
      Access::MarkSet(message, index);
      if constexpr (Observer::kHears) observer_.Attribute(message, index, AttributeAt(tag, i, true));
    }
  }

  void BadNumber(const RkFieldInfo& field, const char* element, std::string_view text, std::size_t at) {
    if (field.kind == RkFieldKind::Int) {
      std::int64_t ignored;
      const bool outOfRange =
          !text.empty() && std::from_chars(text.data(), text.data() + text.size(), ignored).ec ==
                               std::errc::result_out_of_range;
      Refuse(RkDecodeStatus::BadInteger, at,
             std::string("integer attribute '") + field.name + "' is '" + Excerpt(text.data(), text.size()) +
                 (outOfRange ? "', beyond the 64-bit range" : "', not a decimal number"));
      return;
    }
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < field.enumInfo->count; ++i) names.push_back(field.enumInfo->values[i].name);
    Refuse(RkDecodeStatus::UnknownValue, at,
           "unknown value '" + Excerpt(text.data(), text.size()) + "' for '" + field.name + "' of '" + element +
               "'" + Suggestion(text, names, "values"));
  }

  // The parser leaves out a reference in a value to an entity it has not
  // read; the decoder refuses it instead.
  void CheckAttributeReferences(std::size_t tag) {
    AttributePlaces(text_, tag, places_);
    places_tag_ = tag;
    for (const AttributePlace& place : places_) {
      for (std::size_t at = text_.find('&', place.value); at < place.end; at = text_.find('&', at + 1)) {
        if (text_[at + 1] == '#') continue;
        const std::size_t end = std::min(text_.find(';', at), place.end);
        const std::string_view name(text_.data() + at + 1, end - at - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
        Refuse(RkDecodeStatus::DtdEntity, at,
               "reference '&" + Excerpt(name.data(), name.size()) +
                   ";' to an entity that only an unread part of the document type could declare; "
                   "entities are never expanded");
        return;
      }
    }
  }

  void End() {
    text_open_ = false;
    const Open closing = open_.back();
    open_.pop_back();
    if (closing.message != nullptr && building_) MakeLists(*closing.message, closing.children);
    children_.resize(std::min(children_.size(), closing.children));
  }

  // The lists of `message` from its child elements (those from `first` on in
  // children_), each allocated once at its final size.
  void MakeLists(RkMessageBase& message, std::size_t first) {
    if (children_.size() == first) return;
    const RkClassInfo& info = message.classInfo();
    std::uint32_t counts[32];
    std::fill_n(counts, info.fieldCount, 0u);
    for (std::size_t next = first; next < children_.size(); ++next) ++counts[children_[next].field];
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (counts[i] == 0) continue;
      void* memory = arena_->Allocate(sizeof(rk_detail::ListRep) + counts[i] * sizeof(RkMessageBase*));
      Access::SlotAt(message, i).list = new (memory) rk_detail::ListRep{0, counts[i]};
      Access::MarkSet(message, i);
    }
    for (std::size_t next = first; next < children_.size(); ++next) {
      rk_detail::ListRep* list = Access::SlotAt(message, children_[next].field).list;
      list->items()[list->size++] = children_[next].message;
    }
  }

  // Text in an element that a message fills is reported once per stretch
  // between two pieces of markup, where it holds more than white space.
  void Text(const char* text, std::size_t length) {
    if (!building_ || open_.empty() || open_.back().message == nullptr) return;
    if (!text_open_) {
      text_open_ = true;
      text_heard_ = false;
      text_start_ = Offset();
    }
    if (text_heard_ || std::all_of(text, text + length, IsSpace)) return;
    text_heard_ = true;
    observer_.Skipped(*open_.back().message, Ignored::Text, "", text_start_);
  }

  const std::string& text_;
  XML_Parser parser_;
  Observer observer_;
  std::unique_ptr<RkMessageBase> root_;
  rk_detail::Arena* arena_ = nullptr;       // owned by root_
  std::vector<Open> open_;                  // the open elements, root first
  std::vector<ListItem> children_;             // list items of the open elements, stack-wise
  std::vector<AttributePlace> places_;      // the attributes of the tag at places_tag_
  std::size_t places_tag_ = std::string::npos;
  std::string rootName_;
  bool building_ = true;
  bool doctype_ = false;
  bool text_open_ = false;
  bool text_heard_ = false;
  std::size_t text_start_ = 0;
  bool refused_ = false;
  bool stopped_ = false;
  Failure failure_;
  std::exception_ptr thrown_;
};

// Hands `text` to the parser in pieces: it copies what it is given into a
// buffer of its own, which then holds a piece (and any token that crosses
// into the next one) rather than the whole text.
bool Parse(XML_Parser parser, const std::string& text) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left > kPiece; at += kPiece, left -= kPiece) {
    if (XML_Parse(parser, at, static_cast<int>(kPiece), XML_FALSE) != XML_STATUS_OK) return false;
  }
  return XML_Parse(parser, at, static_cast<int>(left), XML_TRUE) == XML_STATUS_OK;
}

// Observer: Quiet, or Reporting to `observer`.
template <class Observer>
RkMessageBase* DecodeText(const std::string& text, RkDecodeObserver* observer, RkDecodeError& error) {
  error.code = RkDecodeStatus::Ok;
  error.line = error.column = 0;
  error.message.clear();

  // The bytes are taken as UTF-8 whatever the declaration says: callers hand
  // over text they have already converted.
  Failure notUtf8;
  if (rk_detail::StartsNotUtf8(text, notUtf8)) {
    Refuse(text, notUtf8, error);
    return nullptr;
  }
  Parser parser(XML_ParserCreate_MM("UTF-8", &kParserMemory, nullptr));
  if (!parser) throw std::bad_alloc();
  Decoder<Observer> decoder(text, parser.get(), Observer(observer));
  const bool parsed = Parse(parser.get(), text);
  decoder.Rethrow();
  if (!parsed) {
    const XML_Error code = XML_GetErrorCode(parser.get());
    // Exhausted memory is no property of the document: the caller hears of it.
    if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    if (code == XML_ERROR_ABORTED) {
      Refuse(text, decoder.failure(), error);
    } else {
      const XML_Index at = XML_GetCurrentByteIndex(parser.get());
      Refuse(text,
             rk_detail::ParserRefusal(text, at < 0 ? 0 : static_cast<std::size_t>(at), FaultOf(code),
                                      decoder.rootName()),
             error);
    }
    return nullptr;
  }
  if (decoder.refused()) {
    Refuse(text, decoder.failure(), error);
    return nullptr;
  }
  return decoder.Release();
}

}  // namespace

int XMLDecoder::initialize() { return 0; }

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, void* /*context*/) {
  return DecodeText<Quiet>(text, nullptr, error_);
}

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, RkDecodeObserver& observer) {
  return DecodeText<Reporting>(text, &observer, error_);
}
