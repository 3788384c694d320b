// Message storage: the fields' slots with their presence and ownership bits,
// setting and freeing them, list growth, copies, assignment and clones.

#include "MessageStorage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// Returns a nul-terminated copy from new[]; freeSlot deletes it with delete[] only when the
// field's heap bit is set.
char* CopyText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// One allocation holds the header and room for `capacity` item pointers after it, so freeSlot
// releases it with ::operator delete; the items themselves are owned separately.
rk_detail::ListRep* NewList(std::uint32_t capacity) {
  void* memory = ::operator new(sizeof(rk_detail::ListRep) + capacity * sizeof(RkMessageBase*));
  return new (memory) rk_detail::ListRep{0, capacity};
}

}  // namespace

// Deleting the arena frees every block that the document's arena-made messages, texts and lists
// were carved from.
RkMessageBase::~RkMessageBase() { delete arena_; }

// Messages made by Access::CreateIn live inside arena blocks, so only their destructor runs here;
// any other message is deleted.
void RkMessageBase::destroy(RkMessageBase* message) noexcept {
  if (message->inArena()) {
    message->~RkMessageBase();  // its memory goes with the arena
  } else {
    delete message;
  }
}

// An unset field is a no-op, so freeing twice is harmless. Texts and lists are freed only if their
// heap bit says they came from new. Children and list items go through destroy, which chooses by
// where each one lives. Afterwards the field reads as absent and its heap bit is clear.
void RkMessageBase::freeSlot(unsigned index) noexcept {
  if (!isSetAt(index)) return;
  rk_detail::Slot& slot = slots_[index];
  const bool onHeap = (heap_ >> index) & 1u;
  switch (info_->fields[index].kind) {
    case RkFieldKind::Text:
      if (onHeap) delete[] slot.text;
      break;
    case RkFieldKind::Child: destroy(slot.child); break;
    case RkFieldKind::List:
      for (std::uint32_t i = 0; i < slot.list->size; ++i) destroy(slot.list->items()[i]);
      if (onHeap) ::operator delete(slot.list);
      break;
    case RkFieldKind::Int:
    case RkFieldKind::Enum: break;
  }
  slot.number = 0;
  set_ &= ~(1u << index);
  ownSlot(index, false);
}

void RkMessageBase::release() noexcept {
  for (unsigned i = 0; i < info_->fieldCount; ++i) freeSlot(i);
}

void RkMessageBase::unsetAt(unsigned index) {
  if (index < info_->fieldCount) freeSlot(index);
}

void RkMessageBase::clear() { release(); }

// Fields are marked set one by one as they are copied. If a copy throws, release() frees exactly
// what was copied so far.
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
          to.list = NewList(from.list->size);
          // The list is marked before its items are cloned, and size grows after each clone. If
          // clone number k throws, release() destroys items 0 to k-1.
          set_ |= 1u << i;  // from here on release() frees what was copied
          ownSlot(i, true);
          for (std::uint32_t k = 0; k < from.list->size; ++k) {
            to.list->items()[k] = from.list->items()[k]->clone().release();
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

// The clone's old slots are swapped in along with their set and heap bits. When `copy` goes out of
// scope, it frees this message's former values. Bit 31 is not swapped: it records where each
// message object itself lives.
void RkMessageBase::assignFrom(const RkMessageBase& other) {
  if (this == &other) return;
  // Copy first, then swap, so a failed copy leaves this message unchanged.
  std::unique_ptr<RkMessageBase> copy = other.clone();
  for (unsigned i = 0; i < info_->fieldCount; ++i) std::swap(slots_[i], copy->slots_[i]);
  std::swap(set_, copy->set_);
  constexpr std::uint32_t kSlotBits = ~(1u << 31);  // where each object lives stays put
  const std::uint32_t mine = heap_;
  heap_ = (heap_ & ~kSlotBits) | (copy->heap_ & kSlotBits);
  copy->heap_ = (copy->heap_ & ~kSlotBits) | (mine & kSlotBits);
}

// If copyFrom throws, the unique_ptr deletes the half-built copy, and copyFrom has already freed
// its fields.
std::unique_ptr<RkMessageBase> RkMessageBase::clone() const {
  std::unique_ptr<RkMessageBase> copy(info_->create());
  copy->copyFrom(*this);
  return copy;
}

// A bad index or a non-text field is ignored silently.
void RkMessageBase::setTextAt(unsigned index, std::string_view value) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::Text) return;
  char* text = CopyText(value);  // before freeing: `value` may view the old text
  freeSlot(index);
  slots_[index].text = text;
  set_ |= 1u << index;
  ownSlot(index, true);
}

// Numbers own no memory, so no heap bit is set. An enum value is not checked here; the encoder
// later fails on a value with no name.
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
  ownSlot(index, true);
  return slots_[index].child;
}

// Throws on a bad index or kind. An absent list starts with capacity 0.
rk_detail::ListRep& RkMessageBase::makeList(unsigned index) {
  if (index >= info_->fieldCount || info_->fields[index].kind != RkFieldKind::List) {
    throw std::invalid_argument("RkMessageBase: not a list field");
  }
  if (!isSetAt(index)) {
    slots_[index].list = NewList(0);
    set_ |= 1u << index;
    ownSlot(index, true);
  }
  return *slots_[index].list;
}

// Capacity grows 0, 4, 8, 16 and so on. An arena-carved block is left to its arena rather than
// deleted. Pointers are moved, not cloned.
RkMessageBase& RkMessageBase::appendTo(unsigned index) {
  rk_detail::ListRep* list = &makeList(index);
  if (list->size == list->capacity) {
    rk_detail::ListRep* grown = NewList(std::max<std::uint32_t>(4, list->capacity * 2));
    std::copy(list->items(), list->items() + list->size, grown->items());
    grown->size = list->size;
    if ((heap_ >> index) & 1u) ::operator delete(list);
    slots_[index].list = list = grown;
    ownSlot(index, true);
  }
  // Room is made before the item is created, so a failed growth leaves no orphan message.
  std::unique_ptr<RkMessageBase> item(info_->fields[index].messageInfo().create());
  list->items()[list->size++] = item.get();
  return *item.release();
}
