#ifndef CACHEPATH_JSONOUTPUT_H
#define CACHEPATH_JSONOUTPUT_H

// Every JSON document the tool writes goes out through here, and the documents
// of the commands that query a layout start with the same fields.

#include <nlohmann/json.hpp>

#include <iosfwd>

namespace cachepath {

class Session;
struct ReaderOptions;

/// Writes `document` indented by two blanks, and a newline, to `out`. Text that
/// is not valid UTF-8 (an OS name, a path from the layout, a key value: all
/// arbitrary bytes) is written with U+FFFD in place of each invalid sequence,
/// since a JSON document must be UTF-8.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& document);

/// The query a layout command answered: "layout" (the bare layout name or the
/// layout file's path), "os", "version" (the full form, or null without
/// --version and --revision), "revision" (number or null), "separator",
/// "relative".
nlohmann::ordered_json QueryJson(const Session& session, const ReaderOptions& options);

}  // namespace cachepath

#endif  // CACHEPATH_JSONOUTPUT_H
