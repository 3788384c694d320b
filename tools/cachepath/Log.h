#ifndef CACHEPATH_LOG_H
#define CACHEPATH_LOG_H

// The library's debug log as a command runs it: an optional log file, a level,
// the failures the library wrote (with their reasons), which the tool repeats in
// its own errors, and on request the lines themselves, which --explain reads back.

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cachepath {

/// One message as the library wrote it; level -1 is a failure (EvDebug::Debug).
struct LogLine {
  std::string function;
  int level;
  std::string text;
};

class Log {
 public:
  /// No file: failures are only kept. With a path, messages are appended to that
  /// file (a usage error if it cannot be opened); a negative `level` means 20
  /// with a file, which traces every step, and 0 without.
  explicit Log(const std::string& path = {}, int level = -1);
  /// Notes, for UnwrittenLog, a log file that could not be written in full.
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  EvDebug& get() { return *log_; }
  /// The texts of the messages written without a level (the library's
  /// failures) since the last ForgetFailures, in order.
  const std::vector<std::string>& failures() const { return failures_; }
  void ForgetFailures() { failures_.clear(); }
  /// The last of those failures, or empty.
  std::string lastFailure() const { return failures_.empty() ? std::string() : failures_.back(); }
  /// The reader's refusals of paths beyond its bounds (a path too long to be
  /// opened, the paths of one query too long together), each text once, in order.
  const std::vector<std::string>& refusedPaths() const { return refusedPaths_; }

  /// Keeps every line written from now on (dropping any kept before) until
  /// StopRecording.
  void StartRecording();
  /// Stops keeping lines and hands over those kept.
  std::vector<LogLine> StopRecording();

  /// While it lives, the tool's own calls into the library write nothing: the
  /// level is 0 and even failures go neither to the file nor to the recording.
  class Quiet {
   public:
    explicit Quiet(Log& log);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    Log& log_;
    int level_;
  };

 private:
  std::string path_;
  std::unique_ptr<EvDebugFileInstance> file_;
  std::unique_ptr<EvDebug> log_;
  std::vector<std::string> failures_;
  std::vector<std::string> refusedPaths_;
  bool recording_ = false;
  bool quiet_ = false;
  std::vector<LogLine> recorded_;
};

/// Why a log file of this run could not be written in full ("FILE: cannot
/// write the log: No space left on device"), once its Log is gone; empty when
/// every log was written. A log cut short is a failure, as unwritten output is.
std::string UnwrittenLog();

/// Warns on `err` of each path the reader refused, so that a role shown
/// without a path says why.
void WarnRefusedPaths(std::ostream& err, const Log& log);

}  // namespace cachepath

#endif  // CACHEPATH_LOG_H
