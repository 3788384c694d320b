// The library's debug log as a command runs it.

#include "Log.h"

#include "Exit.h"

#include <OxInstallCommonUtils/XmlFileTool.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cachepath {

Log::Log(const std::string& path, int level) {
  if (!path.empty()) {
    file_ = std::make_unique<EvDebugFileInstance>(path);
    if (!file_->IsOpen()) Fail(kUsage, path + ": cannot open the log file: " + std::strerror(errno));
  }
  using OxInstallCommonUtils::kDecodeReasonLevel;
  const int chosen = level >= 0 ? level : (file_ ? 20 : 0);
  log_ = std::make_unique<EvDebug>(file_.get(), std::max(chosen, kDecodeReasonLevel));
  log_->setSink([this](const char*, int messageLevel, const std::string& text) {
    if (messageLevel < 0) {
      lastFailure_ = text;
      lastReason_.clear();
    } else if (messageLevel == kDecodeReasonLevel) {
      lastReason_ = text;
    }
  });
}

}  // namespace cachepath
