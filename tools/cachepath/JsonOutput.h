#ifndef CACHEPATH_JSONOUTPUT_H
#define CACHEPATH_JSONOUTPUT_H

// Every JSON document the tool writes goes out through here.

#include <nlohmann/json.hpp>

#include <iosfwd>

namespace cachepath {

/// Writes `document` indented by two blanks, and a newline, to `out`. Text that
/// is not valid UTF-8 (an OS name, a path from the layout, a key value: all
/// arbitrary bytes) is written with U+FFFD in place of each invalid sequence,
/// since a JSON document must be UTF-8.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& document);

}  // namespace cachepath

#endif  // CACHEPATH_JSONOUTPUT_H
