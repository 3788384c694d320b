// JSON output of the tool, valid UTF-8 whatever bytes the values hold.

#include "JsonOutput.h"

#include "Session.h"

#include <ostream>

namespace cachepath {

void WriteJson(std::ostream& out, const nlohmann::ordered_json& document) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

nlohmann::ordered_json QueryJson(const Session& session, const ReaderOptions& options) {
  using Json = nlohmann::ordered_json;
  const bool versioned = options.versioned();
  Json out;
  out["layout"] = session.layout();
  out["os"] = options.os;
  out["version"] = versioned ? Json(session.version().formatted_str(FS_FULL)) : Json();
  out["revision"] = versioned ? Json(session.version().Get(VF_REVISIONID)) : Json();
  out["separator"] = options.separator;
  out["relative"] = options.relative;
  return out;
}

}  // namespace cachepath
