#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// ---------------------------------------------------------------------------
// Schema look-ups

const char* RkEnumInfo::NameOf(std::int64_t value) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].value == value) return values[i].name;
  }
  return nullptr;
}

bool RkEnumInfo::ValueOf(std::string_view name, std::int64_t& value) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (name == values[i].name) {
      value = values[i].value;
      return true;
    }
  }
  return false;
}

int RkClassInfo::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fieldCount; ++i) {
    if (name == fields[i].name) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// Index that no field has; its presence bit is never set.
constexpr unsigned kNoField = 31;

char* CopyText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return !text.empty() && error == std::errc() && end == last;
}
}  // namespace

// ---------------------------------------------------------------------------
// Storage

void RkMessageBase::freeSlot(unsigned index) noexcept {
  if (!isSetAt(index)) return;
  rk_detail::Slot& slot = slots_[index];
  switch (info_->fields[index].kind) {
    case RkFieldKind::Text: delete[] slot.text; break;
    case RkFieldKind::Child: delete slot.child; break;
    case RkFieldKind::List: delete slot.list; break;
    case RkFieldKind::Int:
    case RkFieldKind::Enum: break;
  }
  slot.number = 0;
  set_ &= ~(1u << index);
}

void RkMessageBase::release() noexcept {
  for (unsigned i = 0; i < info_->fieldCount; ++i) freeSlot(i);
}

void RkMessageBase::unset(unsigned index) {
  if (index < info_->fieldCount) freeSlot(index);
}

void RkMessageBase::clear() { release(); }

void RkMessageBase::copyFrom(const RkMessageBase& other) {
  try {
    for (unsigned i = 0; i < info_->fieldCount; ++i) {
      if (!other.isSetAt(i)) continue;
      const rk_detail::Slot& from = other.slots_[i];
      rk_detail::Slot& to = slots_[i];
      switch (info_->fields[i].kind) {
        case RkFieldKind::Text: to.text = CopyText(from.text); break;
        case RkFieldKind::Int:
        case RkFieldKind::Enum: to.number = from.number; break;
        case RkFieldKind::Child: to.child = from.child->clone().release(); break;
        case RkFieldKind::List: {
          auto items = std::make_unique<rk_detail::Items>();
          items->reserve(from.list->size());
          for (const auto& item : *from.list) items->push_back(item->clone());
          to.list = items.release();
          break;
        }
      }
      set_ |= 1u << i;
    }
  } catch (...) {
    release();  // a constructor that throws runs no destructor
    throw;
  }
}

void RkMessageBase::assignFrom(const RkMessageBase& other) {
  if (this == &other) return;
  // Copy first, then swap, so a failed copy leaves this message unchanged.
  std::unique_ptr<RkMessageBase> copy = other.clone();
  for (unsigned i = 0; i < info_->fieldCount; ++i) std::swap(slots_[i], copy->slots_[i]);
  std::swap(set_, copy->set_);
}

std::unique_ptr<RkMessageBase> RkMessageBase::clone() const {
  std::unique_ptr<RkMessageBase> copy(info_->create());
  copy->copyFrom(*this);
  return copy;
}

void RkMessageBase::setTextAt(unsigned index, std::string_view value) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::Text) return;
  char* text = CopyText(value);  // before freeing: `value` may view the old text
  freeSlot(index);
  slots_[index].text = text;
  set_ |= 1u << index;
}

void RkMessageBase::setNumberAt(unsigned index, std::int64_t value) {
  if (index >= info_->fieldCount) return;
  const RkFieldKind kind = info_->fields[index].kind;
  if (kind != RkFieldKind::Int && kind != RkFieldKind::Enum) return;
  slots_[index].number = value;
  set_ |= 1u << index;
}

RkMessageBase* RkMessageBase::childAt(unsigned index, bool create) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::Child) return nullptr;
  if (isSetAt(index)) return slots_[index].child;
  if (!create) return nullptr;
  slots_[index].child = info_->fields[index].messageInfo().create();
  set_ |= 1u << index;
  return slots_[index].child;
}

rk_detail::Items& RkMessageBase::makeList(unsigned index) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::List) {
    throw std::invalid_argument("RkMessageBase: not a list field");
  }
  if (!isSetAt(index)) {
    slots_[index].list = new rk_detail::Items();
    set_ |= 1u << index;
  }
  return *slots_[index].list;
}

RkMessageBase& RkMessageBase::appendTo(unsigned index) {
  rk_detail::Items& items = makeList(index);
  items.emplace_back(info_->fields[index].messageInfo().create());
  return *items.back();
}

// ---------------------------------------------------------------------------
// Access by XML name

bool RkMessageBase::isSet(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  return index >= 0 && isSetAt(static_cast<unsigned>(index));
}

std::string RkMessageBase::getstring(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  if (index < 0 || !isSetAt(static_cast<unsigned>(index))) return std::string();
  const RkFieldInfo& info = info_->fields[index];
  const rk_detail::Slot& slot = slots_[index];
  switch (info.kind) {
    case RkFieldKind::Text: return slot.text;
    case RkFieldKind::Int: return std::to_string(slot.number);
    case RkFieldKind::Enum: {
      const char* name = info.enumInfo->NameOf(slot.number);
      return name ? name : std::to_string(slot.number);
    }
    case RkFieldKind::Child:
    case RkFieldKind::List: break;
  }
  return std::string();
}

std::int64_t RkMessageBase::getint64(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  if (index < 0 || !isSetAt(static_cast<unsigned>(index))) return 0;
  const RkFieldKind kind = info_->fields[index].kind;
  return kind == RkFieldKind::Int || kind == RkFieldKind::Enum ? slots_[index].number : 0;
}

void RkMessageBase::setstring(std::string_view field, std::string_view value) {
  const int index = info_->FieldIndex(field);
  if (index < 0) return;
  const RkFieldInfo& info = info_->fields[index];
  std::int64_t number = 0;
  switch (info.kind) {
    case RkFieldKind::Text: setTextAt(static_cast<unsigned>(index), value); break;
    case RkFieldKind::Int:
      if (ParseInt64(value, number)) setNumberAt(static_cast<unsigned>(index), number);
      break;
    case RkFieldKind::Enum:
      if (info.enumInfo->ValueOf(value, number)) setNumberAt(static_cast<unsigned>(index), number);
      break;
    case RkFieldKind::Child:
    case RkFieldKind::List: break;
  }
}

void RkMessageBase::setint64(std::string_view field, std::int64_t value) {
  const int index = info_->FieldIndex(field);
  if (index >= 0) setNumberAt(static_cast<unsigned>(index), value);
}

RkList<RkMessageBase> RkMessageBase::getlistobject(std::string_view field, bool create) {
  const int index = info_->FieldIndex(field);
  if (index < 0 || info_->fields[index].kind != RkFieldKind::List) {
    return RkList<RkMessageBase>(this, kNoField);
  }
  if (create) makeList(static_cast<unsigned>(index));
  return RkList<RkMessageBase>(this, static_cast<unsigned>(index));
}

RkMessageBase* RkMessageBase::getObjectAccessor(std::string_view field, bool create) {
  const int index = info_->FieldIndex(field);
  return index < 0 ? nullptr : childAt(static_cast<unsigned>(index), create);
}

bool operator==(const RkMessageBase& a, const RkMessageBase& b) {
  if (&a.classInfo() != &b.classInfo()) return false;
  const RkClassInfo& info = a.classInfo();
  for (unsigned i = 0; i < info.fieldCount; ++i) {
    if (info.fields[i].kind == RkFieldKind::List) {
      const rk_detail::Items* x = a.listAt(i);
      const rk_detail::Items* y = b.listAt(i);
      const std::size_t size = x ? x->size() : 0;
      if (size != (y ? y->size() : 0)) return false;
      for (std::size_t k = 0; k < size; ++k) {
        if (!(*(*x)[k] == *(*y)[k])) return false;
      }
      continue;
    }
    if (a.isSetAt(i) != b.isSetAt(i)) return false;
    if (!a.isSetAt(i)) continue;
    const rk_detail::Slot& x = a.slots_[i];
    const rk_detail::Slot& y = b.slots_[i];
    switch (info.fields[i].kind) {
      case RkFieldKind::Text:
        if (std::strcmp(x.text, y.text) != 0) return false;
        break;
      case RkFieldKind::Int:
      case RkFieldKind::Enum:
        if (x.number != y.number) return false;
        break;
      case RkFieldKind::Child:
        if (!(*x.child == *y.child)) return false;
        break;
      case RkFieldKind::List: break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Decoding and encoding

struct RkCodec {
  static constexpr int kMaxDepth = XMLDecoder::kMaxDepth;

  static int FindField(const RkClassInfo& info, const char* name, bool element) {
    for (std::size_t i = 0; i < info.fieldCount; ++i) {
      const RkFieldKind kind = info.fields[i].kind;
      const bool isElement = kind == RkFieldKind::Child || kind == RkFieldKind::List;
      if (isElement == element && std::strcmp(info.fields[i].name, name) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  static pugi::xml_node NextElement(pugi::xml_node node) {
    do node = node.next_sibling(); while (node && node.type() != pugi::node_element);
    return node;
  }
  static pugi::xml_node FirstElement(pugi::xml_node node) {
    pugi::xml_node child = node.first_child();
    return !child || child.type() == pugi::node_element ? child : NextElement(child);
  }

  // True when no element of the subtree at `top` (itself at `depth`) lies deeper
  // than the limit. Walks without recursion: the subtree may be arbitrarily deep.
  static bool SubtreeWithinLimit(pugi::xml_node top, int depth) {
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

  // Fills `message` from `node`, which lies at `depth` (the root is 1).
  static bool Decode(pugi::xml_node node, RkMessageBase& message, int depth) {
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
        case RkFieldKind::Text: message.setTextAt(index, value); break;
        case RkFieldKind::Int:
          if (!ParseInt64(value, number)) return false;
          message.setNumberAt(index, number);
          break;
        case RkFieldKind::Enum:
          if (!field.enumInfo->ValueOf(value, number)) return false;
          message.setNumberAt(index, number);
          break;
        case RkFieldKind::Child:
        case RkFieldKind::List: break;
      }
    }
    for (pugi::xml_node child = FirstElement(node); child; child = NextElement(child)) {
      if (depth + 1 > kMaxDepth) return false;
      const int found = FindField(info, child.name(), true);
      if (found < 0) {
        // Unknown elements are ignored, but still count against the depth limit.
        if (!SubtreeWithinLimit(child, depth + 1)) return false;
        continue;
      }
      const unsigned index = static_cast<unsigned>(found);
      RkMessageBase* target;
      if (info.fields[index].kind == RkFieldKind::List) {
        target = &message.appendTo(index);
      } else {
        message.freeSlot(index);  // a repeated single child: the last one stands
        target = message.childAt(index, true);
      }
      if (!Decode(child, *target, depth + 1)) return false;
    }
    return true;
  }

  static void AppendEscaped(std::string& out, const char* text) {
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
      out.append(run, static_cast<std::size_t>(p - run));
      out += replacement;
      run = p + 1;
    }
    out += run;
  }

  static void Indent(std::string& out, int level, bool compact) {
    if (!compact) out.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  static bool Encode(const RkMessageBase& message, const char* element, int depth, bool compact,
                     std::string& out) {
    if (depth > kMaxDepth) return false;
    const RkClassInfo& info = message.classInfo();
    Indent(out, depth - 1, compact);
    out += '<';
    out += element;
    bool hasChildren = false;
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!message.isSetAt(i)) continue;
      const RkFieldInfo& field = info.fields[i];
      const rk_detail::Slot& slot = message.slots_[i];
      switch (field.kind) {
        case RkFieldKind::Text:
          out += ' ';
          out += field.name;
          out += "=\"";
          AppendEscaped(out, slot.text);
          out += '"';
          break;
        case RkFieldKind::Int:
          out += ' ';
          out += field.name;
          out += "=\"";
          out += std::to_string(slot.number);
          out += '"';
          break;
        case RkFieldKind::Enum: {
          const char* name = field.enumInfo->NameOf(slot.number);
          if (!name) return false;  // it would not decode again
          out += ' ';
          out += field.name;
          out += "=\"";
          out += name;
          out += '"';
          break;
        }
        case RkFieldKind::Child: hasChildren = true; break;
        case RkFieldKind::List: hasChildren = hasChildren || !slot.list->empty(); break;
      }
    }
    if (!hasChildren) {
      out += compact ? "/>" : "/>\n";
      return true;
    }
    out += compact ? ">" : ">\n";
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!message.isSetAt(i)) continue;
      const RkFieldInfo& field = info.fields[i];
      if (field.kind == RkFieldKind::Child) {
        if (!Encode(*message.slots_[i].child, field.name, depth + 1, compact, out)) return false;
      } else if (field.kind == RkFieldKind::List) {
        for (const auto& item : *message.slots_[i].list) {
          if (!Encode(*item, field.name, depth + 1, compact, out)) return false;
        }
      }
    }
    Indent(out, depth - 1, compact);
    out += "</";
    out += element;
    out += compact ? ">" : ">\n";
    return true;
  }
};

int XMLDecoder::initialize() { return 0; }

RkMessageBase* XMLDecoder::unSerialize(const std::string& text, void* /*context*/) {
  pugi::xml_document document;
  // The bytes are taken as UTF-8 whatever the declaration says: callers hand
  // over text they have already converted. No DTD is read, so no entity is
  // ever expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return nullptr;
  const pugi::xml_node root = RkCodec::FirstElement(document);
  if (!root || RkCodec::NextElement(root)) return nullptr;  // exactly one root element
  const RkClassInfo* info = RkFindClass(root.name());
  if (!info) return nullptr;
  std::unique_ptr<RkMessageBase> message(info->create());
  if (!RkCodec::Decode(root, *message, 1)) return nullptr;
  return message.release();
}

int XMLEncoder::serialize(const RkMessageBase* message, std::string& out, bool compact) {
  if (!message) return -1;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (!compact) text += '\n';
  if (!RkCodec::Encode(*message, message->className(), 1, compact, text)) return -1;
  out.swap(text);
  return 0;
}

int XMLSerializationSupport::initialize() { return 0; }
