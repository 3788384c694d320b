// Lint rules on what the searches can reach: the roles of each element (each
// with a Type, none twice), directory roles that an enclosing or earlier
// directory always answers first, FolderStructs that no service pack chooses,
// and roles that no element carries.

#include "LintRules.h"

#include <OxInstallCommonUtils/SPVersion.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

namespace cachepath::lint {

using UpdatePatches::CacheDirectoryType;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;

namespace {

// Beyond this many FolderStructs their reachability is not worked out: the
// check asks the reader's choice once per range bound for every structure.
constexpr std::size_t kMostFolderStructsChecked = 500;

// A service pack of the given major whose minor number is `minor`.
_SPVersion ServicePack(int major, char minor) {
  _SPVersion servicePack(major);
  servicePack.minor = minor;
  return servicePack;
}

void AddRoles(const Folder& folder, std::vector<std::int64_t>& roles) {
  for (const CacheDirectoryType& role : folder.getlistobject(Folder::kCacheDirectoryType)) {
    if (role.isSet(CacheDirectoryType::kType)) roles.push_back(role.getint64(CacheDirectoryType::kType));
  }
}

// Service packs that between them meet every choice the reader can make:
// the choice changes only at a range bound, so each bound and its two
// neighbours (by major, then minor number) stand for all service packs.
std::vector<_SPVersion> Candidates(const CacheHierarchy& hierarchy) {
  // Minor numbers that a service pack can carry, each with a character
  // that gives it.
  std::map<int, char> minors;
  for (int c = CHAR_MIN; c <= CHAR_MAX; ++c) {
    minors.emplace(_SPVersion::getMinorVersionNumber(static_cast<char>(c)), static_cast<char>(c));
  }
  std::vector<_SPVersion> candidates{_SPVersion(0)};
  const auto add = [&](int major, std::map<int, char>::const_iterator minor) {
    candidates.push_back(ServicePack(major, minor->second));
  };
  for (const FolderStruct& structure : hierarchy.getlistobject(CacheHierarchy::kFolderStruct)) {
    for (const UpdatePatches::SPVersion* bound :
         {structure.getObjectAccessor(FolderStruct::kValidFrom),
          structure.getObjectAccessor(FolderStruct::kValidTo)}) {
      if (bound == nullptr) continue;
      const _SPVersion at = OxInstallCommonUtils::PopulateSPVersionFromXML(bound);
      const auto minor = minors.find(at.getMinorNum());
      add(at.major, minor);
      if (minor != minors.begin()) {
        add(at.major, std::prev(minor));
      } else if (at.major > INT_MIN) {
        add(at.major - 1, std::prev(minors.end()));
      }
      if (std::next(minor) != minors.end()) {
        add(at.major, std::next(minor));
      } else if (at.major < INT_MAX) {
        add(at.major + 1, minors.begin());
      }
    }
  }
  return candidates;
}

}  // namespace

// The role elements of one Directory or File: each with a Type, none twice.
template <class Role>
void RoleRules::CheckRoles(const RkList<const Role>& roles, const RkEnumInfo& names, const char* kind) {
  std::vector<bool>& carried = carried_[&names];
  carried.resize(names.count);
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const Role& role = roles[i];
    const std::size_t node = outline_.NodeOf(role);
    if (!role.isSet(Role::kType)) {
      findings_.Report(Severity::Warning, node,
                       Quoted(outline_.Name(node)) + " without Type gives no role");
      continue;
    }
    const std::int64_t value = role.getint64(Role::kType);
    for (std::size_t n = 0; n < names.count; ++n) {
      if (names.values[n].value == value) carried[n] = true;
    }
    // Roles are few: a duplicate is looked for among the earlier ones,
    // except on an element with absurdly many.
    if (i >= 16) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (roles[j].isSet(Role::kType) && roles[j].getint64(Role::kType) == value) {
        findings_.Report(Severity::Warning, node,
                         "role " + Quoted(names.NameOf(value)) + " is listed twice on this " +
                             Quoted(kind));
        break;
      }
    }
  }
}

// Whether `earlier` passes its OS filter whenever `later` passes its own,
// as the reader's filter check decides for each value that `later` admits.
// False when `later` has a filter and `earlier` does not, or when `later`'s
// admits nothing.
bool RoleRules::FilterCovers(const Folder& earlier, const Folder& later) {
  const char* variable = later.getcstr(Folder::kVariable);
  const char* checkValue = later.getcstr(Folder::kcheckValue);
  if (variable == nullptr || checkValue == nullptr) {
    return earlier.getcstr(Folder::kVariable) == nullptr ||
           earlier.getcstr(Folder::kcheckValue) == nullptr;
  }
  const std::vector<std::string>& alternatives = alternatives_.Of(checkValue);
  if (alternatives.empty()) return false;  // never found anyway, an error of its own
  OxInstallCommonUtils::sPathCalculation context;
  std::string& value = context.keys[variable];
  for (const std::string& alternative : alternatives) {
    value = alternative;
    if (!OxInstallCommonUtils::CheckVariable(earlier, context)) return false;
  }
  return true;
}

// A directory role that the search for it can never reach: the directory
// search finds an enclosing directory of that role first, or an earlier
// sibling of that role whose OS filter admits all that this one's does.
void RoleRules::CheckShadowedRoles(const Folder& folder, std::vector<std::int64_t>& chain) {
  // Earlier siblings compared per role; a folder with absurdly many of one
  // role is compared with its first few only.
  constexpr std::size_t kMostCompared = 64;
  std::vector<std::pair<std::int64_t, std::vector<const Folder*>>> earlier;
  const auto siblingsOf = [&earlier](std::int64_t role) -> std::vector<const Folder*>& {
    for (auto& entry : earlier) {
      if (entry.first == role) return entry.second;
    }
    earlier.emplace_back(role, std::vector<const Folder*>());
    return earlier.back().second;
  };
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
    const RkList<const CacheDirectoryType> roles = child.getlistobject(Folder::kCacheDirectoryType);
    for (const CacheDirectoryType& role : roles) {
      if (!role.isSet(CacheDirectoryType::kType)) continue;
      const std::int64_t value = role.getint64(CacheDirectoryType::kType);
      const bool enclosed = std::find(chain.begin(), chain.end(), value) != chain.end();
      const Folder* first = nullptr;
      for (const Folder* sibling : siblingsOf(value)) {
        if (FilterCovers(*sibling, child)) {
          first = sibling;
          break;
        }
      }
      if (enclosed || first != nullptr) {
        findings_.Report(Severity::Warning, outline_.NodeOf(role),
                         "role " + Quoted(UpdatePatches::DirectoryTypeInfo().NameOf(value)) +
                             " is never found here: " +
                             (enclosed ? "an enclosing 'Directory' carries it and is found first"
                                       : "the 'Directory' at " + findings_.PositionOf(*first) +
                                             " carries it, admits every OS name this one does, and is "
                                             "found first"));
      }
    }
    for (const CacheDirectoryType& role : roles) {
      if (!role.isSet(CacheDirectoryType::kType)) continue;
      std::vector<const Folder*>& siblings = siblingsOf(role.getint64(CacheDirectoryType::kType));
      if (siblings.size() < kMostCompared &&
          std::find(siblings.begin(), siblings.end(), &child) == siblings.end()) {
        siblings.push_back(&child);
      }
    }
  }
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
    const std::size_t depth = chain.size();
    AddRoles(child, chain);
    CheckShadowedRoles(child, chain);
    chain.resize(depth);
  }
}

void RoleRules::CheckReachability(const CacheHierarchy& hierarchy) {
  const RkList<const FolderStruct> structures = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
  if (structures.empty()) return;
  if (structures.size() > kMostFolderStructsChecked) {
    findings_.Report(Severity::Info, 0,
                     "whether each of the " + std::to_string(structures.size()) +
                         " FolderStructs can be chosen is not checked beyond " +
                         std::to_string(kMostFolderStructsChecked));
    return;
  }
  const std::vector<_SPVersion> candidates = Candidates(hierarchy);
  std::vector<bool> chosen(structures.size(), false);
  for (const _SPVersion& servicePack : candidates) {
    const int index = OxInstallCommonUtils::FindFolderStruct(hierarchy, servicePack);
    if (index >= 0) chosen[static_cast<std::size_t>(index)] = true;
  }
  for (std::size_t i = 0; i < structures.size(); ++i) {
    if (chosen[i]) continue;
    // Alone, would its range admit anything at all?
    CacheHierarchy alone;
    FolderStruct& copy = alone.getlistobject(CacheHierarchy::kFolderStruct, true).append();
    if (const auto* from = structures[i].getObjectAccessor(FolderStruct::kValidFrom)) {
      *copy.getObjectAccessor(FolderStruct::kValidFrom, true) = *from;
    }
    if (const auto* to = structures[i].getObjectAccessor(FolderStruct::kValidTo)) {
      *copy.getObjectAccessor(FolderStruct::kValidTo, true) = *to;
    }
    const bool admitsSome = std::any_of(candidates.begin(), candidates.end(), [&](const _SPVersion& sp) {
      return OxInstallCommonUtils::FindFolderStruct(alone, sp) == 0;
    });
    findings_.Report(Severity::Warning, outline_.NodeOf(structures[i]),
                     std::string("'FolderStruct' is never chosen: ") +
                         (admitsSome ? "earlier FolderStructs take every service pack its "
                                       "ValidFrom/ValidTo range admits"
                                     : "its ValidFrom/ValidTo range admits no service pack"));
  }
}

// Roles of the schema that no element carries: not a fault, since layouts
// may leave roles out, but a query for one finds nothing.
void RoleRules::CheckCarried() {
  for (const RkEnumInfo* names : {&UpdatePatches::DirectoryTypeInfo(), &UpdatePatches::FileTypeInfo()}) {
    for (std::size_t i = 0; i < names->count; ++i) {
      const RkEnumValue& role = names->values[i];
      const std::vector<bool>& carried = carried_[names];
      if (i < carried.size() && carried[i]) continue;
      findings_.Report(Severity::Info, 0,
                       "no element carries the role " + Quoted(role.name) +
                           ": a query for it finds nothing");
    }
  }
}

void RoleRules::Check(const Folder& folder) {
  CheckRoles(folder.getlistobject(Folder::kCacheDirectoryType), UpdatePatches::DirectoryTypeInfo(),
             "Directory");
}

void RoleRules::Check(const File& file) {
  CheckRoles(file.getlistobject(File::kCacheFileType), UpdatePatches::FileTypeInfo(), "File");
}

void RoleRules::CheckShadowed(const Folder& top) {
  std::vector<std::int64_t> chain;
  AddRoles(top, chain);
  CheckShadowedRoles(top, chain);
}

}  // namespace cachepath::lint
