// Directory and file roles by name.

#include "Roles.h"

#include "Exit.h"

#include <strings.h>

namespace cachepath {

// Matching ignores letter case through strcasecmp, so "payload" and "PAYLOAD" give the same value,
// and the first match in table order wins.
std::int64_t FindRole(const std::string& name, const RkEnumInfo& roles, const char* kind) {
  std::string names;
  for (std::size_t i = 0; i < roles.count; ++i) {
    if (strcasecmp(roles.values[i].name, name.c_str()) == 0) return roles.values[i].value;
    // A separator goes before every name except the first, so after a full scan the list reads "A,
    // B, C".
    names += names.empty() ? "" : ", ";
    names += roles.values[i].name;
  }
  Fail(kUsage, "unknown " + std::string(kind) + " role '" + name + "'; valid roles: " + names);
}

std::string RoleName(const RkEnumInfo& roles, std::int64_t value) {
  const char* name = roles.NameOf(value);
  return name ? name : std::to_string(value);
}

}  // namespace cachepath
