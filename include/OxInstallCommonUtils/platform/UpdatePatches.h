#ifndef OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H
#define OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H

// Message classes of the cache hierarchy documents and the version messages,
// with the two role enumerations. Each class is described once by a field list
// F(name, kind, type) in detail/UpdatePatchesFields.inc; the class declarations
// here and the library's schema tables are both expanded from it. No macro of
// this header outlives it.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <OxInstallCommonUtils/platform/detail/UpdatePatchesFields.inc>

namespace UpdatePatches {

#define OXICU_ENUMERATOR(name, value) name = value,
enum DirectoryType { OXICU_DIRECTORY_TYPES(OXICU_ENUMERATOR) };
enum FileType { OXICU_FILE_TYPES(OXICU_ENUMERATOR) };
#undef OXICU_ENUMERATOR

/// Value names of the role enumerations, for encoding, decoding and display.
OXICU_API const RkEnumInfo& DirectoryTypeInfo();
OXICU_API const RkEnumInfo& FileTypeInfo();

class SPVersion;
class UpdatePack;
class FullVersion;
class CacheHierarchy;
class FolderStruct;
class Folder;
class File;
class CacheDirectoryType;
class CacheFileType;
class KeyValueList;
class KeyValuePair;

}  // namespace UpdatePatches

namespace OxInstallManager {
class PatchInformation;
}

#define OXICU_FIELD_INDEX(name, kind, type) kIndex_##name,
#define OXICU_FIELD_TYPE_Text(type) RkTextField
#define OXICU_FIELD_TYPE_Int(type) RkIntField
#define OXICU_FIELD_TYPE_Enum(type) RkEnumField<type>
#define OXICU_FIELD_TYPE_Child(type) RkChildField<type>
#define OXICU_FIELD_TYPE_List(type) RkListField<type>
#define OXICU_FIELD_CONSTANT(name, kind, type) \
  static constexpr OXICU_FIELD_TYPE_##kind(type) k##name{kIndex_##name};

#define OXICU_DECLARE_MESSAGE(ns, cls)                                          \
  namespace ns {                                                                \
  class OXICU_API cls final : public ::RkMessageBase {                          \
    enum : unsigned { OXICU_FIELDS_##ns##_##cls(OXICU_FIELD_INDEX) kFieldCount_ }; \
                                                                                \
   public:                                                                      \
    OXICU_FIELDS_##ns##_##cls(OXICU_FIELD_CONSTANT)                             \
    static const ::RkClassInfo& info();                                         \
    cls() : ::RkMessageBase(info(), slots_), slots_{} {}                        \
    cls(const cls& other) : ::RkMessageBase(info(), slots_), slots_{} { copyFrom(other); } \
    cls& operator=(const cls& other) { assignFrom(other); return *this; }       \
    ~cls() override { release(); }                                              \
                                                                                \
   private:                                                                     \
    static_assert(kFieldCount_ < 32, "one presence bit per field");            \
    ::rk_detail::Slot slots_[kFieldCount_];                                     \
  };                                                                            \
  }

OXICU_MESSAGE_CLASSES(OXICU_DECLARE_MESSAGE)

#undef OXICU_DECLARE_MESSAGE
#undef OXICU_FIELD_CONSTANT
#undef OXICU_FIELD_TYPE_List
#undef OXICU_FIELD_TYPE_Child
#undef OXICU_FIELD_TYPE_Enum
#undef OXICU_FIELD_TYPE_Int
#undef OXICU_FIELD_TYPE_Text
#undef OXICU_FIELD_INDEX
#include <OxInstallCommonUtils/platform/detail/UpdatePatchesFieldsEnd.inc>

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H
