/*
 * Implements schema-driven XML messages: each message keeps one slot per field of its RkClassInfo,
 * a set_ bit per field for presence, and heap_ bits for slot storage that was heap-allocated, with
 * bit 31 marking a message placed in an arena. Setters and accessors, by index or by XML field
 * name, keep these bits in step so that freeSlot knows what to delete. XMLDecoder parses with
 * pugixml, picks the class from the root element's name and fills the tree through
 * RkCodec::Decode, carving all decoded messages, texts and lists from one Arena owned by the root.
 * XMLEncoder walks the same schema back out, writing Text, Int and Enum fields as attributes and
 * Child and List fields as nested elements.
 */
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

// ---------------------------------------------------------------------------
// Schema look-ups

const char* RkEnumInfo::NameOf(std::int64_t value) const {
  // This is a linear search. When several names share a value, the first one in table order is
  // returned; an unknown value gives nullptr.
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].value == value) return values[i].name;
  }
  return nullptr;
}

bool RkEnumInfo::ValueOf(std::string_view name, std::int64_t& value) const {
  for (std::size_t i = 0; i < count; ++i) {
    // Names are compared by stored length and bytes, so a view that is not NUL-terminated works,
    // and a prefix such as "Fil" never matches "File".
    if (values[i].length == name.size() && std::memcmp(values[i].name, name.data(), name.size()) == 0) {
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

// The copy is NUL-terminated and owned by the caller, who releases it with delete[]. freeSlot does
// this for heap-held Text slots.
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
  // The text must be nothing but an optional '-' and digits that fit in int64. For example, "12x"
  // stops at 'x' so end != last, "" is refused, and "99999999999999999999" sets a range error.
  return !text.empty() && error == std::errc() && end == last;
}
}  // namespace

// ---------------------------------------------------------------------------
// Storage

// A decoded document's messages, texts and lists are carved out of a few large
// blocks that go away with the document's root: decoding then costs a pointer
// bump per object instead of a heap allocation.
class rk_detail::Arena {
 public:
  // Blocks stay small enough to be recycled by malloc rather than mapped and
  // unmapped for every large document.
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

  // firstBlock sets the size of the first block only; each later block doubles, capped at
  // kLargestBlock.
  explicit Arena(std::size_t firstBlock) : next_(firstBlock) {}
  ~Arena() {
    for (void* block : blocks_) ::operator delete(block);
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  inline __attribute__((always_inline)) void* Allocate(std::size_t bytes) {
    // Sizes are rounded up to a multiple of 8 so every object stays 8-aligned: 13 becomes 16, and
    // 0 stays 0.
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes > left_) Grow(bytes);
    void* memory = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return memory;
  }

 private:
  // The block is max(next_, bytes), so one request larger than the usual step still gets its own
  // block. Whatever was left in the old block is abandoned.
  __attribute__((noinline)) void Grow(std::size_t bytes) {
    const std::size_t size = std::max(next_, bytes);
    // Reserving before allocating means push_back cannot throw after the block exists, so the
    // block can never be lost untracked.
    blocks_.reserve(blocks_.size() + 1);
    cursor_ = static_cast<char*>(::operator new(size));
    blocks_.push_back(cursor_);
    left_ = size;
    // For example, a first block of 10000 makes the next 20000, then 40000, and so on, until the
    // step stays at 1 MiB.
    next_ = std::min<std::size_t>(size * 2, kLargestBlock);
  }

  std::vector<void*> blocks_;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_;
};

namespace {
// The header and its capacity item pointers share one heap allocation. The list starts empty, and
// the storage is freed with ::operator delete.
rk_detail::ListRep* NewList(std::uint32_t capacity) {
  void* memory = ::operator new(sizeof(rk_detail::ListRep) + capacity * sizeof(RkMessageBase*));
  return new (memory) rk_detail::ListRep{0, capacity};
}
}  // namespace

// Only a root built by DecodeDocument has a non-null arena_. Deleting it frees every block its
// descendants were carved from.
RkMessageBase::~RkMessageBase() { delete arena_; }

void RkMessageBase::destroy(RkMessageBase* message) noexcept {
  // The storage of an arena message was never allocated by itself, so only its destructor runs
  // here.
  if (message->inArena()) {
    message->~RkMessageBase();  // its memory goes with the arena
  } else {
    delete message;
  }
}

void RkMessageBase::freeSlot(unsigned index) noexcept {
  // An unset slot owns nothing, so there is nothing to free. This also makes freeSlot safe to call
  // twice on the same slot.
  if (!isSetAt(index)) return;
  rk_detail::Slot& slot = slots_[index];
  const bool onHeap = (heap_ >> index) & 1u;
  switch (info_->fields[index].kind) {
    case RkFieldKind::Text:
      // Text carved from an arena has its heap bit clear and is left for the arena to reclaim.
      if (onHeap) delete[] slot.text;
      break;
    case RkFieldKind::Child: destroy(slot.child); break;
    case RkFieldKind::List:
      // Each item decides for itself, through destroy, whether it lives in an arena or on the
      // heap.
      for (std::uint32_t i = 0; i < slot.list->size; ++i) destroy(slot.list->items()[i]);
      if (onHeap) ::operator delete(slot.list);
      break;
    case RkFieldKind::Int:
    case RkFieldKind::Enum: break;
  }
  // Zeroing the number clears the slot's shared storage, so a later read of the slot sees no stale
  // value.
  slot.number = 0;
  set_ &= ~(1u << index);
  ownSlot(index, false);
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
    // Only fields set in other are touched. This message is expected to start empty, as it does
    // when clone calls this on a freshly created message.
    for (unsigned i = 0; i < info_->fieldCount; ++i) {
      if (!other.isSetAt(i)) continue;
      const rk_detail::Slot& from = other.slots_[i];
      rk_detail::Slot& to = slots_[i];
      switch (info_->fields[i].kind) {
        case RkFieldKind::Text: to.text = CopyText(from.text); break;
        case RkFieldKind::Int:
        case RkFieldKind::Enum: to.number = from.number; break;
        // Only after clone succeeds is the slot marked set and owned. If the clone throws, this
        // slot holds nothing that needs freeing.
        case RkFieldKind::Child: to.child = from.child->clone().release(); break;
        case RkFieldKind::List: {
          to.list = NewList(from.list->size);
          set_ |= 1u << i;  // from here on release() frees what was copied
          ownSlot(i, true);
          for (std::uint32_t k = 0; k < from.list->size; ++k) {
            to.list->items()[k] = from.list->items()[k]->clone().release();
            // Size counts only finished items, so a throw part-way leaves release() freeing
            // exactly the clones made so far.
            ++to.list->size;
          }
          break;
        }
      }
      set_ |= 1u << i;
      ownSlot(i, true);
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
  // Slots, presence bits and ownership bits move together. Afterwards copy holds the old contents
  // and frees them when it goes out of scope.
  for (unsigned i = 0; i < info_->fieldCount; ++i) std::swap(slots_[i], copy->slots_[i]);
  std::swap(set_, copy->set_);
  constexpr std::uint32_t kSlotBits = ~(1u << 31);  // where each object lives stays put
  const std::uint32_t mine = heap_;
  // For example, if this message sits in an arena (bit 31 set), it keeps bit 31 but takes bits 0
  // to 30 from the freshly cloned, heap-owned copy.
  heap_ = (heap_ & ~kSlotBits) | (copy->heap_ & kSlotBits);
  copy->heap_ = (copy->heap_ & ~kSlotBits) | (mine & kSlotBits);
}

std::unique_ptr<RkMessageBase> RkMessageBase::clone() const {
  // The copy is always created on the heap, even when *this sits in an arena, so it can outlive
  // the source's document.
  std::unique_ptr<RkMessageBase> copy(info_->create());
  copy->copyFrom(*this);
  return copy;
}

// Indexes past the field count, or fields that are not Text, are silently ignored.
void RkMessageBase::setTextAt(unsigned index, std::string_view value) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::Text) return;
  char* text = CopyText(value);  // before freeing: `value` may view the old text
  freeSlot(index);
  slots_[index].text = text;
  set_ |= 1u << index;
  ownSlot(index, true);
}

void RkMessageBase::setNumberAt(unsigned index, std::int64_t value) {
  if (index >= info_->fieldCount) return;
  const RkFieldKind kind = info_->fields[index].kind;
  if (kind != RkFieldKind::Int && kind != RkFieldKind::Enum) return;
  // Numbers own no storage, so no freeSlot or ownership change is needed before overwriting.
  slots_[index].number = value;
  set_ |= 1u << index;
}

RkMessageBase* RkMessageBase::childAt(unsigned index, bool create) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::Child) return nullptr;
  if (isSetAt(index)) return slots_[index].child;
  if (!create) return nullptr;
  // The new child is heap-created, and this message owns it from here on.
  slots_[index].child = info_->fields[index].messageInfo().create();
  set_ |= 1u << index;
  ownSlot(index, true);
  return slots_[index].child;
}

rk_detail::ListRep& RkMessageBase::makeList(unsigned index) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::List) {
    // Unlike the other setters, which return quietly on a bad index, this throws, because it must
    // return a reference.
    throw std::invalid_argument("RkMessageBase: not a list field");
  }
  if (!isSetAt(index)) {
    slots_[index].list = NewList(0);
    set_ |= 1u << index;
    ownSlot(index, true);
  }
  return *slots_[index].list;
}

RkMessageBase& RkMessageBase::appendTo(unsigned index) {
  rk_detail::ListRep* list = &makeList(index);
  // Growth goes from a capacity of 0 to 4, then 8, 16, and so on. Items are moved by pointer, so
  // references to existing messages stay valid.
  if (list->size == list->capacity) {
    rk_detail::ListRep* grown = NewList(std::max<std::uint32_t>(4, list->capacity * 2));
    std::copy(list->items(), list->items() + list->size, grown->items());
    grown->size = list->size;
    // An arena list is abandoned rather than deleted. Its replacement is heap-owned, as ownSlot
    // then records.
    if ((heap_ >> index) & 1u) ::operator delete(list);
    slots_[index].list = list = grown;
    ownSlot(index, true);
  }
  // The new item is heap-created, even when this message lives in an arena.
  std::unique_ptr<RkMessageBase> item(info_->fields[index].messageInfo().create());
  list->items()[list->size++] = item.get();
  return *item.release();
}

// ---------------------------------------------------------------------------
// Access by XML name

bool RkMessageBase::isSet(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  return index >= 0 && isSetAt(static_cast<unsigned>(index));
}

std::string RkMessageBase::getstring(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  // An unknown or unset field reads as an empty string, which is indistinguishable from a Text
  // field set to "".
  if (index < 0 || !isSetAt(static_cast<unsigned>(index))) return std::string();
  const RkFieldInfo& info = info_->fields[index];
  const rk_detail::Slot& slot = slots_[index];
  switch (info.kind) {
    case RkFieldKind::Text: return slot.text;
    case RkFieldKind::Int: return std::to_string(slot.number);
    case RkFieldKind::Enum: {
      const char* name = info.enumInfo->NameOf(slot.number);
      // A value with no enum name is shown as its decimal number, so it still appears but would
      // not parse back through setstring.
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
  // Unset, Text, Child and List fields all read as 0.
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
      // Text that fails to parse leaves the field as it was, without any error reported.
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
  // setNumberAt itself ignores fields that are not Int or Enum. An Enum set this way may hold a
  // value with no name.
  if (index >= 0) setNumberAt(static_cast<unsigned>(index), value);
}

RkList<RkMessageBase> RkMessageBase::getlistobject(std::string_view field, bool create) {
  const int index = info_->FieldIndex(field);
  if (index < 0 || info_->fields[index].kind != RkFieldKind::List) {
    // kNoField binds the list to a field index whose presence bit is never set, so the returned
    // list reads as empty.
    return RkList<RkMessageBase>(this, kNoField);
  }
  if (create) makeList(static_cast<unsigned>(index));
  return RkList<RkMessageBase>(this, static_cast<unsigned>(index));
}

RkMessageBase* RkMessageBase::getObjectAccessor(std::string_view field, bool create) {
  const int index = info_->FieldIndex(field);
  // This returns nullptr for unknown names and for fields that are not Child. With create false it
  // also returns nullptr for an unset child.
  return index < 0 ? nullptr : childAt(static_cast<unsigned>(index), create);
}

bool operator==(const RkMessageBase& a, const RkMessageBase& b) {
  // Classes are compared by the identity of their info record, which is one static per class.
  if (&a.classInfo() != &b.classInfo()) return false;
  const RkClassInfo& info = a.classInfo();
  for (unsigned i = 0; i < info.fieldCount; ++i) {
    if (info.fields[i].kind == RkFieldKind::List) {
      const rk_detail::ListRep* x = a.listAt(i);
      const rk_detail::ListRep* y = b.listAt(i);
      // An unset list and an empty one compare equal, because both count as size 0.
      const std::uint32_t size = x ? x->size : 0;
      if (size != (y ? y->size : 0)) return false;
      for (std::uint32_t k = 0; k < size; ++k) {
        if (!(*x->items()[k] == *y->items()[k])) return false;
      }
      continue;
    }
    if (a.isSetAt(i) != b.isSetAt(i)) return false;
    if (!a.isSetAt(i)) continue;
    const rk_detail::Slot& x = a.slots_[i];
    const rk_detail::Slot& y = b.slots_[i];
    switch (info.fields[i].kind) {
      case RkFieldKind::Text:
        // Text is compared by content up to its NUL, whether it sits on the heap or in an arena.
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

  // Attributes match only Text, Int and Enum fields, and elements match only Child and List
  // fields. A field name used the other way is treated as unknown. The length and first-character
  // checks skip most memcmp calls.
  static int FindField(const RkClassInfo& info, const char* name, bool element) {
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < info.fieldCount; ++i) {
      const RkFieldInfo& field = info.fields[i];
      if (field.length != length || field.name[0] != name[0]) continue;
      const bool isElement = field.kind == RkFieldKind::Child || field.kind == RkFieldKind::List;
      if (isElement == element && std::memcmp(field.name, name, length) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  struct Child {
    pugi::xml_node node;
    // This holds the field index, or kUnknown. The uint8_t type and the 32-entry counts array mean
    // a class has at most 32 fields, one per presence bit.
    std::uint8_t field;
  };
  struct DecodeState {
    rk_detail::Arena* arena;
    std::vector<Child> children;  // child elements and their fields, stack-wise
  };
  static constexpr std::uint8_t kUnknown = 0xFF;

  static char* ArenaText(rk_detail::Arena& arena, const char* text) {
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(arena.Allocate(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
  }

  static RkMessageBase* ArenaMessage(rk_detail::Arena& arena, const RkClassInfo& info) {
    // Arena messages get bit 31 of heap_ so that destroy and assignFrom can tell them apart from
    // heap ones. Their own slot bits stay clear.
    RkMessageBase* message = info.createAt(arena.Allocate(info.size));
    message->heap_ |= 1u << 31;
    return message;
  }

  static pugi::xml_node NextElement(pugi::xml_node node) {
    // Text, comment and processing-instruction nodes are skipped; only elements count.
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
    // Depth goes up on each descent and down on each climb. For example, with top at depth d, a
    // grandchild is at d + 2 and fails once d + 2 > kMaxDepth.
    if (depth > kMaxDepth) return false;
    pugi::xml_node node = top;
    for (;;) {
      if (pugi::xml_node child = FirstElement(node)) {
        if (++depth > kMaxDepth) return false;
        node = child;
        continue;
      }
      for (;;) {
        // The walk ends on climbing back to top, so siblings of top are never visited.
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

  // Fills `message` from `node`, which lies at `depth` (the root is 1). New
  // storage comes from the state's arena.
  static bool Decode(pugi::xml_node node, RkMessageBase& message, int depth, DecodeState& state) {
    // Every text, list and child made here comes from the arena, and no slot is marked as
    // heap-owned. Freeing such a slot therefore deletes nothing.
    rk_detail::Arena& arena = *state.arena;
    const RkClassInfo& info = message.classInfo();
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      const int found = FindField(info, attribute.name(), false);
      // A bad Int or Enum value fails the whole document, while an unknown attribute is skipped.
      if (found < 0) continue;  // attributes of no field are ignored
      const unsigned index = static_cast<unsigned>(found);
      const RkFieldInfo& field = info.fields[index];
      const char* value = attribute.value();
      std::int64_t number = 0;
      switch (field.kind) {
        case RkFieldKind::Text:
          if (message.isSetAt(index)) message.freeSlot(index);  // a repeated attribute
          message.slots_[index].text = ArenaText(arena, value);
          message.set_ |= 1u << index;
          break;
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

    // First pass: which field each child element fills, and how long each
    // list gets, so every list is allocated once at its final size.
    const std::size_t first = state.children.size();
    for (pugi::xml_node child = FirstElement(node); child; child = NextElement(child)) {
      // Any child element at all, known or not, past the limit fails the decode.
      if (depth + 1 > kMaxDepth) return false;
      const int found = FindField(info, child.name(), true);
      // Entries for this node go onto the shared stack from position first. Nested calls push
      // above them and pop back down to their own first.
      state.children.push_back({child, found < 0 ? kUnknown : static_cast<std::uint8_t>(found)});
    }
    if (state.children.size() == first) return true;  // a leaf
    std::uint32_t counts[32];
    // Only the first fieldCount counters are used, so only those need zeroing.
    std::fill_n(counts, info.fieldCount, 0u);
    for (std::size_t next = first; next < state.children.size(); ++next) {
      if (state.children[next].field != kUnknown) ++counts[state.children[next].field];
    }
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (counts[i] == 0 || info.fields[i].kind != RkFieldKind::List) continue;
      // Each list is sized exactly. For example, three <Item> children of a List field give a list
      // of capacity 3 that never grows during decoding.
      void* memory = arena.Allocate(sizeof(rk_detail::ListRep) + counts[i] * sizeof(RkMessageBase*));
      message.slots_[i].list = new (memory) rk_detail::ListRep{0, counts[i]};
      message.set_ |= 1u << i;
    }

    for (std::size_t next = first; next < state.children.size(); ++next) {
      // The entry is taken by value, because the nested Decode may push and reallocate
      // state.children, which would leave a reference dangling.
      const auto [child, field] = state.children[next];
      if (field == kUnknown) {
        // Unknown elements are ignored, but still count against the depth limit.
        if (!SubtreeWithinLimit(child, depth + 1)) return false;
        continue;
      }
      RkMessageBase* target = ArenaMessage(arena, info.fields[field].messageInfo());
      if (info.fields[field].kind == RkFieldKind::List) {
        rk_detail::ListRep& list = *message.slots_[field].list;
        list.items()[list.size++] = target;
      } else {
        // Freeing an arena child only runs its destructor, and its bytes stay in the arena until
        // the root goes.
        message.freeSlot(field);  // a repeated single child: the last one stands
        message.slots_[field].child = target;
        message.set_ |= 1u << field;
      }
      if (!Decode(child, *target, depth + 1, state)) return false;
    }
    // On success this node's entries are popped. On failure they are left, because the whole state
    // is discarded.
    state.children.resize(first);
    return true;
  }

  static std::unique_ptr<RkMessageBase> DecodeDocument(pugi::xml_node root, const RkClassInfo& info,
                                                       std::size_t textSize) {
    std::unique_ptr<RkMessageBase> message(info.create());
    // The first block is sized by the document text, clamped to 4 KiB to 1 MiB. A 600-byte
    // document gets 4096 bytes, and a 5 MiB one gets 1 MiB.
    message->arena_ = new rk_detail::Arena(std::clamp<std::size_t>(textSize, 4096, rk_detail::Arena::kLargestBlock));
    DecodeState state{message->arena_, {}};
    state.children.reserve(256);
    // On failure, the unique_ptr destroys the root, and with it the arena and everything partly
    // decoded.
    if (!Decode(root, *message, 1, state)) return nullptr;
    return message;
  }

  static void AppendEscaped(std::string& out, const char* text) {
    // Unchanged bytes are copied in runs between replacements. For example, "a<b" appends "a",
    // then "&lt;", then the rest "b" after the loop.
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      const char* replacement;
      char numeric[8];
      switch (c) {
        // The apostrophe is left alone because values are always written inside double quotes.
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        default:
          // Bytes 0x20 and above, including every byte of a multi-byte UTF-8 sequence, pass
          // through untouched.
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
    // Compact output gets no indentation. Otherwise each level gets four spaces: depth 3 is
    // indented by 8.
    if (!compact) out.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  static bool Encode(const RkMessageBase& message, const char* element, int depth, bool compact,
                     std::string& out) {
    // Writing is bounded by the same depth limit as decoding, so anything encoded can be decoded
    // again.
    if (depth > kMaxDepth) return false;
    const RkClassInfo& info = message.classInfo();
    Indent(out, depth - 1, compact);
    out += '<';
    out += element;
    bool hasChildren = false;
    // Fields are written in schema order: the attributes first, then the child elements in a
    // second pass below.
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
        // A set but empty list writes no element. If that is all the message has, it self-closes
        // as <name/>.
        case RkFieldKind::List: hasChildren = hasChildren || slot.list->size > 0; break;
      }
    }
    if (!hasChildren) {
      // A failure part-way leaves out half-written; serialize discards it.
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
        const rk_detail::ListRep& list = *message.slots_[i].list;
        for (std::uint32_t k = 0; k < list.size; ++k) {
          if (!Encode(*list.items()[k], field.name, depth + 1, compact, out)) return false;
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
  // pugixml's owned buffer goes away on return. Nothing decoded keeps pointers into it, because
  // ArenaText copies every value.
  pugi::xml_document document;
  // The bytes are taken as UTF-8 whatever the declaration says: callers hand
  // over text they have already converted. No DTD is read, so no entity is
  // ever expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return nullptr;
  const pugi::xml_node root = RkCodec::FirstElement(document);
  if (!root || RkCodec::NextElement(root)) return nullptr;  // exactly one root element
  // The class is chosen from the root element's name alone; an unknown name yields nullptr.
  const RkClassInfo* info = RkFindClass(root.name());
  if (!info) return nullptr;
  // The caller takes ownership of the returned root, and through it the arena.
  return RkCodec::DecodeDocument(root, *info, text.size()).release();
}

int XMLEncoder::serialize(const RkMessageBase* message, std::string& out, bool compact) {
  if (!message) return -1;
  // The output is built in a local string and swapped in only on success, so out is unchanged when
  // -1 is returned.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (!compact) text += '\n';
  // The root element is named after the message's className(), and each nested element after its
  // field name.
  if (!RkCodec::Encode(*message, message->className(), 1, compact, text)) return -1;
  out.swap(text);
  return 0;
}

int XMLSerializationSupport::initialize() { return 0; }
