#ifndef CACHEPATH_ROLES_H
#define CACHEPATH_ROLES_H

// Directory and file roles by name, as the command line reads and writes them.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstdint>
#include <string>

namespace cachepath {

/// The value named `name` in `roles` (letter case ignored); fails with kUsage
/// naming the `kind` ("directory", "file") and listing the valid names otherwise.
std::int64_t FindRole(const std::string& name, const RkEnumInfo& roles, const char* kind);
/// The name of `value` in `roles`, or the number when no role has that value.
std::string RoleName(const RkEnumInfo& roles, std::int64_t value);

}  // namespace cachepath

#endif  // CACHEPATH_ROLES_H
