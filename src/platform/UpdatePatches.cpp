// Schema tables of the message classes, expanded from the same field lists as
// the class declarations of the public header.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <iterator>
#include <new>

#include <OxInstallCommonUtils/platform/detail/UpdatePatchesFields.inc>

namespace UpdatePatches {
namespace {
// Each entry holds the name, the value and the name's length. sizeof of a string literal counts
// its closing NUL, so the length is sizeof minus one: a four-letter name gives 5 - 1 = 4.
#define OXICU_ENUM_ENTRY(name, value) {#name, value, sizeof(#name) - 1},
constexpr RkEnumValue kDirectoryTypes[] = {OXICU_DIRECTORY_TYPES(OXICU_ENUM_ENTRY)};
constexpr RkEnumValue kFileTypes[] = {OXICU_FILE_TYPES(OXICU_ENUM_ENTRY)};
#undef OXICU_ENUM_ENTRY
const RkEnumInfo kDirectoryTypeInfo{kDirectoryTypes, std::size(kDirectoryTypes)};
const RkEnumInfo kFileTypeInfo{kFileTypes, std::size(kFileTypes)};

// These overloads are picked by pointer type. OXICU_FIELD_ENUM_Enum can then find a field's enum
// table from a null pointer of the field's type. Only these two enum types have a table.
const RkEnumInfo* EnumInfoOf(DirectoryType*) { return &kDirectoryTypeInfo; }
const RkEnumInfo* EnumInfoOf(FileType*) { return &kFileTypeInfo; }
}  // namespace

const RkEnumInfo& DirectoryTypeInfo() { return kDirectoryTypeInfo; }
const RkEnumInfo& FileTypeInfo() { return kFileTypeInfo; }
}  // namespace UpdatePatches

// The kind-suffixed macros fill the two pointer members of each field record. Only Enum fields get
// an enum table, and only Child and List fields get the nested class's info(). Every other kind
// gets nullptr.
#define OXICU_FIELD_ENUM_Text(type) nullptr
#define OXICU_FIELD_ENUM_Int(type) nullptr
#define OXICU_FIELD_ENUM_Enum(type) ::UpdatePatches::EnumInfoOf(static_cast<type*>(nullptr))
#define OXICU_FIELD_ENUM_Child(type) nullptr
#define OXICU_FIELD_ENUM_List(type) nullptr
#define OXICU_FIELD_CLASS_Text(type) nullptr
#define OXICU_FIELD_CLASS_Int(type) nullptr
#define OXICU_FIELD_CLASS_Enum(type) nullptr
#define OXICU_FIELD_CLASS_Child(type) &type::info
#define OXICU_FIELD_CLASS_List(type) &type::info
#define OXICU_FIELD_INFO(name, kind, type) \
  {#name, RkFieldKind::kind, OXICU_FIELD_ENUM_##kind(type), OXICU_FIELD_CLASS_##kind(type), \
   sizeof(#name) - 1},

// The field array and class record are function-local statics, so they are built on the first call
// to info(). create allocates on the heap. createAt constructs into memory the caller supplies,
// which must be at least sizeof(cls) bytes.
#define OXICU_DEFINE_MESSAGE(ns, cls)                                                   \
  const ::RkClassInfo& ns::cls::info() {                                               \
    static const ::RkFieldInfo fields[] = {OXICU_FIELDS_##ns##_##cls(OXICU_FIELD_INFO)}; \
    static const ::RkClassInfo classInfo{                                               \
        #ns "_" #cls, fields, std::size(fields),                                        \
        []() -> ::RkMessageBase* { return new cls(); },                                 \
        [](void* memory) -> ::RkMessageBase* { return new (memory) cls(); }, sizeof(cls)}; \
    return classInfo;                                                                   \
  }

OXICU_MESSAGE_CLASSES(OXICU_DEFINE_MESSAGE)

namespace {
#define OXICU_CLASS_INFO(ns, cls) &ns::cls::info,
// The table holds info functions rather than record addresses, because each record only exists
// once its info() has run.
const RkClassInfo& (*const kClasses[])() = {OXICU_MESSAGE_CLASSES(OXICU_CLASS_INFO)};
#undef OXICU_CLASS_INFO
}  // namespace

std::vector<const RkClassInfo*> RkMessageClasses() {
  std::vector<const RkClassInfo*> classes;
  for (auto info : kClasses) classes.push_back(&info());
  return classes;
}

const RkClassInfo* RkFindClass(std::string_view rootName) {
  for (auto info : kClasses) {
    // This is a linear scan in class-list order. The first class whose rootName matches wins, and
    // the result is nullptr when none does.
    if (rootName == info().rootName) return &info();
  }
  return nullptr;
}
