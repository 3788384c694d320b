#ifndef OXINSTALLCOMMONUTILS_PLATFORM_LMUTILS_H
#define OXINSTALLCOMMONUTILS_PLATFORM_LMUTILS_H

// Stand-in for the platform's base utilities: error results, positional text
// formatting and one-level directory walking.

#include <OxInstallCommonUtils/Export.h>

#include <memory>       // std::shared_ptr for error details
#include <string>
#include <string_view>
#include <type_traits>  // argument conversion in CLmString::Format

/// Where an error arose: source file, function signature and line.
struct FXCodeLocation {
  std::string file;
  std::string function;
  int line = 0;
};

/// What an error report carries besides its code.
struct CLmErrorDetails {
  FXCodeLocation location;
  std::string message;
  int systemError = 0;  ///< the system's errno behind the failure; 0 when none
};

/// Result of a file-system step: code 0 is success, a negative code an error.
class OXICU_API CLmError {
 public:
  CLmError() = default;
  CLmError(int code, std::shared_ptr<const CLmErrorDetails> details)
      : code_(code), details_(std::move(details)) {}

  /// The success value: code 0, no details.
  static CLmError Success() { return CLmError(); }

  bool IsError() const { return code_ < 0; }
  int Code() const { return code_; }
  /// Details of a failure; null for success.
  const std::shared_ptr<const CLmErrorDetails>& Details() const { return details_; }
  /// The failure's message, or the empty string.
  std::string Message() const { return details_ ? details_->message : std::string(); }

 private:
  int code_ = 0;
  std::shared_ptr<const CLmErrorDetails> details_;
};

/// Positional text formatting.
class OXICU_API CLmString {
 public:
  /// Replaces "{1}", "{2}", ... in `pattern` by the text of the matching
  /// argument; every other character is copied. Integers are written in plain
  /// decimal, a char as that one character, strings as they are.
  template <class... Args>
  static std::string Format(std::string_view pattern, const Args&... args) {
    const std::string texts[] = {ToText(args)..., std::string()};
    return Substitute(pattern, texts, sizeof...(Args));
  }

 private:
  static std::string Substitute(std::string_view pattern, const std::string* args, std::size_t count);

  static std::string ToText(char c) { return std::string(1, c); }
  static std::string ToText(std::string_view s) { return std::string(s); }
  static std::string ToText(const std::string& s) { return s; }
  static std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  static std::string ToText(T value) { return std::to_string(value); }
};

/// Callback of CLmDirectory::Walk: once per entry of the walked directory.
using CLmWalkCallback = CLmError (*)(const char* directory, const char* name, bool isDirectory,
                                     void* context);

/// Directory walking.
class OXICU_API CLmDirectory {
 public:
  /// Calls `callback` once for each entry directly inside `directory` ("." and
  /// ".." excluded), in the order the system lists them. `depth` must be 0 and
  /// `flat` true: only one level is walked. A symbolic link is reported as what
  /// it is, not as its target. Stops at the first error the callback returns
  /// and returns it; an unreadable directory is an error with the system's text.
  static CLmError Walk(const std::string& directory, void* context, int depth, bool flat,
                       CLmWalkCallback callback);
};

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_LMUTILS_H
