// JSON output of the tool, valid UTF-8 whatever bytes the values hold.

#include "JsonOutput.h"

#include <ostream>

namespace cachepath {

void WriteJson(std::ostream& out, const nlohmann::ordered_json& document) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace cachepath
