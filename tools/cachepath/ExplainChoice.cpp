// The parts of an explanation read off the layout document and the query
// rather than the trace: why the reader chose its folder structure, and what
// the query looked for, in words.

#include "Explain.h"

#include "Roles.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <utility>

namespace cachepath {
namespace {

// Formats the service pack as the dotted number followed by its name in parentheses. This is the
// "16.0 (SP16)" form that the header documents for FolderStructChoice::servicePack.
std::string ServicePackText(const _SPVersion& sp) {
  return sp.ToNumStr() + " (" + sp.ToStr(true) + ")";
}

// Why the reader passed over a candidate: the bound the service pack falls outside.
std::string SkipReason(const UpdatePatches::FolderStruct& candidate, const _SPVersion& sp) {
  using OxInstallCommonUtils::PopulateSPVersionFromXML;
  const std::string text = sp.ToNumStr();
  // ValidFrom is tested before ValidTo, so when both bounds exclude the service pack, the reason
  // names ValidFrom. Example: service pack 16.0 against ValidFrom 17.0 compares below zero and
  // gives "the service pack 16.0 is older than its ValidFrom 17.0".
  if (const auto* from = candidate.getObjectAccessor(UpdatePatches::FolderStruct::kValidFrom)) {
    const _SPVersion bound = PopulateSPVersionFromXML(from);
    if (_SPVersion::CompareSPVersionMajorMinor(sp, bound) < 0) {
      return "the service pack " + text + " is older than its ValidFrom " + bound.ToNumStr();
    }
  }
  if (const auto* to = candidate.getObjectAccessor(UpdatePatches::FolderStruct::kValidTo)) {
    const _SPVersion bound = PopulateSPVersionFromXML(to);
    if (_SPVersion::CompareSPVersionMajorMinor(sp, bound) > 0) {
      return "the service pack " + text + " is newer than its ValidTo " + bound.ToNumStr();
    }
  }
  // Reached when neither bound excludes the service pack under the major-and-minor comparison, for
  // instance a candidate with no bounds that still came before the chosen index. The text then
  // says only that the range does not admit it.
  return "its range does not admit the service pack " + text;
}

std::string RangeText(const Candidate& candidate, const std::string& sp) {
  if (!candidate.validFrom && !candidate.validTo) {
    return "it has neither ValidFrom nor ValidTo, so it admits every service pack";
  }
  std::string text = "its range admits the service pack " + sp + ":";
  if (candidate.validFrom) text += " not older than ValidFrom " + *candidate.validFrom;
  if (candidate.validFrom && candidate.validTo) text += " and";
  if (candidate.validTo) text += " not newer than ValidTo " + *candidate.validTo;
  text += " (compared by major and minor)";
  return text;
}

}  // namespace

// Folder queries look their role up in the directory type table; every other kind uses the file
// type table.
std::string RoleOf(const Query& query) {
  return query.kind == Query::kFolder ? RoleName(UpdatePatches::DirectoryTypeInfo(), query.role)
                                      : RoleName(UpdatePatches::FileTypeInfo(), query.role);
}

FolderStructChoice ExplainFolderStructChoice(const UpdatePatches::CacheHierarchy& hierarchy,
                                             const FullVersion& version) {
  using OxInstallCommonUtils::PopulateSPVersionFromXML;
  using UpdatePatches::FolderStruct;
  // The service pack is derived once, so FindFolderStruct's index and every candidate's reason are
  // computed against the same value.
  const _SPVersion sp(version);
  FolderStructChoice choice;
  choice.servicePack = ServicePackText(sp);
  choice.chosen = OxInstallCommonUtils::FindFolderStruct(hierarchy, sp);
  const auto candidates = hierarchy.getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct);
  // Candidates are visited in document order, so the index i here is the one compared against
  // choice.chosen.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const FolderStruct& element = candidates[i];
    Candidate candidate;
    if (const auto* from = element.getObjectAccessor(FolderStruct::kValidFrom)) {
      candidate.validFrom = PopulateSPVersionFromXML(from).ToNumStr();
    }
    if (const auto* to = element.getObjectAccessor(FolderStruct::kValidTo)) {
      candidate.validTo = PopulateSPVersionFromXML(to).ToNumStr();
    }
    const int index = static_cast<int>(i);
    // The verdict follows from the candidate's position relative to the chosen index. With four
    // candidates and chosen 2, #0 and #1 are "skipped" with a SkipReason, #2 is "chosen" and #3 is
    // "not looked at". When chosen is -1, every candidate is "skipped".
    if (choice.chosen < 0 || index < choice.chosen) {
      candidate.verdict = "skipped";
      candidate.reason = SkipReason(element, sp);
    } else if (index == choice.chosen) {
      candidate.verdict = "chosen";
      candidate.reason = RangeText(candidate, sp.ToNumStr());
    } else {
      candidate.verdict = "not looked at";
      candidate.reason = "the first folder structure that admits the service pack wins";
    }
    choice.candidates.push_back(std::move(candidate));
  }
  return choice;
}

// The switch has no default, so a kind outside the enum leaves the text empty, and only the OS
// suffix remains.
std::string SearchText(const Query& query) {
  std::string text;
  switch (query.kind) {
    case Query::kFolder:
      text = "the folder of role " + RoleOf(query);
      break;
    case Query::kFile:
      text = "the file of role " + RoleOf(query);
      break;
    case Query::kName:
      text = "the file named '" + query.name + "'";
      break;
    case Query::kAll:
      text = "every file of role " + RoleOf(query);
      break;
  }
  // Every kind gets the OS suffix. For example, kFile with role VERSION_FILE and os "linux-x8664"
  // gives "the file of role VERSION_FILE for OS 'linux-x8664'".
  return text + " for OS '" + query.os + "'";
}

}  // namespace cachepath
