// Access to messages by XML name: the schema look-ups of fields and enumeration
// values, the by-name getters and setters, and equality of two messages.

#include "MessageStorage.h"

#include <cstring>
#include <string>

// Returns the name of the first table entry with this value, or nullptr when no entry has it.
const char* RkEnumInfo::NameOf(std::int64_t value) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].value == value) return values[i].name;
  }
  return nullptr;
}

// Matches by length and bytes, so name needs no terminator; on a miss, value is left as it was and
// false is returned.
bool RkEnumInfo::ValueOf(std::string_view name, std::int64_t& value) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].length == name.size() && std::memcmp(values[i].name, name.data(), name.size()) == 0) {
      value = values[i].value;
      return true;
    }
  }
  return false;
}

// Linear search by exact name; -1 when no field has it.
int RkClassInfo::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fieldCount; ++i) {
    if (name == fields[i].name) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// Index that no field has; its presence bit is never set.
constexpr unsigned kNoField = 31;
}  // namespace

// A name of no field reads as not set.
bool RkMessageBase::isSet(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  return index >= 0 && isSetAt(static_cast<unsigned>(index));
}

// Unknown, unset, child and list fields give an empty string. Int fields print in decimal; an enum
// value with no name in its table prints as its number, so 7 gives "7".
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

// Only Int and Enum fields yield their number; every other case yields 0, which looks the same as
// a stored 0.
std::int64_t RkMessageBase::getint64(std::string_view field) const {
  const int index = info_->FieldIndex(field);
  if (index < 0 || !isSetAt(static_cast<unsigned>(index))) return 0;
  const RkFieldKind kind = info_->fields[index].kind;
  return kind == RkFieldKind::Int || kind == RkFieldKind::Enum ? slots_[index].number : 0;
}

// Text fields take the value as is; Int and Enum fields are set only when it parses or names a
// value, otherwise the field is left untouched. Unknown names, child and list fields change
// nothing.
void RkMessageBase::setstring(std::string_view field, std::string_view value) {
  const int index = info_->FieldIndex(field);
  if (index < 0) return;
  const RkFieldInfo& info = info_->fields[index];
  std::int64_t number = 0;
  switch (info.kind) {
    case RkFieldKind::Text: setTextAt(static_cast<unsigned>(index), value); break;
    case RkFieldKind::Int:
      if (rk_detail::ParseInt64(value, number)) setNumberAt(static_cast<unsigned>(index), number);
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
  // Unknown names are ignored; the field's kind is left to setNumberAt.
  if (index >= 0) setNumberAt(static_cast<unsigned>(index), value);
}

namespace {
// The index of the list field named `field`, or kNoField: a view of it reads as
// empty and refuses to grow.
unsigned ListIndex(const RkClassInfo& info, std::string_view field) {
  const int index = info.FieldIndex(field);
  return index < 0 || info.fields[index].kind != RkFieldKind::List ? kNoField
                                                                     : static_cast<unsigned>(index);
}
}  // namespace

RkList<RkMessageBase> RkMessageBase::getlistobject(std::string_view field, bool create) {
  const unsigned index = ListIndex(*info_, field);
  // Storage is made only when create is true and the name is a list field.
  if (create && index != kNoField) makeList(index);
  return RkList<RkMessageBase>(this, index);
}

RkList<const RkMessageBase> RkMessageBase::getlistobject(std::string_view field) const {
  // The const form never makes a list.
  return RkList<const RkMessageBase>(this, ListIndex(*info_, field));
}

RkMessageBase* RkMessageBase::getObjectAccessor(std::string_view field, bool create) {
  const int index = info_->FieldIndex(field);
  // Unknown names give nullptr; for known ones, childAt and create decide the result.
  return index < 0 ? nullptr : childAt(static_cast<unsigned>(index), create);
}

// Messages of different classes, told apart by their class-info address, are never equal. Each
// field is compared by kind: lists item by item, the rest only when set in both.
bool operator==(const RkMessageBase& a, const RkMessageBase& b) {
  if (&a.classInfo() != &b.classInfo()) return false;
  const RkClassInfo& info = a.classInfo();
  for (unsigned i = 0; i < info.fieldCount; ++i) {
    if (info.fields[i].kind == RkFieldKind::List) {
      const rk_detail::ListRep* x = a.listAt(i);
      const rk_detail::ListRep* y = b.listAt(i);
      // A missing list counts as size 0, so it equals an empty one.
      const std::uint32_t size = x ? x->size : 0;
      if (size != (y ? y->size : 0)) return false;
      for (std::uint32_t k = 0; k < size; ++k) {
        if (!(*x->items()[k] == *y->items()[k])) return false;
      }
      continue;
    }
    // Set in one message but not the other means unequal; unset in both is skipped.
    if (a.isSetAt(i) != b.isSetAt(i)) return false;
    if (!a.isSetAt(i)) continue;
    const rk_detail::Slot& x = a.slots_[i];
    const rk_detail::Slot& y = b.slots_[i];
    switch (info.fields[i].kind) {
      case RkFieldKind::Text:
        // Text is compared by content, not by pointer.
        if (std::strcmp(x.text, y.text) != 0) return false;
        break;
      case RkFieldKind::Int:
      case RkFieldKind::Enum:
        if (x.number != y.number) return false;
        break;
      case RkFieldKind::Child:
        // Children are compared recursively with the same rules.
        if (!(*x.child == *y.child)) return false;
        break;
      case RkFieldKind::List: break;
    }
  }
  return true;
}
