// Helpers for tools that report on message documents: line and column of an
// offset, and the valid name nearest to a misspelt one.

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

RkDecodeObserver::~RkDecodeObserver() = default;

RkLineIndex::RkLineIndex(std::string_view text) {
  starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr;) {
    ++p;
    starts_.push_back(static_cast<std::size_t>(p - begin));
  }
}

RkTextPosition RkLineIndex::at(std::size_t offset) const {
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(next - starts_.begin());  // at least 1
  return {line, offset - starts_[line - 1] + 1};
}

namespace {

// Names longer than this get no suggestion: no name of a schema is that long,
// and the distance costs the product of the two lengths.
constexpr std::size_t kLongestName = 64;

char Fold(char c, bool foldCase) {
  return foldCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

// Edits (change, insert, delete, swap of neighbours) that turn `a` into `b`:
// the optimal string alignment distance, in three rows.
std::size_t Distance(std::string_view a, std::string_view b, bool foldCase) {
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = Fold(a[i - 1], foldCase) == Fold(b[j - 1], foldCase);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Fold(a[i - 1], foldCase) == Fold(b[j - 2], foldCase) &&
          Fold(a[i - 2], foldCase) == Fold(b[j - 1], foldCase)) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

}  // namespace

std::string_view RkClosestName(std::string_view name,
                               const std::vector<std::string_view>& candidates) {
  if (name.empty() || name.size() > kLongestName) return std::string_view();
  std::string_view best;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  std::size_t bestExact = bestDistance;
  for (std::string_view candidate : candidates) {
    if (candidate.size() > kLongestName || candidate == name) continue;
    const std::size_t distance = Distance(name, candidate, true);
    if (distance * 3 > name.size() || distance > bestDistance) continue;
    const std::size_t exact = Distance(name, candidate, false);
    if (distance == bestDistance && exact >= bestExact) continue;
    best = candidate;
    bestDistance = distance;
    bestExact = exact;
  }
  return best;
}
