#ifndef CACHEPATH_LAYOUTS_H
#define CACHEPATH_LAYOUTS_H

// The library's built-in cache layouts under the short names the command line uses.

#include <string>
#include <string_view>
#include <vector>

namespace cachepath {

/// A built-in layout with its short name.
struct Layout {
  const char* name;
  const char* description;
  const char* text;
};

/// local, local-sbs, dc, dc-sbs, dc-new, in that order.
const std::vector<Layout>& Layouts();
/// "local, local-sbs, dc, dc-sbs, dc-new", for messages.
std::string LayoutNames();
/// The layout named `name` (letter case ignored); fails with kUsage and the list
/// of valid names otherwise.
const Layout& FindLayout(std::string_view name);

}  // namespace cachepath

#endif  // CACHEPATH_LAYOUTS_H
