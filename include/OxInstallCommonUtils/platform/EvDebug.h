#ifndef OXINSTALLCOMMONUTILS_PLATFORM_EVDEBUG_H
#define OXINSTALLCOMMONUTILS_PLATFORM_EVDEBUG_H

// Stand-in for the platform's debug log: a log file, the caller's log with its
// level and capture hook, and the base library's error reporting.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/LmUtils.h>

#include <atomic>
#include <cstdarg>     // va_list
#include <cstdio>      // FILE
#include <functional>  // the capture hook
#include <memory>
#include <mutex>
#include <string>

// Lets the compiler check format strings against their arguments; removed at
// the end of this header.
#define OXICU_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

/// A log file that messages are appended to, one line per message:
/// time, process and thread id, function name, text.
class OXICU_API EvDebugFileInstance {
 public:
  /// Opens `path` for appending, creating it. Check IsOpen(); a file that cannot
  /// be opened takes no messages. Only a regular file is opened, and the open
  /// never waits: a FIFO, a device or a socket is refused (errno EINVAL).
  explicit EvDebugFileInstance(const std::string& path);
  ~EvDebugFileInstance();
  EvDebugFileInstance(const EvDebugFileInstance&) = delete;
  EvDebugFileInstance& operator=(const EvDebugFileInstance&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  /// Appends one message; safe to call from several threads.
  void Write(const char* function, const std::string& message);
  /// The system's reason (errno) why a message could not be written in full,
  /// the first time that happened (a full disk: ENOSPC); 0 while every one was.
  int WriteError() const { return writeError_.load(std::memory_order_relaxed); }

 private:
  std::FILE* file_;
  std::mutex mutex_;
  std::atomic<int> writeError_{0};
};

/// The caller's debug log. `Debug` always writes; `DebugLvl` writes when the
/// log's level is at least the message's level, and formats nothing otherwise.
/// One log may be shared by several threads.
class OXICU_API EvDebug {
 public:
  using Sink = std::function<void(const char* function, int level, const std::string& message)>;

  /// A log tied to `file` (not owned; may be null) at `level`.
  explicit EvDebug(EvDebugFileInstance* file = nullptr, int level = 0);
  EvDebug(const EvDebug&) = delete;
  EvDebug& operator=(const EvDebug&) = delete;

  /// Writes a message whatever the level (the sink sees level -1).
  void Debug(const char* function, const char* format, ...) OXICU_PRINTF(3, 4);
  /// Writes a message when the log's level is at least `level`.
  void DebugLvl(const char* function, int level, const char* format, ...) OXICU_PRINTF(4, 5);

  int getDebugLevel() const { return level_.load(std::memory_order_relaxed); }
  int GetDebugLevel() const { return getDebugLevel(); }
  void setDebugLevel(int level) { level_.store(level, std::memory_order_relaxed); }

  /// Receives every written message with its expanded text; an empty function
  /// removes the hook.
  void setSink(Sink sink);

 private:
  void Write(const char* function, int level, const char* format, std::va_list args);

  EvDebugFileInstance* file_;
  std::atomic<int> level_;
  std::atomic<bool> hasSink_{false};
  std::mutex sinkMutex_;  // serialises sink calls and sink replacement
  Sink sink_;
};

/// Error reporting of the base library.
class OXICU_API FXErrorUtil {
 public:
  /// Describes a failure at `location` with `code` and a printf-style message.
  static CLmError ErrorHResult(const FXCodeLocation& location, int code, const char* format, ...)
      OXICU_PRINTF(3, 4);
};

#undef OXICU_PRINTF

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_EVDEBUG_H
