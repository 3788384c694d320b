// The library's debug log as a command runs it.

#include "Log.h"

#include "Exit.h"
#include "Inputs.h"

#include <cerrno>
#include <cstring>

namespace cachepath {

Log::Log(const std::string& path, int level) {
  if (!path.empty()) {
    RefuseSpecialFile(path);
    file_ = std::make_unique<EvDebugFileInstance>(path);
    if (!file_->IsOpen()) Fail(kUsage, path + ": cannot open the log file: " + std::strerror(errno));
  }
  log_ = std::make_unique<EvDebug>(file_.get(), level >= 0 ? level : (file_ ? 20 : 0));
  log_->setSink([this](const char*, int messageLevel, const std::string& text) {
    if (messageLevel < 0) lastFailure_ = text;
  });
}

}  // namespace cachepath
