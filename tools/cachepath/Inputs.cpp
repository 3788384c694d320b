// Checking and reading the paths and documents the command line names.

#include "Inputs.h"

#include "Exit.h"
#include "Log.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cachepath {
namespace {

// Every path problem is a usage failure in the form "PATH: REASON", with the reason taken from
// strerror. For example, ENOENT on "cfg" gives "cfg: " followed by the system's text for that
// error.
[[noreturn]] void FailWithReason(const std::string& path, int error) {
  Fail(kUsage, path + ": " + std::strerror(error));
}

}  // namespace

// Opening the directory and closing it at once is enough to surface ENOENT or EACCES now; nothing
// stays open.
void RequireReadableDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) FailWithReason(path, errno);
  closedir(dir);
}

void RefuseSpecialFile(const std::string& path) {
  struct stat info;
  // A path that stat cannot reach passes silently, because only things that exist are refused
  // here. RequireReadableFile reports missing paths itself before calling this.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    Fail(kUsage, path + " is not a regular file");
  }
}

void RequireReadableFile(const std::string& path) {
  // stat and access never wait, whatever the path names; opening a FIFO
  // without a writer would.
  struct stat info;
  // The checks run in order: existence, directory, special file, then read permission. The first
  // failure ends the run with that reason.
  if (stat(path.c_str(), &info) != 0) FailWithReason(path, errno);
  // A directory would pass RefuseSpecialFile, so it is rejected here with the EISDIR text.
  if (S_ISDIR(info.st_mode)) FailWithReason(path, EISDIR);
  RefuseSpecialFile(path);
  if (access(path.c_str(), R_OK) != 0) FailWithReason(path, errno);
}

std::string EncodingProblem(const std::string& path) {
  // O_NONBLOCK keeps open from waiting when a FIFO without a writer is passed directly. An open
  // failure returns empty and leaves the reason to the later read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  unsigned char head[4];
  ssize_t got = 0;
  // Reads interrupted by a signal are retried, and end of file stops the loop, so got stays below
  // 4 for short files.
  while (got < 4) {
    const ssize_t n = read(fd, head + got, static_cast<std::size_t>(4 - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
    return "a UTF-16BE file (byte-order mark FE FF), which is not read; save it as UTF-8 or UTF-16LE";
  }
  // Example: a three-byte file FF FE 41 gives "too short to hold a document (3 bytes, ...)". Four
  // or more bytes starting FF FE are left to the library.
  if (got >= 2 && got < 4 && head[0] == 0xFF && head[1] == 0xFE) {
    return "too short to hold a document (" + std::to_string(got) +
           " bytes, the first two a UTF-16LE byte-order mark)";
  }
  return {};
}

std::unique_ptr<RkMessageBase> ReadMessageFile(const std::string& path, Log& log) {
  RequireReadableFile(path);
  if (const std::string problem = EncodingProblem(path); !problem.empty()) {
    Fail(kFailure, path + ": " + problem);
  }
  RkMessageBase* decoded = nullptr;
  // Earlier failures are cleared so that only those written by this one decode are reported.
  log.ForgetFailures();
  const bool ok = OxInstallCommonUtils::XmlFileTool::GetXMLFromFile(log.get(), path.c_str(), &decoded);
  // Ownership is taken before the check, so a partly decoded message is freed on the failure path
  // as well.
  std::unique_ptr<RkMessageBase> message(decoded);
  if (!ok || !message) {
    // The library writes its failure, then any reason in the compilers' form
    // ("FILE:LINE:COL: error: ..."); the reason goes first, where editors look.
    const auto& failures = log.failures();
    // Every failure after the first goes to stderr first, and the first becomes the failure
    // message. When there are none, the message is "cannot be decoded".
    for (std::size_t i = 1; i < failures.size(); ++i) std::cerr << Printable(failures[i]) << '\n';
    Fail(kFailure, path + ": " + (failures.empty() ? "cannot be decoded" : failures.front()));
  }
  return message;
}

std::unique_ptr<UpdatePatches::CacheHierarchy> AsHierarchy(std::unique_ptr<RkMessageBase> message,
                                                           const std::string& origin) {
  auto* hierarchy = dynamic_cast<UpdatePatches::CacheHierarchy*>(message.get());
  if (!hierarchy) {
    Fail(kFailure, origin + " holds a " + message->className() + ", not an UpdatePatches_CacheHierarchy");
  }
  // Released only after the cast succeeded: the same object is re-owned under its derived type, so
  // exactly one owner deletes it.
  message.release();
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(hierarchy);
}

std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text,
                                                              const std::string& origin) {
  XMLDecoder decoder;
  // A nonzero result from initialize stops the run before any decoding is tried.
  if (decoder.initialize() != 0) Fail(kFailure, "the XML decoder is not ready");
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  if (!message) {
    const RkDecodeError& reason = decoder.lastError();
    // The message reads "ORIGIN is not a valid XML message document: LINE:COLUMN: MESSAGE", with
    // the position taken from the decoder's last error.
    Fail(kFailure, origin + " is not a valid XML message document: " + std::to_string(reason.line) +
                       ":" + std::to_string(reason.column) + ": " + reason.message);
  }
  return AsHierarchy(std::move(message), origin);
}

}  // namespace cachepath
