#ifndef CACHEPATH_LOG_H
#define CACHEPATH_LOG_H

// The library's debug log as a command runs it: an optional log file, a level,
// and the last failure the library wrote with its reason, which the tool
// repeats in its own error.

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <memory>
#include <string>

namespace cachepath {

class Log {
 public:
  /// No file: failures are only kept. With a path, messages are appended to that
  /// file (a usage error if it cannot be opened); a negative `level` means 20
  /// with a file, which traces every step, and 0 without. The level is at least
  /// that of the library's reason lines, which the tool repeats.
  explicit Log(const std::string& path = {}, int level = -1);
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  EvDebug& get() { return *log_; }
  /// The text of the last message written without a level (the library's
  /// failures), or empty.
  const std::string& lastFailure() const { return lastFailure_; }
  /// The reason the library gave for that failure
  /// (OxInstallCommonUtils::kDecodeReasonLevel), or empty.
  const std::string& lastReason() const { return lastReason_; }

 private:
  std::unique_ptr<EvDebugFileInstance> file_;
  std::unique_ptr<EvDebug> log_;
  std::string lastFailure_;
  std::string lastReason_;
};

}  // namespace cachepath

#endif  // CACHEPATH_LOG_H
