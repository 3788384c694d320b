// Fuzz target: an arbitrary layout and path through the path matcher. The first
// byte chooses the separator, the OS name and the version of the reader's
// queries; the rest is the path, a zero byte, and the document. For any input:
// no crash; Match gives what a walk with Start and Step gives, component by
// component, and a last step to files and one to directories give its file
// and directory matches; the work stays within its bound, O(path length times
// layout size); a match that gives a service pack lies in the FolderStruct a
// reader chooses for it. And every path the reader forms for a role maps back to an
// element of that role with the key values the reader formed it from, unless
// the layout has a name the matcher says it cannot read back, or a separator
// of two characters could be cut more than one way.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "FuzzInput.h"
#include "QueryVersions.h"
#include "support/Layouts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::LayoutElement;
using OxInstallCommonUtils::PathMatch;
using OxInstallCommonUtils::PathMatcher;
using Kind = PathMatcher::Kind;

// Steps per path byte and layout byte that a match may take: the matcher's
// cost is O(path length * layout size), and this is its constant with room.
constexpr std::uint64_t kStepsPerByteSquared = 64;

std::string Describe(const std::vector<PathMatch>& matches) {
  std::string text;
  for (const PathMatch& match : matches) {
    text += " [" + match.element->position;
    for (const auto& [key, value] : match.keys) text += " " + key + "=" + value;
    text += "]";
  }
  return text.empty() ? " nothing" : text;
}

bool Same(const std::vector<PathMatch>& a, const std::vector<PathMatch>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PathMatch& x, const PathMatch& y) {
    return x.element == y.element && x.keys == y.keys;
  });
}

std::vector<PathMatch> OfKind(const std::vector<PathMatch>& matches, bool files) {
  std::vector<PathMatch> kept;
  for (const PathMatch& match : matches) {
    if (match.element->isFile() == files) kept.push_back(match);
  }
  return kept;
}

// A match that gives the service pack lies in the FolderStruct a reader
// chooses for it, where the layout has ranges to choose by.
void CheckFolderStructs(const UpdatePatches::CacheHierarchy& hierarchy, const std::vector<PathMatch>& matches) {
  bool ranged = false;
  for (const UpdatePatches::FolderStruct& structure :
       hierarchy.getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)) {
    ranged = ranged || structure.isSet(UpdatePatches::FolderStruct::kValidFrom) ||
             structure.isSet(UpdatePatches::FolderStruct::kValidTo);
  }
  if (!ranged) return;
  for (const PathMatch& match : matches) {
    const auto major = match.keys.find("SPMAJOR");
    const auto minor = match.keys.find("SPMINOR");
    if (major == match.keys.end() || minor == match.keys.end()) continue;
    FullVersion parsed;
    parsed.SetStr(VF_SPMAJOR, major->second);
    const char letter = minor->second.empty() ? '\0' : minor->second[0];
    const int minorNumber = letter >= 'a' && letter <= 'z'   ? letter - 'a' + 1
                            : letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1
                                                             : 0;
    const int chosen = OxInstallCommonUtils::FindFolderStruct(hierarchy, _SPVersion(parsed.Get(VF_SPMAJOR), minorNumber, 0, 0));
    if (chosen != match.element->folderStruct) {
      fuzz::Finding(match.element->position + " with SPMAJOR=" + major->second + " SPMINOR=" + minor->second +
                    ", where a reader chooses FolderStruct " + std::to_string(chosen));
    }
  }
}

// Match against the walk, and the work against its bound.
void CheckWalk(const PathMatcher& matcher, const std::string& path, std::size_t layoutSize) {
  const std::string& separator = matcher.Separator();
  PathMatcher::Cost cost;
  const std::vector<PathMatch> matches = matcher.Match(path, &cost);
  const std::uint64_t bound = kStepsPerByteSquared * (path.size() + 1) * (layoutSize + 1);
  if (cost.steps > bound) {
    fuzz::Finding("matching [" + path + "] took " + std::to_string(cost.steps) + " steps, more than " +
                  std::to_string(bound));
  }
  std::vector<std::string> components;
  for (std::size_t at = 0;;) {
    const std::size_t cut = path.find(separator, at);
    components.push_back(path.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos) break;
    at = cut + separator.size();
  }
  // The directory the path lies in: Start on its whole text, and Start on its
  // first component followed by a step per component, agree.
  const std::string last = components.back();
  if (components.size() == 1) {
    // Nothing to step from: Start reads its one component as a directory.
    const std::vector<PathMatch> started = matcher.Matches(matcher.Start(path));
    if (!Same(started, OfKind(matches, false))) {
      fuzz::Finding("[" + path + "]: Match gives" + Describe(matches) + ", Start" + Describe(started));
    }
    return;
  }
  std::vector<PathMatch> walked;
  std::vector<PathMatch> files;
  std::vector<PathMatch> directories;
  {
    const std::string parent = path.substr(0, path.size() - last.size() - separator.size());
    const PathMatcher::Cursor started = matcher.Start(parent);
    PathMatcher::Cursor cursor = matcher.Start(components.front());
    PathMatcher::Cursor next;  // reused, as a walk of a directory reuses it
    for (std::size_t i = 1; i + 1 < components.size(); ++i) {
      matcher.Step(cursor, components[i], Kind::kDirectory, next);
      std::swap(cursor, next);
    }
    if (!Same(matcher.Matches(cursor), matcher.Matches(started))) {
      fuzz::Finding("[" + parent + "]: Start gives" + Describe(matcher.Matches(started)) +
                    ", the steps" + Describe(matcher.Matches(cursor)));
    }
    walked = matcher.Matches(matcher.Step(cursor, last, Kind::kAny));
    files = matcher.Matches(matcher.Step(cursor, last, Kind::kFile));
    directories = matcher.Matches(matcher.Step(cursor, last, Kind::kDirectory));
  }
  if (!Same(walked, matches)) {
    fuzz::Finding("[" + path + "]: Match gives" + Describe(matches) + ", the walk" + Describe(walked));
  }
  if (!Same(files, OfKind(matches, true)) || !Same(directories, OfKind(matches, false))) {
    fuzz::Finding("[" + path + "]: Match gives" + Describe(matches) + ", the walk to files" +
                  Describe(files) + " and to directories" + Describe(directories));
  }
}

// The value the reader filled in for `key`: the query's, else its key map's.
const std::string* Formed(const OxInstallCommonUtils::sPathCalculation& context, const KeyMap& keys,
                          const std::string& key) {
  auto own = context.keys.find(key);
  if (own != context.keys.end()) return &own->second;
  auto shared = keys.find(key);
  return shared == keys.end() ? nullptr : &shared->second;
}

// A path the reader formed for a role maps back to an element of that role
// whose key values are the ones it was formed from.
template <class Role>
void CheckFormed(const PathMatcher& matcher, const std::string& path, bool file, Role role,
                 const OxInstallCommonUtils::sPathCalculation& context, const KeyMap& readerKeys) {
  const std::vector<PathMatch> matches = matcher.Match(path);
  for (const PathMatch& match : matches) {
    const LayoutElement& element = *match.element;
    if (element.isFile() != file) continue;
    const bool hasRole = file ? std::count(element.fileRoles.begin(), element.fileRoles.end(), role) != 0
                              : std::count(element.directoryRoles.begin(), element.directoryRoles.end(), role) != 0;
    if (!hasRole) continue;
    const bool formed = std::all_of(match.keys.begin(), match.keys.end(), [&](const auto& entry) {
      const std::string* value = Formed(context, readerKeys, entry.first);
      return value != nullptr && *value == entry.second;
    });
    if (formed) return;
  }
  fuzz::Finding(std::string("the reader's path [") + path + "] for a " + (file ? "file" : "directory") +
                " role maps back to" + Describe(matches));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  // Separators no query value holds; OS names that are not empty (an empty one
  // names no value to read back).
  static const char* const kSeparators[] = {"/", "\\", "::", "/"};
  static const char* const kOsNames[] = {"linux-x8664", "WinX64", "SOL-SPARC", "x"};
  const std::string separator = kSeparators[choice & 3];
  const std::string os = kOsNames[(choice >> 2) & 3];
  const FullVersion version = fuzz::QueryVersion(static_cast<int>((choice >> 4) & 3));

  const std::vector<std::string> parts = fuzz::Parts(data + 1, size - 1, 2);
  const std::string& path = parts.front();
  const std::string document = parts.size() > 1 ? parts[1] : std::string();
  auto hierarchy = test_support::DecodeHierarchy(document);
  if (!hierarchy) return 0;
  const KeyMap keys = {{"MEDIAROOT", separator + "r"}, {"K", "k|%s"}};
  const PathMatcher matcher(*hierarchy, keys, separator);
  CheckWalk(matcher, path, document.size());
  CheckFolderStructs(*hierarchy, matcher.Match(path));

  // The reader's own paths, for its query; where the matcher reads every name.
  if (!matcher.UnreadableNames().empty()) return 0;
  if (separator.size() > 1 && document.find(separator[0]) != std::string::npos) return 0;
  EvDebug log;
  IFolderStruct* reader = nullptr;
  if (CreateFolderStructReader(reader, &log, hierarchy.get(), keys, version, separator) != 0) return 0;
  const std::unique_ptr<IFolderStruct, void (*)(IFolderStruct*)> owned(reader, DestroyFolderStructReader);
  const OxInstallCommonUtils::sPathCalculation context(os, version);
  const KeyMap readerKeys = reader->GetKeys();
  const RkEnumInfo& folders = UpdatePatches::DirectoryTypeInfo();
  for (std::size_t i = 0; i < folders.count; ++i) {
    const auto role = static_cast<UpdatePatches::DirectoryType>(folders.values[i].value);
    const std::string formed = reader->GetFolderLocation(role, os, version, false);
    if (formed.empty()) continue;
    CheckFormed(matcher, formed, false, role, context, readerKeys);
    CheckWalk(matcher, formed, document.size());
  }
  const RkEnumInfo& files = UpdatePatches::FileTypeInfo();
  for (std::size_t i = 0; i < files.count; ++i) {
    const auto role = static_cast<UpdatePatches::FileType>(files.values[i].value);
    for (const std::string& formed : reader->GetFileLocations(role, os, version, false)) {
      CheckFormed(matcher, formed, true, role, context, readerKeys);
      CheckWalk(matcher, formed, document.size());
    }
  }
  return 0;
}
