#ifndef OXINSTALLCOMMONUTILS_PLATFORM_XMLMESSAGES_H
#define OXINSTALLCOMMONUTILS_PLATFORM_XMLMESSAGES_H

// The XML message layer: messages with named fields, decoded from and encoded
// to XML. Each message class is described once (fields in declared order, their
// form and type); the generic operations below work on any class through that
// description.

#include <OxInstallCommonUtils/Export.h>

#include <cstddef>      // std::size_t, std::ptrdiff_t
#include <cstdint>      // field values and storage words
#include <iterator>     // the list iterator's category
#include <memory>       // clone() returns a std::unique_ptr
#include <string>
#include <string_view>  // field names and text values
#include <type_traits>  // const and non-const list views
#include <vector>       // RkMessageClasses

class RkMessageBase;

/// How a field appears in XML.
enum class RkFieldKind : std::uint8_t {
  Text,   ///< attribute holding text
  Int,    ///< attribute holding a decimal 64-bit integer
  Enum,   ///< attribute holding the name of an enumeration value
  Child,  ///< one child element holding a message
  List,   ///< repeated child elements, in list order
};

/// Value names of an enumeration.
struct RkEnumValue {
  const char* name;
  std::int64_t value;
  std::size_t length;  ///< of the name
};
struct OXICU_API RkEnumInfo {
  const RkEnumValue* values;
  std::size_t count;
  /// The value's name, or null when no name has that value.
  const char* NameOf(std::int64_t value) const;
  /// Finds the value of `name`; false when no value has that name.
  bool ValueOf(std::string_view name, std::int64_t& value) const;
};

struct RkClassInfo;
struct RkFieldInfo {
  const char* name;
  RkFieldKind kind;
  const RkEnumInfo* enumInfo;               // Enum fields
  const RkClassInfo& (*messageInfo)();      // Child and List fields
  std::size_t length;                       ///< of the name
};
struct OXICU_API RkClassInfo {
  const char* rootName;  ///< element name as a document's root: "Namespace_Class"
  const RkFieldInfo* fields;
  std::size_t fieldCount;
  RkMessageBase* (*create)();
  RkMessageBase* (*createAt)(void* memory);  ///< constructs in place
  std::size_t size;                          ///< of one object
  /// Index of the field named `name`, or -1.
  int FieldIndex(std::string_view name) const;
};

/// Typed names of the fields of a generated class, by index.
struct RkTextField { unsigned index; };
struct RkIntField { unsigned index; };
template <class E> struct RkEnumField { unsigned index; };
template <class T> struct RkChildField { unsigned index; };
template <class T> struct RkListField { unsigned index; };

// Storage of the fields. Not part of the interface: the generated classes need
// the slot type for their inline storage, and nothing else may rely on it.
namespace rk_detail {
/// A list's elements: a count, a capacity, then that many element pointers.
struct ListRep {
  std::uint32_t size;
  std::uint32_t capacity;
  RkMessageBase** items() { return reinterpret_cast<RkMessageBase**>(this + 1); }
  RkMessageBase* const* items() const { return reinterpret_cast<RkMessageBase* const*>(this + 1); }
};
/// One field's storage; which member is live follows from the field's kind.
union Slot {
  std::int64_t number;
  char* text;            // owned, zero-terminated
  RkMessageBase* child;  // owned
  ListRep* list;         // owned
};
class Arena;    // memory of a decoded document, freed with its root
struct Access;  // the message layer's own units reach the storage through it
}  // namespace rk_detail

/// A list field seen as a sequence of `T` (T may be const). An absent list reads
/// as empty; append() makes it present.
template <class T>
class RkList {
  using Owner = std::conditional_t<std::is_const_v<T>, const RkMessageBase, RkMessageBase>;

 public:
  /// A random-access iterator over the elements: a pointer into the list's
  /// element array, dereferenced to the element type.
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<T>;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;
    iterator() = default;

    reference operator*() const { return static_cast<T&>(**p_); }
    pointer operator->() const { return static_cast<T*>(*p_); }
    reference operator[](difference_type n) const { return static_cast<T&>(*p_[n]); }
    iterator& operator++() { ++p_; return *this; }
    iterator operator++(int) { iterator old = *this; ++p_; return old; }
    iterator& operator--() { --p_; return *this; }
    iterator operator--(int) { iterator old = *this; --p_; return old; }
    iterator& operator+=(difference_type n) { p_ += n; return *this; }
    iterator& operator-=(difference_type n) { p_ -= n; return *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(iterator a, iterator b) { return a.p_ - b.p_; }
    friend bool operator==(iterator a, iterator b) { return a.p_ == b.p_; }
    friend bool operator!=(iterator a, iterator b) { return a.p_ != b.p_; }
    friend bool operator<(iterator a, iterator b) { return a.p_ < b.p_; }
    friend bool operator>(iterator a, iterator b) { return a.p_ > b.p_; }
    friend bool operator<=(iterator a, iterator b) { return a.p_ <= b.p_; }
    friend bool operator>=(iterator a, iterator b) { return a.p_ >= b.p_; }

   private:
    friend class RkList;
    explicit iterator(RkMessageBase* const* p) : p_(p) {}
    RkMessageBase* const* p_ = nullptr;
  };

  /// True when the message carries the list (possibly empty).
  bool isSet() const;
  std::size_t size() const { const auto* v = items(); return v ? v->size : 0; }
  bool empty() const { return size() == 0; }
  T& operator[](std::size_t i) const { return static_cast<T&>(*items()->items()[i]); }
  T& front() const { return (*this)[0]; }
  iterator begin() const { const auto* v = items(); return iterator(v ? v->items() : nullptr); }
  iterator end() const { const auto* v = items(); return iterator(v ? v->items() + v->size : nullptr); }

  /// Appends a new empty element and returns it; the list becomes present.
  template <class U = T, class = std::enable_if_t<!std::is_const_v<U>>>
  U& append();

 private:
  friend class RkMessageBase;  // the only maker of list views
  RkList(Owner* owner, unsigned index) : owner_(owner), index_(index) {}
  const rk_detail::ListRep* items() const;
  Owner* owner_;
  unsigned index_;
};

/// Base of every message class. Fields are named by their XML names; absent
/// fields read as empty text, 0, an empty list or a null child.
class OXICU_API RkMessageBase {
 public:
  virtual ~RkMessageBase();

  const RkClassInfo& classInfo() const { return *info_; }
  /// The class's name as a root element, such as "UpdatePatches_CacheHierarchy".
  const char* className() const { return info_->rootName; }

  // Access by XML name. Unknown names read as absent and write nothing.
  bool isSet(std::string_view field) const;
  std::string getstring(std::string_view field) const;
  std::int64_t getint64(std::string_view field) const;
  void setstring(std::string_view field, std::string_view value);
  void setint64(std::string_view field, std::int64_t value);
  RkList<RkMessageBase> getlistobject(std::string_view field, bool create);
  /// The list's elements, read-only; an absent list reads as empty.
  RkList<const RkMessageBase> getlistobject(std::string_view field) const;
  /// The child message; with `create` an absent child is made empty. Null when
  /// absent and not created, or when `field` is no child field.
  RkMessageBase* getObjectAccessor(std::string_view field, bool create);

  // Access by typed field, as the generated classes name them.
  bool isSet(RkTextField f) const { return isSetAt(f.index); }
  bool isSet(RkIntField f) const { return isSetAt(f.index); }
  template <class E> bool isSet(RkEnumField<E> f) const { return isSetAt(f.index); }
  template <class T> bool isSet(RkChildField<T> f) const { return isSetAt(f.index); }
  template <class T> bool isSet(RkListField<T> f) const { return isSetAt(f.index); }
  /// The text, or null when absent; valid until the field changes.
  const char* getcstr(RkTextField f) const { return isSetAt(f.index) ? slots_[f.index].text : nullptr; }
  std::string getstring(RkTextField f) const { const char* s = getcstr(f); return s ? s : ""; }
  std::int64_t getint64(RkIntField f) const { return isSetAt(f.index) ? slots_[f.index].number : 0; }
  template <class E> std::int64_t getint64(RkEnumField<E> f) const {
    return isSetAt(f.index) ? slots_[f.index].number : 0;
  }
  template <class E> E getenum(RkEnumField<E> f) const { return static_cast<E>(getint64(f)); }
  void setstring(RkTextField f, std::string_view value) { setTextAt(f.index, value); }
  void setint64(RkIntField f, std::int64_t value) { setNumberAt(f.index, value); }
  template <class E> void setenum(RkEnumField<E> f, E value) {
    setNumberAt(f.index, static_cast<std::int64_t>(value));
  }
  template <class T> RkList<T> getlistobject(RkListField<T> f, bool create = false) {
    if (create) makeList(f.index);
    return RkList<T>(this, f.index);
  }
  template <class T> RkList<const T> getlistobject(RkListField<T> f) const {
    return RkList<const T>(this, f.index);
  }
  template <class T> T* getObjectAccessor(RkChildField<T> f, bool create = false) {
    return static_cast<T*>(childAt(f.index, create));
  }
  template <class T> const T* getObjectAccessor(RkChildField<T> f) const {
    return isSetAt(f.index) ? static_cast<const T*>(slots_[f.index].child) : nullptr;
  }
  /// Removes a field's value; it reads as absent again.
  void unset(RkTextField f) { unsetAt(f.index); }
  void unset(RkIntField f) { unsetAt(f.index); }
  template <class E> void unset(RkEnumField<E> f) { unsetAt(f.index); }
  template <class T> void unset(RkChildField<T> f) { unsetAt(f.index); }
  template <class T> void unset(RkListField<T> f) { unsetAt(f.index); }

  /// Makes the message empty: every field absent.
  void clear();
  /// A deep copy of the same class.
  std::unique_ptr<RkMessageBase> clone() const;

  /// Same class and the same fields set to equal values, children compared
  /// deeply. An empty list equals an absent one: XML cannot tell them apart.
  friend OXICU_API bool operator==(const RkMessageBase& a, const RkMessageBase& b);
  friend bool operator!=(const RkMessageBase& a, const RkMessageBase& b) { return !(a == b); }

 protected:
  RkMessageBase(const RkClassInfo& info, rk_detail::Slot* slots) : info_(&info), slots_(slots) {}
  /// Copies every field of `other` (same class) into this empty message.
  void copyFrom(const RkMessageBase& other);
  /// Replaces this message's fields by copies of `other`'s; safe for self.
  void assignFrom(const RkMessageBase& other);
  /// Frees every field; called by each class's destructor.
  void release() noexcept;

 private:
  template <class> friend class RkList;
  friend struct rk_detail::Access;

  // Storage by field index. An index out of range reads as absent.
  bool isSetAt(unsigned index) const { return index < 32 && ((set_ >> index) & 1u); }
  const rk_detail::ListRep* listAt(unsigned index) const {
    return isSetAt(index) ? slots_[index].list : nullptr;
  }
  rk_detail::ListRep& makeList(unsigned index);
  RkMessageBase& appendTo(unsigned index);
  void unsetAt(unsigned index);
  void setTextAt(unsigned index, std::string_view value);
  void setNumberAt(unsigned index, std::int64_t value);
  RkMessageBase* childAt(unsigned index, bool create);
  void freeSlot(unsigned index) noexcept;
  static void destroy(RkMessageBase* message) noexcept;
  bool inArena() const { return heap_ >> 31; }
  void ownSlot(unsigned index, bool onHeap) {
    heap_ = onHeap ? heap_ | (1u << index) : heap_ & ~(1u << index);
  }

  const RkClassInfo* info_;
  rk_detail::Slot* slots_;  // the derived class's inline storage
  std::uint32_t set_ = 0;   // one bit per field: present
  // One bit per field: its storage is on the heap, not in a decoded document's
  // arena. Bit 31: this message itself lives in an arena.
  std::uint32_t heap_ = 0;
  rk_detail::Arena* arena_ = nullptr;  // owned by the root of a decoded document
};

template <class T>
bool RkList<T>::isSet() const { return owner_->isSetAt(index_); }
template <class T>
const rk_detail::ListRep* RkList<T>::items() const { return owner_->listAt(index_); }
template <class T>
template <class U, class>
U& RkList<T>::append() { return static_cast<U&>(owner_->appendTo(index_)); }

/// Why a document did not decode.
enum class RkDecodeStatus : std::uint8_t {
  Ok,                   ///< it decoded (or nothing was decoded yet)
  Malformed,            ///< not well-formed XML, as the parser found it
  NoRootElement,        ///< no element at all
  OutsideRootElement,   ///< text, or a second element, before or after the root element
  BadReference,         ///< an '&' that starts no well-formed reference
  InvalidCharacter,     ///< a character XML does not allow (U+0000, a control character, a
                        ///< surrogate, ...), written as it is or as a character reference
  UndefinedEntity,      ///< an entity reference other than the five XML predefines
  DuplicateAttribute,   ///< an attribute twice on one element
  LessThanInAttribute,  ///< a raw '<' in an attribute value
  UnknownRootElement,   ///< a root element that names no message class
  UnknownValue,         ///< an enumeration attribute with no value of that name
  BadInteger,           ///< an integer attribute that is no decimal 64-bit number
  TooDeep,              ///< elements nested deeper than XMLDecoder::kMaxDepth
  DtdEntity,            ///< an entity declared in the document type declaration, or a reference
                        ///< to one it would have to read: refused, since entities are never expanded
};

/// The reason of a refusal: what, where (1-based line and column, the column
/// counted in bytes) and a message that names the bad text and what would be
/// valid. `code` is Ok, line and column 0 and the message empty after a success.
struct RkDecodeError {
  RkDecodeStatus code = RkDecodeStatus::Ok;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

class RkDecodeObserver;  // MessageDiagnostics.h

/// Decodes XML text into a message of the class that the root element names.
/// The text is read as UTF-8, whatever its XML declaration names: callers hand
/// over text they have converted. Refused (null, with the reason in
/// lastError()): text that is not well-formed XML 1.0, including bytes that
/// are not UTF-8, a character XML does not allow (such as a control character
/// other than tab, line feed and carriage return, raw or as a reference), an
/// undefined entity, a duplicate attribute, a raw '<' in an attribute value
/// and text outside the root element; a document type declaration that
/// declares an entity, or a reference to an entity it would have to read
/// (entities are never expanded); an unknown root element, an enumeration
/// value with no such name, an integer attribute that is not a decimal 64-bit
/// number, elements nested deeper than kMaxDepth. Where a document is not
/// well-formed, that is the reason given, whatever else is wrong with it
/// before; an entity declaration stops the decode at once. Unknown attributes
/// and elements are ignored. Attribute defaults of the internal subset apply.
class OXICU_API XMLDecoder {
 public:
  /// Deepest element nesting accepted, root included. Real layouts are about ten
  /// levels deep; 256 is where strict mainstream parsers stop as well.
  static constexpr int kMaxDepth = 256;

  /// 0 when ready.
  int initialize();
  /// A new message owned by the caller, or null. `context` is unused (null).
  /// Throws std::bad_alloc when memory runs out.
  RkMessageBase* unSerialize(const std::string& text, void* context);
  /// The same, telling `observer` where each element and attribute was found
  /// and what was ignored.
  RkMessageBase* unSerialize(const std::string& text, RkDecodeObserver& observer);
  /// Why the last unSerialize returned null; code Ok after a success.
  const RkDecodeError& lastError() const { return error_; }

 private:
  RkDecodeError error_;
};

/// Encodes a message as XML: scalar fields as attributes in declared order,
/// then child elements in declared order, lists in list order. Texts are
/// written as they are held: control characters other than tab, line feed and
/// carriage return become character references, which XML 1.0 does not allow,
/// and bytes that are not UTF-8 stay; a text holding either does not decode
/// again (no decoded text holds them).
class OXICU_API XMLEncoder {
 public:
  /// Replaces `out` by the document text of `message`; 0 on success, -1 for a
  /// null message, an enumeration value with no name, or nesting deeper than
  /// XMLDecoder::kMaxDepth. `compact` leaves out indentation and line breaks.
  int serialize(const RkMessageBase* message, std::string& out, bool compact);
};

/// Readiness of the encoding support.
class OXICU_API XMLSerializationSupport {
 public:
  /// 0 when ready.
  static int initialize();
};

/// The class whose root element is `rootName`, or null.
OXICU_API const RkClassInfo* RkFindClass(std::string_view rootName);
/// Every message class, in the order the classes are declared.
OXICU_API std::vector<const RkClassInfo*> RkMessageClasses();

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_XMLMESSAGES_H
