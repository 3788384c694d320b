#ifndef OXICU_TESTS_SUPPORT_RECORDINGLOG_H
#define OXICU_TESTS_SUPPORT_RECORDINGLOG_H

// A debug log that keeps every line it writes, for tests that compare log lines
// letter for letter.

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace test_support {

/// One line as the log's sink saw it; level -1 is EvDebug::Debug.
struct LogLine {
  std::string function;
  int level;
  std::string text;
  bool operator==(const LogLine& o) const {
    return std::tie(function, level, text) == std::tie(o.function, o.level, o.text);
  }
};
inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
  return out << "{" << line.function << ", " << line.level << ", \"" << line.text << "\"}";
}

/// An EvDebug whose every written line is kept; safe to share between threads.
class RecordingLog {
 public:
  explicit RecordingLog(int level = 0) : log_(nullptr, level) {
    log_.setSink([this](const char* function, int lvl, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({function, lvl, text});
    });
  }
  RecordingLog(const RecordingLog&) = delete;
  RecordingLog& operator=(const RecordingLog&) = delete;

  EvDebug* get() { return &log_; }
  EvDebug& operator*() { return log_; }
  std::vector<LogLine> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  void setLevel(int level) { log_.setDebugLevel(level); }

 private:
  EvDebug log_;
  std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_RECORDINGLOG_H
