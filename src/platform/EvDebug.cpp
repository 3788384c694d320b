// The debug log: messages expanded printf-style by level, appended to a log
// file and handed to a sink; and the base library's error reporting.

#include <OxInstallCommonUtils/platform/EvDebug.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// printf-expands a message; the log only formats what it will write.
std::string Expand(const char* format, std::va_list args) {
  if (!format) return std::string();
  char stackBuffer[512];
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  if (static_cast<std::size_t>(length) < sizeof stackBuffer) {
    return std::string(stackBuffer, static_cast<std::size_t>(length));
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}
}  // namespace

namespace {
// Opens `path` for appending, creating it, when it is a regular file; null
// otherwise. The open does not wait (a FIFO without a reader would block it),
// and what it opened is checked before it is used: a FIFO or a device is
// refused with errno EINVAL.
std::FILE* OpenLogFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  int error = 0;
  int flags = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = errno;  // writes would not wait for room, as a plain open's do
  } else if (std::FILE* file = ::fdopen(fd, "a")) {
    return file;
  } else {
    error = errno;
  }
  ::close(fd);
  errno = error;
  return nullptr;
}
}  // namespace

EvDebugFileInstance::EvDebugFileInstance(const std::string& path) : file_(OpenLogFile(path)) {}

EvDebugFileInstance::~EvDebugFileInstance() {
  if (file_) std::fclose(file_);
}

void EvDebugFileInstance::Write(const char* function, const std::string& message) {
  if (!file_) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const long thread = static_cast<long>(syscall(SYS_gettid));
  std::lock_guard<std::mutex> lock(mutex_);
  errno = 0;
  const int written = std::fprintf(file_, "%s.%03d [%ld:%ld] %s: %s\n", stamp, static_cast<int>(millis),
                                   static_cast<long>(getpid()), thread, function ? function : "",
                                   message.c_str());
  if ((std::fflush(file_) != 0 || written < 0) && writeError_.load(std::memory_order_relaxed) == 0) {
    writeError_.store(errno != 0 ? errno : EIO, std::memory_order_relaxed);
  }
}

EvDebug::EvDebug(EvDebugFileInstance* file, int level) : file_(file), level_(level) {}

void EvDebug::Debug(const char* function, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  Write(function, -1, format, args);
  va_end(args);
}

void EvDebug::DebugLvl(const char* function, int level, const char* format, ...) {
  if (level > getDebugLevel()) return;  // below the log's level: no formatting at all
  std::va_list args;
  va_start(args, format);
  Write(function, level, format, args);
  va_end(args);
}

void EvDebug::setSink(Sink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  sink_ = std::move(sink);
  hasSink_.store(static_cast<bool>(sink_), std::memory_order_release);
}

void EvDebug::Write(const char* function, int level, const char* format, std::va_list args) {
  const bool toFile = file_ && file_->IsOpen();
  if (!toFile && !hasSink_.load(std::memory_order_acquire)) return;
  const std::string message = Expand(format, args);
  if (toFile) file_->Write(function, message);
  std::lock_guard<std::mutex> lock(sinkMutex_);
  if (sink_) sink_(function ? function : "", level, message);
}

CLmError FXErrorUtil::ErrorHResult(const FXCodeLocation& location, int code, const char* format,
                                   ...) {
  auto details = std::make_shared<CLmErrorDetails>();
  details->location = location;
  std::va_list args;
  va_start(args, format);
  details->message = Expand(format, args);
  va_end(args);
  return CLmError(code < 0 ? code : -1, std::move(details));
}
