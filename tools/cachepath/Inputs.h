#ifndef CACHEPATH_INPUTS_H
#define CACHEPATH_INPUTS_H

// What the command line names, checked and read: directories, message files and
// layout documents. A path that cannot be used is a usage error naming the path
// and the system's reason; a document that does not decode is a failure.

#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <memory>
#include <string>

class EvDebug;

namespace cachepath {

class Log;

/// The library treats an unreadable directory as an empty one; the tool says why.
void RequireReadableDirectory(const std::string& path);
/// Fails when `path` names something that exists and is neither a regular file
/// nor a directory (a FIFO, a device, a socket): "<path> is not a regular file".
/// Reading from it or appending to it could wait forever.
void RefuseSpecialFile(const std::string& path);
/// Fails unless `path` is a regular file that may be read; never waits.
void RequireReadableFile(const std::string& path);

/// Why the file at `path` holds no document the library can read, when its
/// first bytes say so where the library's own failure would not: a file of
/// fewer than four bytes that begins FF FE (the library takes it for a UTF-32
/// mark) is too short to hold a document; one that begins FE FF is UTF-16BE,
/// which is not read. Empty otherwise, or when the file cannot be opened.
std::string EncodingProblem(const std::string& path);

/// The message decoded from the file at `path` (any byte-order mark), read
/// through `log`. When it does not decode, the decoder's reason goes to stderr
/// as PATH:LINE:COLUMN: error: MESSAGE, and the failure repeats the library's
/// log line.
std::unique_ptr<RkMessageBase> ReadMessageFile(const std::string& path, Log& log);

/// `message` as a cache hierarchy; fails naming `origin` and the class it holds
/// when it is another message.
std::unique_ptr<UpdatePatches::CacheHierarchy> AsHierarchy(std::unique_ptr<RkMessageBase> message,
                                                           const std::string& origin);
/// Decodes a layout text into a cache hierarchy, naming `origin` and the
/// decoder's reason when it fails.
std::unique_ptr<UpdatePatches::CacheHierarchy> DecodeHierarchy(const std::string& text,
                                                              const std::string& origin);

}  // namespace cachepath

#endif  // CACHEPATH_INPUTS_H
