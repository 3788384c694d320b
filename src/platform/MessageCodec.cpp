// The message codec: XMLDecoder turns XML text into messages, XMLEncoder
// messages into XML text. The only unit that sees the XML parser.

#include "MessageStorage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using rk_detail::Access;

constexpr int kMaxDepth = XMLDecoder::kMaxDepth;

bool IsElementKind(RkFieldKind kind) { return kind == RkFieldKind::Child || kind == RkFieldKind::List; }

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

pugi::xml_node NextElement(pugi::xml_node node) {
  do node = node.next_sibling(); while (node && node.type() != pugi::node_element);
  return node;
}

pugi::xml_node FirstElement(pugi::xml_node node) {
  pugi::xml_node child = node.first_child();
  return !child || child.type() == pugi::node_element ? child : NextElement(child);
}

// True when no element of the subtree at `top` (itself at `depth`) lies deeper
// than the limit. Walks without recursion: the subtree may be arbitrarily deep.
bool SubtreeWithinLimit(pugi::xml_node top, int depth) {
  if (depth > kMaxDepth) return false;
  pugi::xml_node node = top;
  for (;;) {
    if (pugi::xml_node child = FirstElement(node)) {
      if (++depth > kMaxDepth) return false;
      node = child;
      continue;
    }
    for (;;) {
      if (node == top) return true;
      if (pugi::xml_node sibling = NextElement(node)) {
        node = sibling;
        break;
      }
      node = node.parent();
      --depth;
    }
  }
}

// Fills the messages of one document from its parsed elements. New storage
// comes from the document's arena. Each step returns false where it refuses
// the document.
class Decoder {
 public:
  explicit Decoder(rk_detail::Arena& arena) : arena_(arena) { children_.reserve(256); }

  // Fills `message` from `node`, which lies at `depth` (the root is 1).
  bool Decode(pugi::xml_node node, RkMessageBase& message, int depth) {
    return DecodeAttributes(node, message) && DecodeChildren(node, message, depth);
  }

 private:
  struct Child {
    pugi::xml_node node;
    std::uint8_t field;
  };
  static constexpr std::uint8_t kUnknown = 0xFF;

  bool DecodeAttributes(pugi::xml_node node, RkMessageBase& message) {
    const RkClassInfo& info = message.classInfo();
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      const int found = FindField(info, attribute.name(), false);
      if (found < 0) continue;  // attributes of no field are ignored
      const unsigned index = static_cast<unsigned>(found);
      const RkFieldInfo& field = info.fields[index];
      const char* value = attribute.value();
      std::int64_t number = 0;
      switch (field.kind) {
        case RkFieldKind::Text:
          if (Access::IsSet(message, index)) Access::Free(message, index);  // a repeated attribute
          Access::SlotAt(message, index).text = Text(value);
          break;
        case RkFieldKind::Int:
          if (!rk_detail::ParseInt64(value, number)) return false;
          Access::SlotAt(message, index).number = number;
          break;
        case RkFieldKind::Enum:
          if (!field.enumInfo->ValueOf(value, number)) return false;
          Access::SlotAt(message, index).number = number;
          break;
        case RkFieldKind::Child:
        case RkFieldKind::List: continue;
      }
      Access::MarkSet(message, index);
    }
    return true;
  }

  bool DecodeChildren(pugi::xml_node node, RkMessageBase& message, int depth) {
    const RkClassInfo& info = message.classInfo();
    // First pass: which field each child element fills, and how long each
    // list gets, so every list is allocated once at its final size.
    const std::size_t first = children_.size();
    for (pugi::xml_node child = FirstElement(node); child; child = NextElement(child)) {
      if (depth + 1 > kMaxDepth) return false;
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
        // Unknown elements are ignored, but still count against the depth limit.
        if (!SubtreeWithinLimit(child, depth + 1)) return false;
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
      if (!Decode(child, *target, depth + 1)) return false;
    }
    children_.resize(first);
    return true;
  }

  char* Text(const char* text) {
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(arena_.Allocate(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
  }

  rk_detail::Arena& arena_;
  std::vector<Child> children_;  // child elements and their fields, stack-wise
};

// Writes a message and its children as XML text.
class Encoder {
 public:
  Encoder(std::string& out, bool compact) : out_(out), compact_(compact) {}

  // Writes `message` as the element `element` at `depth` (the root is 1);
  // false for what could not be decoded again.
  bool Encode(const RkMessageBase& message, const char* element, int depth) {
    if (depth > kMaxDepth) return false;
    const RkClassInfo& info = message.classInfo();
    Indent(depth - 1);
    out_ += '<';
    out_ += element;
    bool hasChildren = false;
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!Access::IsSet(message, i)) continue;
      const RkFieldInfo& field = info.fields[i];
      const rk_detail::Slot& slot = Access::SlotAt(message, i);
      switch (field.kind) {
        case RkFieldKind::Text:
          OpenAttribute(field.name);
          AppendEscaped(slot.text);
          out_ += '"';
          break;
        case RkFieldKind::Int:
          OpenAttribute(field.name);
          out_ += std::to_string(slot.number);
          out_ += '"';
          break;
        case RkFieldKind::Enum: {
          const char* name = field.enumInfo->NameOf(slot.number);
          if (!name) return false;  // it would not decode again
          OpenAttribute(field.name);
          out_ += name;
          out_ += '"';
          break;
        }
        case RkFieldKind::Child: hasChildren = true; break;
        case RkFieldKind::List: hasChildren = hasChildren || slot.list->size > 0; break;
      }
    }
    if (!hasChildren) {
      out_ += compact_ ? "/>" : "/>\n";
      return true;
    }
    out_ += compact_ ? ">" : ">\n";
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!Access::IsSet(message, i)) continue;
      const RkFieldInfo& field = info.fields[i];
      const rk_detail::Slot& slot = Access::SlotAt(message, i);
      if (field.kind == RkFieldKind::Child) {
        if (!Encode(*slot.child, field.name, depth + 1)) return false;
      } else if (field.kind == RkFieldKind::List) {
        for (std::uint32_t k = 0; k < slot.list->size; ++k) {
          if (!Encode(*slot.list->items()[k], field.name, depth + 1)) return false;
        }
      }
    }
    Indent(depth - 1);
    out_ += "</";
    out_ += element;
    out_ += compact_ ? ">" : ">\n";
    return true;
  }

 private:
  void Indent(int level) {
    if (!compact_) out_.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  void OpenAttribute(const char* name) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
  }

  void AppendEscaped(const char* text) {
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      const char* replacement;
      char numeric[8];
      switch (c) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        default:
          if (c >= 0x20) continue;
          // Control characters as references: attribute normalisation would
          // otherwise turn tabs and line breaks into spaces.
          std::snprintf(numeric, sizeof numeric, "&#%u;", static_cast<unsigned>(c));
          replacement = numeric;
      }
      out_.append(run, static_cast<std::size_t>(p - run));
      out_ += replacement;
      run = p + 1;
    }
    out_ += run;
  }

  std::string& out_;
  const bool compact_;
};

}  // namespace

int XMLDecoder::initialize() { return 0; }

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, void* /*context*/) {
  pugi::xml_document document;
  // The bytes are taken as UTF-8 whatever the declaration says: callers hand
  // over text they have already converted. No DTD is read, so no entity is
  // ever expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  // Exhausted memory is no property of the document: the caller hears of it.
  if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!parsed) return nullptr;
  const pugi::xml_node root = FirstElement(document);
  if (!root || NextElement(root)) return nullptr;  // exactly one root element
  const RkClassInfo* info = RkFindClass(root.name());
  if (!info) return nullptr;

  std::unique_ptr<RkMessageBase> message(info->create());
  auto* arena = new rk_detail::Arena(
      std::clamp<std::size_t>(text.size(), 4096, rk_detail::Arena::kLargestBlock));
  Access::GiveArena(*message, arena);
  Decoder decoder(*arena);
  if (!decoder.Decode(root, *message, 1)) return nullptr;
  return message.release();
}

int XMLEncoder::serialize(const RkMessageBase* message, std::string& out, bool compact) {
  if (!message) return -1;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (!compact) text += '\n';
  if (!Encoder(text, compact).Encode(*message, message->className(), 1)) return -1;
  out.swap(text);
  return 0;
}

int XMLSerializationSupport::initialize() { return 0; }
