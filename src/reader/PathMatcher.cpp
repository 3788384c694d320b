// The path matcher's walk: a path cut into components and stepped through the
// compiled layout, every way still open at once, and the ways that end at an
// element turned into matches.

#include "MatcherLayout.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "QueryKeys.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {

using detail::kQueryKeyNames;
using detail::kSpMajorKey;
using detail::kSpMinorKey;
using detail::MinorNumber;
using detail::Split;

// The ways of a cursor being built, found by where they stand (element,
// alternative, part) in a table open-addressed by that place: a new way finds
// the one it merges with in a step or two, however many ways there are.
class PathMatcher::Layout::WayIndex {
 public:
  explicit WayIndex(const std::vector<Cursor::Way>& ways) : ways_(ways) {
    Rebuild(kInline);
  }

  // The index in `ways` of the way standing where `way` stands, or kNone.
  std::size_t Find(const Cursor::Way& way, std::uint64_t& steps) const {
    for (std::size_t slot = Slot(way);; slot = (slot + 1) & (table_.size() - 1)) {
      ++steps;
      const std::uint32_t entry = table_[slot];
      if (entry == 0) return kNone;
      if (SamePlace(ways_[entry - 1], way)) return entry - 1;
    }
  }
  // Records the last way of `ways`, just added.
  void Added() {
    if (2 * ways_.size() > table_.size()) {
      Rebuild(2 * table_.size());
    } else {
      Insert(ways_.size() - 1);
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  static constexpr std::size_t kInline = 32;  // a power of two

  static bool SamePlace(const Cursor::Way& a, const Cursor::Way& b) {
    return a.node_ == b.node_ && a.alternative_ == b.alternative_ && a.part_ == b.part_;
  }
  std::size_t Slot(const Cursor::Way& way) const {
    std::uint64_t h = (static_cast<std::uint64_t>(way.node_) << 32) ^
                      (static_cast<std::uint64_t>(way.alternative_) << 16) ^ way.part_;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (table_.size() - 1);
  }
  void Insert(std::size_t index) {
    std::size_t slot = Slot(ways_[index]);
    while (table_[slot] != 0) slot = (slot + 1) & (table_.size() - 1);
    table_[slot] = static_cast<std::uint32_t>(index + 1);
  }
  void Rebuild(std::size_t size) {
    table_.assign(size, 0);
    for (std::size_t i = 0; i < ways_.size(); ++i) Insert(i);
  }

  const std::vector<Cursor::Way>& ways_;
  boost::container::small_vector<std::uint32_t, kInline> table_;  // index + 1; 0 is empty
};

// Whether a reader for the service pack the way gives would choose
// `folderStruct`: with SPMINOR open, whether some minor would.
bool PathMatcher::Layout::FolderStructAdmits(const Cursor::Way& way, int folderStruct) const {
  if (!ranged || !way.has(QueryKey::kSpMajor)) return true;
  FullVersion parsed;
  parsed.SetStr(VF_SPMAJOR, std::string(way.value(QueryKey::kSpMajor)));
  const int majorNumber = parsed.Get(VF_SPMAJOR);
  const bool minorGiven = way.has(QueryKey::kSpMinor);
  const int fixedMinor = minorGiven ? MinorNumber(way.value(QueryKey::kSpMinor)) : -1;
  for (int m = 0; m <= 26; ++m) {
    if (minorGiven && m != fixedMinor) continue;
    const int minorNumber = _SPVersion(majorNumber, m, 0, 0).getMinorNum();
    if (ChosenFolderStruct(ServicePackKey(majorNumber, minorNumber)) == folderStruct) return true;
  }
  return false;
}

// Gives `key` the text `text` on `way`: the same text as before, if any, and
// one that every filter on the way to the way's element admits.
bool PathMatcher::Layout::Assign(Cursor::Way& way, int key, std::string_view text) const {
  const auto index = static_cast<std::size_t>(key);
  if (way.has(static_cast<QueryKey>(key))) return way.value(static_cast<QueryKey>(key)) == text;
  way.begin_[index] = way.text_.size();
  way.length_[index] = text.size();
  way.text_.append(text.data(), text.size());
  way.set_ = static_cast<std::uint8_t>(way.set_ | (1u << index));
  for (const auto& [filterKey, filter] : nodes[way.node_].chainFilters) {
    if (filterKey == key && !filters[filter].Admits(text)) return false;
  }
  if (key == kSpMajorKey || key == kSpMinorKey) {
    return FolderStructAdmits(way, nodes[way.node_].folderStruct);
  }
  return true;
}

void PathMatcher::Layout::Try(const Cursor::Way& from, std::size_t node, std::size_t alternative,
                              std::size_t part, std::string_view name,
                              std::vector<detail::ReadValue>& read, std::uint64_t& steps,
                              Cursor& out, WayIndex& index) const {
  const Node& target = nodes[node];
  const Alternative& way = target.alternatives[alternative];
  ++steps;
  // A value is never read from a placeholder's spelling.
  if (way.readsValues && (target.isFile ? name == "*.*" || name.empty() : name == "*")) return;
  if (way.type == Alternative::Type::kFileName) {
    // Names of other lengths never compare equal, letter case aside.
    steps += name.size();
    if (name.size() != way.nameLength || !IsItemMatch(*elements[node].file, std::string(name))) return;
  } else if (!way.parts[part].Read(name, way.readsValues ? &read : nullptr, steps)) {
    return;
  }

  Cursor::Way next = from;
  next.node_ = node;
  next.alternative_ = static_cast<std::uint16_t>(alternative);
  const std::size_t parts = way.type == Alternative::Type::kFileName ? 1 : way.parts.size();
  next.part_ = static_cast<std::uint16_t>(part + 1);
  next.complete_ = part + 1 == parts;
  if (part == 0 && target.ownFilterKey >= 0) {
    const auto key = static_cast<QueryKey>(target.ownFilterKey);
    if (next.has(key) && !filters[target.ownFilter].Admits(next.value(key))) return;
  }
  if (way.readsValues) {
    const std::vector<int>& keys = way.keys[part];
    for (std::size_t v = 0; v < read.size(); ++v) {
      if (read[v].determined && !Assign(next, keys[v], read[v].text)) return;
    }
  }

  // Two ways at the same place merge, keeping the values they agree on.
  const std::size_t same = index.Find(next, steps);
  if (same != WayIndex::kNone) {
    Cursor::Way& known = out.ways_[same];
    for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
      const auto key = static_cast<QueryKey>(k);
      if (known.has(key) && (!next.has(key) || known.value(key) != next.value(key))) {
        known.set_ = static_cast<std::uint8_t>(known.set_ & ~(1u << k));
      }
    }
    return;
  }
  if (out.ways_.empty()) out.ways_.reserve(2);  // a second way is common; a third is rare
  out.ways_.push_back(std::move(next));
  index.Added();
}

void PathMatcher::Layout::Advance(const Cursor& at, std::string_view name, Kind kind, Cost* cost,
                                  Cursor& out) const {
  std::uint64_t steps = 0;
  std::vector<detail::ReadValue> read;
  WayIndex index(out.ways_);
  const auto wants = [kind](bool isFile) {
    return (static_cast<int>(kind) & static_cast<int>(isFile ? Kind::kFile : Kind::kDirectory)) != 0;
  };
  for (const Cursor::Way& way : at.ways_) {
    if (way.node_ != Cursor::kNoElement && !way.complete_) {
      // Inside a name that spans components: only its next part.
      if (wants(false)) Try(way, way.node_, way.alternative_, way.part_, name, read, steps, out, index);
      continue;
    }
    const std::vector<std::size_t>& candidates =
        way.node_ == Cursor::kNoElement ? roots : nodes[way.node_].children;
    for (std::size_t child : candidates) {
      const Node& node = nodes[child];
      // A name of several parts is a directory in each of them.
      if (!wants(node.isFile)) continue;
      for (std::size_t a = 0; a < node.alternatives.size(); ++a) {
        Try(way, child, a, 0, name, read, steps, out, index);
      }
    }
  }
  if (cost != nullptr) cost->steps += steps;
}

PathMatcher::Cursor PathMatcher::Start(std::string_view path, Cost* cost) const {
  Cursor cursor;
  cursor.ways_.emplace_back();
  for (std::string_view component : Split(path, layout_->separator)) {
    Cursor next;
    layout_->Advance(cursor, component, Kind::kDirectory, cost, next);
    cursor = std::move(next);
    if (cursor.empty()) break;
  }
  return cursor;
}

PathMatcher::Cursor PathMatcher::Step(const Cursor& at, std::string_view name, Kind kind,
                                      Cost* cost) const {
  Cursor next;
  layout_->Advance(at, name, kind, cost, next);
  return next;
}

void PathMatcher::Step(const Cursor& at, std::string_view name, Kind kind, Cursor& next,
                       Cost* cost) const {
  next.ways_.clear();
  layout_->Advance(at, name, kind, cost, next);
}

std::vector<PathMatch> PathMatcher::Matches(const Cursor& at) const {
  std::vector<const Cursor::Way*> complete;
  for (const Cursor::Way& way : at.ways_) {
    if (way.node_ != Cursor::kNoElement && way.complete_) complete.push_back(&way);
  }
  std::stable_sort(complete.begin(), complete.end(),
                   [](const Cursor::Way* a, const Cursor::Way* b) { return a->node_ < b->node_; });
  std::vector<PathMatch> matches;
  for (std::size_t i = 0; i < complete.size();) {
    const std::size_t node = complete[i]->node_;
    // The ways at one element make one match, with the values all agree on.
    std::uint8_t agreed = complete[i]->set_;
    std::size_t end = i + 1;
    for (; end < complete.size() && complete[end]->node_ == node; ++end) {
      for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
        const auto key = static_cast<QueryKey>(k);
        if (!complete[end]->has(key) || complete[end]->value(key) != complete[i]->value(key)) {
          agreed = static_cast<std::uint8_t>(agreed & ~(1u << k));
        }
      }
    }
    PathMatch match;
    match.element = &layout_->elements[node];
    for (std::size_t k = 0; k < kQueryKeyCount; ++k) {
      if ((agreed >> k) & 1u) {
        match.keys.emplace(kQueryKeyNames[k], complete[i]->value(static_cast<QueryKey>(k)));
      }
    }
    matches.push_back(std::move(match));
    i = end;
  }
  return matches;
}

std::vector<PathMatch> PathMatcher::Match(std::string_view path, Cost* cost) const {
  const auto components = Split(path, layout_->separator);
  Cursor cursor;
  cursor.ways_.emplace_back();
  for (std::size_t i = 0; i < components.size() && !cursor.empty(); ++i) {
    const bool last = i + 1 == components.size();
    Cursor next;
    layout_->Advance(cursor, components[i], last ? Kind::kAny : Kind::kDirectory, cost, next);
    cursor = std::move(next);
  }
  return Matches(cursor);
}

}  // namespace OxInstallCommonUtils
