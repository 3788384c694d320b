// The library's debug log as a command runs it.

#include "Log.h"

#include "Exit.h"
#include "Inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace cachepath {
namespace {
// The failures path assembly writes are its refusals of paths beyond its bounds.
bool IsPathRefusal(const char* function) {
  for (const char* assembly : {"ConcatenateDirs", "CalculatePathToItemFromDirs<UpdatePatches::File>",
                               "SearchChildItemsAndSetPaths"}) {
    if (std::strcmp(function, assembly) == 0) return true;
  }
  return false;
}

// The first log file of the run that could not be written, and why.
int unwrittenError = 0;
std::string unwrittenPath;

}  // namespace

std::string UnwrittenLog() {
  if (unwrittenError == 0) return std::string();
  return (unwrittenPath.empty() ? std::string("the log file") : unwrittenPath) +
         ": cannot write the log: " + std::strerror(unwrittenError);
}

Log::Log(const std::string& path, int level) : path_(path) {
  if (!path.empty()) {
    RefuseSpecialFile(path);
    file_ = std::make_unique<EvDebugFileInstance>(path);
    if (!file_->IsOpen()) Fail(kUsage, path + ": cannot open the log file: " + std::strerror(errno));
  }
  // The file is written from the sink, which sees exactly the messages the log
  // would write to it, so that a quiet stretch can leave it out.
  log_ = std::make_unique<EvDebug>(nullptr, level >= 0 ? level : (file_ ? 20 : 0));
  // The tool runs its queries on one thread, so the sink needs no lock of its own.
  log_->setSink([this](const char* function, int messageLevel, const std::string& text) {
    if (quiet_) return;
    if (file_) file_->Write(function, text);
    if (messageLevel < 0) {
      failures_.push_back(text);
      if (function && IsPathRefusal(function) &&
          std::find(refusedPaths_.begin(), refusedPaths_.end(), text) == refusedPaths_.end()) {
        refusedPaths_.push_back(text);
      }
    }
    if (recording_) recorded_.push_back({function ? function : "", messageLevel, text});
  });
}

Log::~Log() {
  if (!file_ || file_->WriteError() == 0 || unwrittenError != 0) return;
  unwrittenError = file_->WriteError();
  try {
    unwrittenPath = path_;
  } catch (const std::bad_alloc&) {
    // The reason alone still tells the run that it failed.
  }
}

Log::Quiet::Quiet(Log& log) : log_(log), level_(log.log_->getDebugLevel()) {
  log_.log_->setDebugLevel(0);
  log_.quiet_ = true;
}

Log::Quiet::~Quiet() {
  log_.quiet_ = false;
  log_.log_->setDebugLevel(level_);
}

void Log::StartRecording() {
  recorded_.clear();
  recording_ = true;
}

std::vector<LogLine> Log::StopRecording() {
  recording_ = false;
  return std::move(recorded_);
}

void WarnRefusedPaths(std::ostream& err, const Log& log) {
  for (const std::string& text : log.refusedPaths()) {
    err << "cachepath: warning: the reader refused a path: " << text << '\n';
  }
}

}  // namespace cachepath
