#ifndef OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H
#define OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H

// Message classes of the cache hierarchy documents and the version messages,
// with the two role enumerations. Each class is described once by a field list
// F(name, kind, type); the class declarations here and the schema tables of the
// encoder and decoder are both expanded from it.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

// Roles of a directory. MEDIA_ROOT and DVD_ROOT keep the values 1 and 2.
#define OXICU_DIRECTORY_TYPES(X)                 \
  X(MEDIA_ROOT, 1)                               \
  X(DVD_ROOT, 2)                                 \
  X(OS_BINARIES_ROOT, 3)                         \
  X(SERVICEPACK_ROOT, 4)                         \
  X(BUILD_ROOT, 5)                               \
  X(HOTFIXES_INSTALLER_ROOT, 6)                  \
  X(HOTFIXES_ROOT, 7)                            \
  X(CUMULATIVEUPDATEPACK_ROOT, 8)                \
  X(CU_HOTFIXES_ROOT, 9)                         \
  X(LOOSEUPDATES_INSTALLER_ROOT, 10)             \
  X(LOOSEUPDATES_ROOT, 11)

// Roles of a file.
#define OXICU_FILE_TYPES(X)                      \
  X(VERSION_FILE, 1)                             \
  X(BINARY_INFO_FILE, 2)                         \
  X(PACKAGES_SEED_FILE, 3)                       \
  X(DVDINFO_FILE, 4)                             \
  X(HOTFIXES_CONFIG_FILE, 5)                     \
  X(HOTFIXES_INSTALLER_FILE, 6)                  \
  X(CUMULATIVEUPDATEPACK_CONFIG_FILE, 7)         \
  X(CUMULATIVEUPDATEPACK_CONFIG_XML_FILE, 8)     \
  X(CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE, 9)    \
  X(LOOSEUPDATES_CONFIG_FILE, 10)                \
  X(LOOSEUPDATES_INSTALLER_FILE, 11)             \
  X(UPDATES_INFO_FILE, 12)                       \
  X(MAINTENANCE_RELEASES_INFO_FILE, 13)          \
  X(FEATURE_RELEASES_INFO_FILE, 14)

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

// Field lists: F(name, kind, type), kind one of Text, Int, Enum, Child, List.
#define OXICU_FIELDS_UpdatePatches_SPVersion(F)                 \
  F(Major, Int, ) F(Minor, Int, ) F(RevisionId, Int, ) F(TransactionId, Int, ) \
  F(Version, Int, ) F(ReleaseId, Int, ) F(Build, Int, ) F(FriendlyName, Text, ) \
  F(Timestamp, Int, )
#define OXICU_FIELDS_UpdatePatches_UpdatePack(F) \
  F(Number, Int, ) F(TransactionId, Int, ) F(FriendlyName, Text, )
#define OXICU_FIELDS_UpdatePatches_FullVersion(F)          \
  F(spVersion, Child, ::UpdatePatches::SPVersion)          \
  F(cumulativeUpdatePackVersion, Child, ::UpdatePatches::UpdatePack)
#define OXICU_FIELDS_UpdatePatches_CacheHierarchy(F)      \
  F(FolderStruct, List, ::UpdatePatches::FolderStruct)    \
  F(CacheTypes, List, ::UpdatePatches::CacheFileType)
#define OXICU_FIELDS_UpdatePatches_FolderStruct(F)        \
  F(ValidFrom, Child, ::UpdatePatches::SPVersion)         \
  F(ValidTo, Child, ::UpdatePatches::SPVersion)           \
  F(Directory, List, ::UpdatePatches::Folder)             \
  F(DefaultValues, Child, ::UpdatePatches::KeyValueList)
#define OXICU_FIELDS_UpdatePatches_KeyValueList(F) \
  F(KeyValue, List, ::UpdatePatches::KeyValuePair)
#define OXICU_FIELDS_UpdatePatches_KeyValuePair(F) \
  F(Name, Text, ) F(Value, Text, ) F(result, Text, ) F(Override, Int, )
#define OXICU_FIELDS_UpdatePatches_Folder(F)                          \
  F(Name, Text, ) F(Key, Text, )                                      \
  F(File, List, ::UpdatePatches::File)                                \
  F(Directory, List, ::UpdatePatches::Folder)                         \
  F(CacheDirectoryType, List, ::UpdatePatches::CacheDirectoryType)    \
  F(formatString, Text, ) F(Variable, Text, ) F(checkValue, Text, )
#define OXICU_FIELDS_UpdatePatches_File(F)                            \
  F(Name, Text, ) F(Key, Text, )                                      \
  F(CacheFileType, List, ::UpdatePatches::CacheFileType)              \
  F(Variable, Text, ) F(checkValue, Text, ) F(formatString, Text, )
#define OXICU_FIELDS_UpdatePatches_CacheDirectoryType(F) \
  F(Type, Enum, ::UpdatePatches::DirectoryType)
#define OXICU_FIELDS_UpdatePatches_CacheFileType(F) \
  F(Type, Enum, ::UpdatePatches::FileType)
#define OXICU_FIELDS_OxInstallManager_PatchInformation(F) \
  F(spVersion, Text, ) F(transactionID, Int, ) F(friendlyName, Text, )

// Every message class, as X(namespace, class).
#define OXICU_MESSAGE_CLASSES(X)                                                  \
  X(UpdatePatches, SPVersion) X(UpdatePatches, UpdatePack) X(UpdatePatches, FullVersion) \
  X(UpdatePatches, CacheHierarchy) X(UpdatePatches, FolderStruct)                 \
  X(UpdatePatches, KeyValueList) X(UpdatePatches, KeyValuePair)                   \
  X(UpdatePatches, Folder) X(UpdatePatches, File)                                 \
  X(UpdatePatches, CacheDirectoryType) X(UpdatePatches, CacheFileType)            \
  X(OxInstallManager, PatchInformation)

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
#undef OXICU_FIELD_INDEX

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_UPDATEPATCHES_H
