#ifndef OXINSTALLCOMMONUTILS_SRC_PLATFORM_MESSAGESTORAGE_H
#define OXINSTALLCOMMONUTILS_SRC_PLATFORM_MESSAGESTORAGE_H

// What the units of the message layer share about field storage: the arena of
// a decoded document, direct slot access, and the integer syntax of a field.
// Internal: not installed. Everything here is inline because the decoder calls
// it once per attribute or element.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

namespace rk_detail {

// A decoded document's messages, texts and lists are carved out of a few large
// blocks that go away with the document's root: decoding then costs a pointer
// bump per object instead of a heap allocation.
class Arena {
 public:
  // Blocks stay small enough to be recycled by malloc rather than mapped and
  // unmapped for every large document.
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

  explicit Arena(std::size_t firstBlock) : next_(firstBlock) {}
  ~Arena() {
    for (void* block : blocks_) ::operator delete(block);
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  inline __attribute__((always_inline)) void* Allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes > left_) Grow(bytes);
    void* memory = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return memory;
  }

 private:
  __attribute__((noinline)) void Grow(std::size_t bytes) {
    const std::size_t size = std::max(next_, bytes);
    blocks_.reserve(blocks_.size() + 1);
    cursor_ = static_cast<char*>(::operator new(size));
    blocks_.push_back(cursor_);
    left_ = size;
    next_ = std::min<std::size_t>(size * 2, kLargestBlock);
  }

  std::vector<void*> blocks_;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_;
};

// The storage of a message, for the decoder and encoder, which know each
// field's kind and so skip the checks of the public setters.
struct Access {
  static Slot& SlotAt(RkMessageBase& message, unsigned index) { return message.slots_[index]; }
  static const Slot& SlotAt(const RkMessageBase& message, unsigned index) {
    return message.slots_[index];
  }
  static bool IsSet(const RkMessageBase& message, unsigned index) { return message.isSetAt(index); }
  static void MarkSet(RkMessageBase& message, unsigned index) { message.set_ |= 1u << index; }
  /// Frees a field's value, wherever it lives; it reads as absent again.
  static void Free(RkMessageBase& message, unsigned index) { message.freeSlot(index); }

  /// A new empty message of `info`'s class in `arena`.
  static RkMessageBase* CreateIn(Arena& arena, const RkClassInfo& info) {
    RkMessageBase* message = info.createAt(arena.Allocate(info.size));
    message->heap_ |= 1u << 31;  // destroyed in place, its memory goes with the arena
    return message;
  }
  /// Hands `arena` to the root of the document whose messages live in it.
  static void GiveArena(RkMessageBase& root, Arena* arena) { root.arena_ = arena; }
};

/// True for the fields that are child elements rather than attributes.
inline bool IsElementKind(RkFieldKind kind) {
  return kind == RkFieldKind::Child || kind == RkFieldKind::List;
}

/// Reads an integer field's text: an optional minus sign and decimal digits,
/// nothing else, within the 64-bit range.
inline bool ParseInt64(std::string_view text, std::int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return !text.empty() && error == std::errc() && end == last;
}

}  // namespace rk_detail

#endif  // OXINSTALLCOMMONUTILS_SRC_PLATFORM_MESSAGESTORAGE_H
