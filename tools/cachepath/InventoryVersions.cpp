// The inventory's versions: the readings of the entries walked grouped into
// the most specific sets of version keys they show, joined where branches
// carry different keys of one version; the builds they belong to; and the OS
// names each version and build shows.

#include "InventoryState.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cachepath::inventory {

// The versions: the most specific sets of version keys that entries show,
// joined where branches carry different keys of one version; at most the
// cap of them, the rest counted.
void Inventory::FindVersions() {
  std::unordered_set<Assignment, AssignmentHash> distinct;
  elementMasks_.resize(matcher_.Elements().size());
  const Hit* previous = nullptr;
  std::uint32_t previousOs = kNoValue;
  for (const Hit& hit : hits_) {
    if (hit.dropped) continue;
    const Assignment& assignment = hit.assignment;
    std::vector<unsigned>& elementMasks = elementMasks_[hit.element];
    if (std::find(elementMasks.begin(), elementMasks.end(), assignment.mask) == elementMasks.end()) {
      elementMasks.push_back(assignment.mask);
    }
    hitIndex_.emplace_back(KeyAt(hit.element, assignment), &hit);
    const std::uint32_t os = OsOf(hit);
    const bool repeated = previous != nullptr && previous->assignment == assignment;
    if (os != kNoValue && !(repeated && previousOs == os)) osNames_[assignment].push_back(os);
    if (!repeated) {
      masks_[assignment.folderStruct].insert(assignment.mask);
      distinct.insert(assignment);
    }
    previous = &hit;
    previousOs = os;
  }
  for (auto& [assignment, names] : osNames_) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::sort(names.begin(), names.end(), [this](std::uint32_t a, std::uint32_t b) { return NameLess(a, b); });
  }
  std::sort(hitIndex_.begin(), hitIndex_.end());
  versions_ = Maximal(std::vector<Assignment>(distinct.begin(), distinct.end()));
  // The download centre's updates name no transaction id, its media no
  // update pack: such branches join where they agree, until no two can. Joins
  // beyond the cap are counted, not made, and the branches they would have
  // joined are left out with them.
  std::unordered_set<Assignment, AssignmentHash> leftOut;
  for (;;) {
    std::size_t count = 0;
    std::vector<Assignment> joins = Joins(report_.cap, count, leftOut);
    if (count == 0) break;
    const bool capped = count > joins.size();
    report_.versionsLeftOut += count - joins.size();
    joins.insert(joins.end(), versions_.begin(), versions_.end());
    versions_ = Maximal(std::move(joins));
    if (capped) {
      versions_.erase(std::remove_if(versions_.begin(), versions_.end(),
                                     [&](const Assignment& a) { return leftOut.count(a) != 0; }),
                      versions_.end());
      break;
    }
  }
  // Entries that show no version key (the media root) belong to every
  // version; alone they make none.
  versions_.erase(std::remove_if(versions_.begin(), versions_.end(),
                                 [](const Assignment& a) { return a.mask == 0; }),
                  versions_.end());
  std::sort(versions_.begin(), versions_.end(),
            [this](const Assignment& a, const Assignment& b) { return AssignmentLess(a, b); });
  if (versions_.size() > report_.cap) {
    report_.versionsLeftOut += versions_.size() - report_.cap;
    versions_.resize(report_.cap);
  }
}

// The builds of the versions that name a service pack: their VERSION and
// BUILD keys, as far as the versions show them; in folder structures with
// roles of a build only.
void Inventory::FindBuilds() {
  std::map<int, bool> buildRoles;
  auto hasBuildRoles = [&](int folderStruct) {
    auto known = buildRoles.find(folderStruct);
    if (known != buildRoles.end()) return known->second;
    bool any = false;
    for (std::size_t index : ElementsOf(folderStruct)) {
      const LayoutElement& element = matcher_.Elements()[index];
      any = any || ((!element.directoryRoles.empty() || !element.fileRoles.empty()) && BuildLevel(element));
    }
    return buildRoles.emplace(folderStruct, any).first->second;
  };
  std::unordered_map<Assignment, std::size_t, AssignmentHash> index;
  std::vector<Assignment> builds;
  std::vector<std::vector<const Assignment*>> members;
  for (const Assignment& version : versions_) {
    if ((version.mask & kServicePackKeys) == 0 || !hasBuildRoles(version.folderStruct)) continue;
    const Assignment build = version.Projected(kBuildKeys);
    if (build.mask == 0) continue;
    const auto [at, added] = index.emplace(build, builds.size());
    if (added) {
      builds.push_back(build);
      members.emplace_back();
    }
    members[at->second].push_back(&version);
    inBuild_.insert(version);
  }
  std::vector<std::size_t> order(builds.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return AssignmentLess(builds[a], builds[b]); });
  for (std::size_t i : order) {
    builds_.push_back(builds[i]);
    buildVersions_.push_back(std::move(members[i]));
  }
}

// By folder structure, then key by key in the order versions are written: an
// absent key first, values as ValueLess orders them.
bool Inventory::AssignmentLess(const Assignment& a, const Assignment& b) const {
  if (a.folderStruct != b.folderStruct) return a.folderStruct < b.folderStruct;
  for (QueryKey key : kVersionOrder) {
    const auto k = static_cast<std::size_t>(key);
    if (Has(a.mask, k) != Has(b.mask, k)) return Has(b.mask, k);
    if (Has(a.mask, k) && a.values[k] != b.values[k]) return ValueLess(a.values[k], b.values[k]);
  }
  return false;
}

// Orders values as numbers where both are numbers, else as text.
bool Inventory::ValueLess(std::uint32_t a, std::uint32_t b) const {
  const Number& x = numbers_[a];
  const Number& y = numbers_[b];
  if (x.isNumber && y.isNumber && x.value != y.value) return x.value < y.value;
  return texts_[a] < texts_[b];
}

// The assignments that agree with no larger one.
std::vector<Assignment> Inventory::Maximal(std::vector<Assignment> all) {
  std::sort(all.begin(), all.end(), [](const Assignment& a, const Assignment& b) {
    return __builtin_popcount(a.mask) > __builtin_popcount(b.mask);
  });
  std::set<unsigned> masks;
  for (const Assignment& assignment : all) masks.insert(assignment.mask);
  std::unordered_set<Assignment, AssignmentHash> covered;
  std::vector<Assignment> kept;
  for (const Assignment& assignment : all) {
    if (covered.count(assignment) != 0) continue;
    for (unsigned mask : masks) {
      if (Within(mask, assignment.mask)) covered.insert(assignment.Projected(mask));
    }
    kept.push_back(assignment);
  }
  return kept;
}

// Every join of two versions of one folder structure that agree on the keys
// they share and that neither holds the other: at most `room` of them made,
// all of them counted in `count`; the versions whose joins were not made go
// into `leftOut`. Versions are grouped by folder structure before any two
// groups are compared.
std::vector<Assignment> Inventory::Joins(std::size_t room, std::size_t& count,
                                         std::unordered_set<Assignment, AssignmentHash>& leftOut) const {
  std::vector<Assignment> joins;
  std::map<int, std::map<unsigned, std::vector<const Assignment*>>> groups;
  for (const Assignment& version : versions_) {
    groups[version.folderStruct][version.mask].push_back(&version);
  }
  for (const auto& [folderStruct, byMask] : groups) {
    for (const auto& [a, groupA] : byMask) {
      for (const auto& [b, groupB] : byMask) {
        if (a >= b || Within(a, b) || Within(b, a)) continue;
        std::unordered_map<Assignment, std::vector<const Assignment*>, AssignmentHash> byCommon;
        for (const Assignment* version : groupB) byCommon[version->Projected(a & b)].push_back(version);
        std::unordered_set<const std::vector<const Assignment*>*> spent;  // partners put into leftOut
        for (const Assignment* left : groupA) {
          auto partners = byCommon.find(left->Projected(a & b));
          if (partners == byCommon.end()) continue;
          count += partners->second.size();
          for (const Assignment* right : partners->second) {
            if (joins.size() >= room) {
              leftOut.insert(*left);
              if (spent.insert(&partners->second).second) {
                for (const Assignment* partner : partners->second) leftOut.insert(*partner);
              }
              break;
            }
            Assignment join = *left;
            join.mask = a | b;
            for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
              if (Has(b, k)) join.values[k] = right->values[k];
            }
            joins.push_back(join);
          }
        }
      }
    }
  }
  return joins;
}

// The OS name an entry shows, a value id: read from its path, or the one name
// its filters admit; kNoValue when it shows none.
std::uint32_t Inventory::OsOf(const Hit& hit) {
  if (hit.os != kNoValue) return hit.os;
  const auto& admitted = matcher_.Elements()[hit.element].admitted;
  auto names = admitted.find("OSNAME");
  if (names != admitted.end() && names->second.size() == 1) return Intern(names->second.front());
  return kNoValue;
}

// The OS names the entries of a version show, merged in name order from the
// names of each set of keys the version holds; of them at most `quota`,
// those that entries naming a service pack show first, then those of its
// build and of the whole cache.
Inventory::OsNames Inventory::VersionOsNames(const Assignment& version, std::size_t quota) const {
  OsNames result;
  auto masks = masks_.find(version.folderStruct);
  if (masks == masks_.end()) return result;
  struct Source {
    const std::vector<std::uint32_t>* names;
    bool servicePack;
    std::size_t at;
  };
  std::vector<Source> sources;
  for (unsigned mask : masks->second) {
    if (!Within(mask, version.mask)) continue;
    auto found = osNames_.find(version.Projected(mask));
    if (found != osNames_.end()) sources.push_back({&found->second, (mask & kServicePackKeys) != 0, 0});
  }
  std::vector<std::uint32_t> ofServicePack;
  std::vector<std::uint32_t> others;
  for (;;) {
    std::uint32_t least = kNoValue;
    for (const Source& source : sources) {
      if (source.at == source.names->size()) continue;
      const std::uint32_t name = (*source.names)[source.at];
      if (least == kNoValue || NameLess(name, least)) least = name;
    }
    if (least == kNoValue) break;
    bool servicePack = false;
    for (Source& source : sources) {
      if (source.at < source.names->size() && (*source.names)[source.at] == least) {
        servicePack = servicePack || source.servicePack;
        ++source.at;
      }
    }
    ++result.total;
    std::vector<std::uint32_t>& into = servicePack ? ofServicePack : others;
    if (into.size() < quota) into.push_back(least);
  }
  result.listed = std::move(ofServicePack);
  for (std::size_t i = 0; i < others.size() && result.listed.size() < quota; ++i) {
    result.listed.push_back(others[i]);
  }
  std::sort(result.listed.begin(), result.listed.end(),
            [this](std::uint32_t a, std::uint32_t b) { return NameLess(a, b); });
  return result;
}

// The OS names a build's entries show: those of the build and of the whole
// cache, and those of every version of it; in name order.
std::vector<std::uint32_t> Inventory::BuildOsNames(const Assignment& build,
                                                   const std::vector<const Assignment*>& versions) const {
  std::vector<std::uint32_t> names;
  auto masks = masks_.find(build.folderStruct);
  if (masks == masks_.end()) return names;
  std::unordered_set<const std::vector<std::uint32_t>*> seen;  // sets shared by versions, added once
  auto add = [&](const Assignment& keys) {
    auto found = osNames_.find(keys);
    if (found != osNames_.end() && seen.insert(&found->second).second) {
      names.insert(names.end(), found->second.begin(), found->second.end());
    }
  };
  for (unsigned mask : masks->second) {
    if (Within(mask, build.mask)) add(build.Projected(mask));
  }
  for (const Assignment* version : versions) {
    for (unsigned mask : masks->second) {
      if ((mask & kServicePackKeys) != 0 && Within(mask, version->mask)) add(version->Projected(mask));
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::sort(names.begin(), names.end(), [this](std::uint32_t a, std::uint32_t b) { return NameLess(a, b); });
  return names;
}

}  // namespace cachepath::inventory
