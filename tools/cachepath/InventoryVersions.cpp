// The inventory's versions: the readings of the entries walked grouped into
// the most specific sets of version keys they show, joined where branches
// carry different keys of one version, and the OS names each version shows.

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
// joined where branches carry different keys of one version.
void Inventory::FindVersions() {
  std::unordered_set<Assignment, AssignmentHash> distinct;
  elementMasks_.resize(matcher_.Elements().size());
  const Hit* previous = nullptr;
  for (const Hit& hit : hits_) {
    if (hit.dropped) continue;
    const Assignment& assignment = hit.assignment;
    std::vector<unsigned>& elementMasks = elementMasks_[hit.element];
    if (std::find(elementMasks.begin(), elementMasks.end(), assignment.mask) == elementMasks.end()) {
      elementMasks.push_back(assignment.mask);
    }
    hitIndex_.emplace_back(KeyAt(hit.element, assignment), &hit);
    const std::string_view os = OsOf(hit);
    const bool repeated = previous != nullptr && previous->assignment == assignment;
    if (os.data() != nullptr && !(repeated && OsOf(*previous) == os)) {
      std::set<std::string, std::less<>>& names = osNames_[assignment];
      if (names.find(os) == names.end()) names.emplace(os);
    }
    if (!repeated) {
      masks_[assignment.folderStruct].insert(assignment.mask);
      distinct.insert(assignment);
    }
    previous = &hit;
  }
  std::sort(hitIndex_.begin(), hitIndex_.end());
  versions_ = Maximal(std::vector<Assignment>(distinct.begin(), distinct.end()));
  // The download centre's updates name no transaction id, its media no
  // update pack: such branches join where they agree, until no two can.
  for (;;) {
    std::vector<Assignment> joins = Joins();
    if (joins.empty()) break;
    joins.insert(joins.end(), versions_.begin(), versions_.end());
    versions_ = Maximal(std::move(joins));
  }
  // Entries that show no version key (the media root) belong to every
  // version; alone they make none.
  versions_.erase(std::remove_if(versions_.begin(), versions_.end(),
                                 [](const Assignment& a) { return a.mask == 0; }),
                  versions_.end());
  std::sort(versions_.begin(), versions_.end(), [this](const Assignment& a, const Assignment& b) {
    if (a.folderStruct != b.folderStruct) return a.folderStruct < b.folderStruct;
    for (QueryKey key : kVersionOrder) {
      const auto k = static_cast<std::size_t>(key);
      if (Has(a.mask, k) != Has(b.mask, k)) return Has(b.mask, k);
      if (Has(a.mask, k) && a.values[k] != b.values[k]) return ValueLess(a.values[k], b.values[k]);
    }
    return false;
  });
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

// Every join of two versions that agree on the keys they share and that
// neither holds the other.
std::vector<Assignment> Inventory::Joins() const {
  std::vector<Assignment> joins;
  std::map<std::pair<int, unsigned>, std::vector<const Assignment*>> groups;
  for (const Assignment& version : versions_) groups[{version.folderStruct, version.mask}].push_back(&version);
  for (const auto& [keyA, groupA] : groups) {
    for (const auto& [keyB, groupB] : groups) {
      const unsigned a = keyA.second;
      const unsigned b = keyB.second;
      if (keyA.first != keyB.first || a >= b || Within(a, b) || Within(b, a)) continue;
      std::unordered_map<Assignment, std::vector<const Assignment*>, AssignmentHash> byCommon;
      for (const Assignment* version : groupB) byCommon[version->Projected(a & b)].push_back(version);
      for (const Assignment* left : groupA) {
        auto partners = byCommon.find(left->Projected(a & b));
        if (partners == byCommon.end()) continue;
        for (const Assignment* right : partners->second) {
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
  return joins;
}

// The OS name an entry shows: read from its path, or the one name its
// filters admit; a null view when it shows none.
std::string_view Inventory::OsOf(const Hit& hit) const {
  if (hit.os != kNoValue) return texts_[hit.os];
  const auto& admitted = matcher_.Elements()[hit.element].admitted;
  auto names = admitted.find("OSNAME");
  if (names != admitted.end() && names->second.size() == 1) return names->second.front();
  return std::string_view();
}

std::set<std::string> Inventory::OsNames(const Assignment& version) const {
  std::set<std::string> names;
  auto masks = masks_.find(version.folderStruct);
  if (masks == masks_.end()) return names;
  for (unsigned mask : masks->second) {
    if (!Within(mask, version.mask)) continue;
    auto found = osNames_.find(version.Projected(mask));
    if (found != osNames_.end()) names.insert(found->second.begin(), found->second.end());
  }
  return names;
}

}  // namespace cachepath::inventory
