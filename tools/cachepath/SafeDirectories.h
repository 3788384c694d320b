#ifndef CACHEPATH_SAFEDIRECTORIES_H
#define CACHEPATH_SAFEDIRECTORIES_H

// Creating a directory path below a root without ever leaving the root. Paths
// come from a layout filled with key values and OS names taken verbatim from
// the command line, so a component may be "..", empty, or lead through a
// symbolic link that points elsewhere; none of these is followed or created.

#include <string>
#include <vector>

namespace cachepath {

struct CreateResult {
  std::vector<std::string> created;  ///< directories made, outermost first
  std::string refusal;               ///< why the path was not (wholly) made; empty on success
};

/// Makes every missing directory of `path` below `root` ("/" separates names).
/// `path` must be `root` itself or begin with `root` and "/". Every component
/// after the root is checked before anything is made: an empty one, ".", "..",
/// "*" or "*.*" refuses the whole path. Components are then opened one by one
/// relative to the one before, without following symbolic links, and made when
/// missing; a symbolic link or a non-directory on the way stops the walk. The
/// root itself is opened as named (links in it are the caller's choice).
CreateResult CreateBelow(const std::string& root, const std::string& path);

}  // namespace cachepath

#endif  // CACHEPATH_SAFEDIRECTORIES_H
