// Checking and reading the paths and documents the command line names.

#include "Inputs.h"

#include "Exit.h"
#include "Log.h"

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <dirent.h>
#include <sys/stat.h>

namespace cachepath {
namespace {

[[noreturn]] void FailWithReason(const std::string& path, int error) {
  Fail(kUsage, path + ": " + std::strerror(error));
}

}  // namespace

void RequireReadableDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) FailWithReason(path, errno);
  closedir(dir);
}

void RequireReadableFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) FailWithReason(path, errno);
  struct stat info;
  const bool isDirectory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
  std::fclose(file);
  if (isDirectory) FailWithReason(path, EISDIR);
}

std::unique_ptr<RkMessageBase> ReadMessageFile(const std::string& path, Log& log) {
  RequireReadableFile(path);
  RkMessageBase* decoded = nullptr;
  log.ForgetFailures();
  const bool ok = OxInstallCommonUtils::XmlFileTool::GetXMLFromFile(log.get(), path.c_str(), &decoded);
  std::unique_ptr<RkMessageBase> message(decoded);
  if (!ok || !message) {
    // The library writes its failure, then any reason in the compilers' form
    // ("FILE:LINE:COL: error: ..."); the reason goes first, where editors look.
    const auto& failures = log.failures();
    for (std::size_t i = 1; i < failures.size(); ++i) std::cerr << failures[i] << '\n';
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
  message.release();
  return std::unique_ptr<UpdatePatches::CacheHierarchy>(hierarchy);
}

std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text,
                                                              const std::string& origin) {
  XMLDecoder decoder;
  if (decoder.initialize() != 0) Fail(kFailure, "the XML decoder is not ready");
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  if (!message) {
    const RkDecodeError& reason = decoder.lastError();
    Fail(kFailure, origin + " is not a valid XML message document: " + std::to_string(reason.line) +
                       ":" + std::to_string(reason.column) + ": " + reason.message);
  }
  return AsHierarchy(std::move(message), origin);
}

}  // namespace cachepath
