// The element debug dump: one Directory or File element written to the log as
// one block, when the log's level would show it.

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "ReaderTrace.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace OxInstallCommonUtils {

using UpdatePatches::File;
using UpdatePatches::Folder;

namespace {

template <class Item>
struct ElementTraits;
template <>
struct ElementTraits<Folder> {
  static constexpr const char* kHeader =
      "Element debug =============== Folder type ================";
  static constexpr const char* kRoleLabel = "CacheDirectoryType: ";
};
template <>
struct ElementTraits<File> {
  static constexpr const char* kHeader =
      "Element debug =============== File type ==================";
  static constexpr const char* kRoleLabel = "CacheFileType: ";
};

// One line of the block, for an attribute that is set.
void AppendLine(std::string& block, const char* label, const char* text) {
  if (text == nullptr) return;
  block += label;
  block += text;
  block += '\n';
}

}  // namespace

template <class Item>
void DebugElement(const Item* element, EvDebug* log) {
  // The block is costly to build; only a log that would write it pays for it.
  if (element == nullptr || log == nullptr || log->getDebugLevel() < detail::kTraceLevel) return;
  std::string block = ElementTraits<Item>::kHeader;
  block += '\n';
  AppendLine(block, "Name: ", element->getcstr(Item::kName));
  AppendLine(block, "Key: ", element->getcstr(Item::kKey));
  AppendLine(block, "Var: ", element->getcstr(Item::kVariable));
  AppendLine(block, "CheckVal: ", element->getcstr(Item::kcheckValue));
  AppendLine(block, "Format: ", element->getcstr(Item::kformatString));
  const auto types = GetTypes(*element);
  if (!types.empty()) {
    using TypeMessage = std::decay_t<decltype(types.front())>;
    block += ElementTraits<Item>::kRoleLabel;
    block += std::to_string(static_cast<std::int32_t>(types.front().getint64(TypeMessage::kType)));
    block += '\n';
  }
  block += "==========================================================\n";
  OXICU_TRACE(log, "Debug", "%s", block.c_str());
}

template OXICU_API void DebugElement<Folder>(const Folder*, EvDebug*);
template OXICU_API void DebugElement<File>(const File*, EvDebug*);

}  // namespace OxInstallCommonUtils
