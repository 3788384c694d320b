// Reading a name back from a path component: how a format places its values,
// and matching literal text and key values against a component without
// backtracking.

#include "NamePattern.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include "FormatFill.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace OxInstallCommonUtils {
namespace detail {

namespace {

// Bytes that mark a probe value in a rendered format. A format holding them
// cannot be split.
constexpr char kProbeOpen = '\x01';
constexpr char kProbeClose = '\x02';
constexpr char kProbeFill = '\x03';
// More keys than this in one list are not read back: the long probes would
// cost count * kMaxFormatField bytes each.
constexpr std::size_t kMaxSplitValues = 256;
// The most text the probes of one format may render: 64 directives' worth.
constexpr std::size_t kMaxProbeText = 64 * (static_cast<std::size_t>(kMaxFormatField) + 1 + 24);

std::string Probe(std::size_t index, std::size_t fill) {
  std::string probe(1, kProbeOpen);
  probe += std::to_string(index);
  probe.append(fill, kProbeFill);
  probe += kProbeClose;
  return probe;
}

// The pieces of `rendered`, where each probe carries `fill` fill bytes; false
// when a probe is cut or altered.
bool ParseRendered(const std::string& rendered, std::size_t count, std::size_t fill,
                   std::vector<NamePiece>& pieces) {
  std::size_t at = 0;
  while (at < rendered.size()) {
    const std::size_t open = rendered.find(kProbeOpen, at);
    if (open != at) {
      const std::size_t end = open == std::string::npos ? rendered.size() : open;
      if (rendered.find_first_of(std::string{kProbeClose, kProbeFill}, at) < end) return false;
      pieces.push_back({rendered.substr(at, end - at), -1, ValueGrammar::kText});
      at = end;
      continue;
    }
    std::size_t digits = open + 1;
    std::size_t index = 0;
    while (digits < rendered.size() && rendered[digits] >= '0' && rendered[digits] <= '9' &&
           digits - open <= 4) {
      index = index * 10 + static_cast<std::size_t>(rendered[digits] - '0');
      ++digits;
    }
    if (digits == open + 1 || index >= count) return false;
    if (rendered.compare(digits, fill, std::string(fill, kProbeFill)) != 0) return false;
    const std::size_t close = digits + fill;
    if (close >= rendered.size() || rendered[close] != kProbeClose) return false;
    pieces.push_back({std::string(), static_cast<int>(index), ValueGrammar::kText});
    at = close + 1;
  }
  return true;
}

bool SamePieces(const std::vector<NamePiece>& a, const std::vector<NamePiece>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NamePiece& x, const NamePiece& y) {
                      return x.value == y.value && x.text == y.text;
                    });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the whole of `text` is a value of `grammar`.
bool IsValue(std::string_view text, ValueGrammar grammar, std::uint64_t& steps) {
  steps += text.size() + 1;
  switch (grammar) {
    case ValueGrammar::kText:
      return !text.empty();
    case ValueGrammar::kMinor:
      return text.empty() || (text.size() == 1 && IsLetter(text[0]));
    case ValueGrammar::kNumber: {
      std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
      if (at == text.size()) return false;
      for (; at < text.size(); ++at) {
        if (!IsDigit(text[at])) return false;
      }
      return true;
    }
  }
  return false;
}

// A set of automaton states, one bit each; patterns of up to 128 states keep
// it inline.
class StateSet {
 public:
  explicit StateSet(std::size_t words) : words_(words, 0) {}
  void Set(std::size_t state) { words_[state / 64] |= Bit(state); }
  bool Has(std::size_t state) const { return (words_[state / 64] & Bit(state)) != 0; }
  bool Empty() const {
    return std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
  }
  void Clear() { std::fill(words_.begin(), words_.end(), 0); }
  // Calls visit(state) for each state in the set, in increasing order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t w = 0; w < words_.size(); ++w) {
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        visit(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
      }
    }
  }

 private:
  static std::uint64_t Bit(std::size_t state) { return std::uint64_t{1} << (state % 64); }
  boost::container::small_vector<std::uint64_t, 2> words_;
};

}  // namespace

bool SplitFormat(const char* format, std::size_t count, std::vector<NamePiece>& pieces,
                 std::string& reason) {
  pieces.clear();
  if (count > kMaxSplitValues) {
    reason = "it fills " + std::to_string(count) + " keys; at most " +
             std::to_string(kMaxSplitValues) + " are read back";
    return false;
  }
  std::size_t directives = 0;  // at most one per '%'
  std::size_t size = 0;
  for (const char* p = format; *p != '\0'; ++p, ++size) {
    if (*p == kProbeOpen || *p == kProbeClose || *p == kProbeFill) {
      reason = "its format holds the control bytes 1 to 3";
      return false;
    }
    if (*p == '%') ++directives;
  }
  // A format the reader refuses whatever the values (its literal text longer
  // than a name, say) forms no name to read back.
  std::string error;
  if (FormatStringValues(format, error) < 0) {
    reason = "its format fails for " + std::to_string(count) + " value(s): " + error;
    return false;
  }
  // The long probes render longer than any path element; what they may render
  // is bounded by the directives, and a format that could render more than
  // kMaxProbeText is not read back.
  const std::size_t longProbe = static_cast<std::size_t>(kMaxFormatField) + 1;
  const std::size_t maxProbeText = size + directives * (longProbe + 24);
  if (maxProbeText > kMaxProbeText) {
    reason = "it has " + std::to_string(directives) + " directives; a format of at most " +
             std::to_string(kMaxProbeText / (longProbe + 24)) + " is read back";
    return false;
  }
  // Rendered twice, with short values and with values longer than any width
  // the formatter accepts: a format that only places its values renders both
  // into the same pieces; padding, cutting or converting shows as a difference.
  std::vector<NamePiece> longPieces;
  for (std::size_t fill : {std::size_t{0}, longProbe}) {
    std::vector<std::string> probes;
    probes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) probes.push_back(Probe(i, fill));
    std::vector<const std::string*> values;
    for (const std::string& probe : probes) values.push_back(&probe);
    std::string rendered;
    if (!FillFormat(format, values.data(), count, rendered, error, maxProbeText)) {
      reason = "its format fails for " + std::to_string(count) + " value(s): " + error;
      return false;
    }
    std::vector<NamePiece>& into = fill == 0 ? pieces : longPieces;
    if (!ParseRendered(rendered, count, fill, into)) {
      reason = "its format changes the values it fills in (a width, precision or conversion)";
      return false;
    }
  }
  if (!SamePieces(pieces, longPieces)) {
    reason = "its format changes the values it fills in (a width, precision or conversion)";
    return false;
  }
  // A width no longer than a short probe pads neither probe, and the flag ' '
  // puts a space before a value only when it does not begin with a sign,
  // which no probe does: empty values, and values that are a sign, show both.
  for (const char* text : {"", "-"}) {
    const std::string sample = text;
    const std::vector<const std::string*> samples(count, &sample);
    std::string rendered;
    if (!FillFormat(format, samples.data(), count, rendered, error, maxProbeText)) {
      reason = "its format fails for " + std::to_string(count) + " value(s): " + error;
      return false;
    }
    std::string placed;
    for (const NamePiece& piece : pieces) placed += piece.value < 0 ? piece.text : sample;
    if (rendered != placed) {
      reason = "its format changes the values it fills in (a width, precision or conversion)";
      return false;
    }
  }
  return true;
}

NamePattern::NamePattern(std::vector<NamePiece> pieces) {
  // Literal text merged, empty text dropped.
  for (NamePiece& piece : pieces) {
    if (piece.value < 0) {
      if (piece.text.empty()) continue;
      if (!pieces_.empty() && pieces_.back().value < 0) {
        pieces_.back().text += piece.text;
        continue;
      }
    } else {
      ++valueCount_;
    }
    pieces_.push_back(std::move(piece));
  }
  for (const NamePiece& piece : pieces_) {
    if (piece.value < 0) {
      minLength_ += piece.text.size();
    } else if (piece.grammar != ValueGrammar::kMinor) {
      ++minLength_;  // text and numbers take one character at least
    }
  }
  if (valueCount_ == 0) {
    shape_ = Shape::kLiteral;
    return;
  }
  const auto values = std::count_if(pieces_.begin(), pieces_.end(),
                                    [](const NamePiece& p) { return p.value >= 0; });
  if (values == 1 && pieces_.size() <= 3 && (pieces_.size() < 3 || pieces_[1].value >= 0)) {
    shape_ = Shape::kFramedValue;
    return;
  }
  // The automaton: a chain of parts, one per piece, between boundary states.
  // A value is a few states of its grammar; literal text is no state at all
  // but a jump from the boundary before it to the one after it, taken where
  // the text holds it (found once per reading), so that the states, and the
  // work per character, do not grow with the literal text.
  shape_ = Shape::kAutomaton;
  boundaries_.push_back(AddState());
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const NamePiece& piece = pieces_[p];
    const int from = boundaries_.back();
    if (piece.value < 0) {
      literalRow_.push_back(static_cast<int>(literalPieces_.size()));
      literalPieces_.push_back(p);
      boundaries_.push_back(AddState());
      continue;
    }
    literalRow_.push_back(-1);
    switch (piece.grammar) {
      case ValueGrammar::kNumber: {
        const int signed_ = AddState();
        const int digits = AddState();
        const int end = AddState();
        AddEdge(from, CharClass::kSign, signed_);
        AddEdge(from, CharClass::kDigit, digits);
        AddEdge(signed_, CharClass::kDigit, digits);
        AddEdge(digits, CharClass::kDigit, digits);
        states_[static_cast<std::size_t>(digits)].epsilon = end;
        boundaries_.push_back(end);
        break;
      }
      case ValueGrammar::kMinor: {
        const int letter = AddState();
        const int end = AddState();
        AddEdge(from, CharClass::kLetter, letter);
        states_[static_cast<std::size_t>(from)].epsilon = end;
        states_[static_cast<std::size_t>(letter)].epsilon = end;
        boundaries_.push_back(end);
        break;
      }
      case ValueGrammar::kText: {
        const int text = AddState();
        const int end = AddState();
        AddEdge(from, CharClass::kAny, text);
        AddEdge(text, CharClass::kAny, text);
        states_[static_cast<std::size_t>(text)].epsilon = end;
        boundaries_.push_back(end);
        break;
      }
    }
  }
  boundaryOf_.assign(states_.size(), -1);
  for (std::size_t b = 0; b < boundaries_.size(); ++b) {
    boundaryOf_[static_cast<std::size_t>(boundaries_[b])] = static_cast<int>(b);
  }
  IndexEdges();
}

// The edges into each state and the epsilons into each state, for the
// backward pass: linear in the states, as sets are closed while they grow
// rather than from tables of every state's closure.
void NamePattern::IndexEdges() {
  const std::size_t count = states_.size();
  words_ = (count + 63) / 64;
  incomingBegin_.assign(count + 1, 0);
  epsilonSourcesBegin_.assign(count + 1, 0);
  for (const State& state : states_) {
    for (int e = 0; e < state.edgeCount; ++e) ++incomingBegin_[static_cast<std::size_t>(state.edges[e].target) + 1];
    if (state.epsilon >= 0) ++epsilonSourcesBegin_[static_cast<std::size_t>(state.epsilon) + 1];
  }
  for (std::size_t t = 0; t < count; ++t) {
    incomingBegin_[t + 1] += incomingBegin_[t];
    epsilonSourcesBegin_[t + 1] += epsilonSourcesBegin_[t];
  }
  incoming_.assign(incomingBegin_.back(), {0, 0});
  epsilonSources_.assign(epsilonSourcesBegin_.back(), 0);
  std::vector<std::size_t> fill(incomingBegin_.begin(), incomingBegin_.end() - 1);
  std::vector<std::size_t> fillSources(epsilonSourcesBegin_.begin(), epsilonSourcesBegin_.end() - 1);
  for (std::size_t s = 0; s < count; ++s) {
    for (int e = 0; e < states_[s].edgeCount; ++e) {
      const auto target = static_cast<std::size_t>(states_[s].edges[e].target);
      incoming_[fill[target]++] = {static_cast<int>(s), e};
    }
    if (states_[s].epsilon >= 0) {
      epsilonSources_[fillSources[static_cast<std::size_t>(states_[s].epsilon)]++] = static_cast<int>(s);
    }
  }
}

int NamePattern::AddState() {
  states_.emplace_back();
  return static_cast<int>(states_.size() - 1);
}

void NamePattern::AddEdge(int from, CharClass type, int to) {
  State& state = states_[static_cast<std::size_t>(from)];
  state.edges[state.edgeCount++] = Edge{type, to};
}

bool NamePattern::Accepts(const Edge& edge, char c) {
  switch (edge.type) {
    case CharClass::kDigit: return IsDigit(c);
    case CharClass::kSign: return c == '+' || c == '-';
    case CharClass::kLetter: return IsLetter(c);
    case CharClass::kAny: return true;
  }
  return false;
}

bool NamePattern::Read(std::string_view text, std::vector<ReadValue>* values,
                       std::uint64_t& steps) const {
  if (text.size() > maxLength_ || text.size() < minLength_) {
    ++steps;
    return false;
  }
  switch (shape_) {
    case Shape::kLiteral: return ReadLiteral(text, steps);
    case Shape::kFramedValue: return ReadFramed(text, values, steps);
    case Shape::kAutomaton: return ReadAutomaton(text, values, steps);
  }
  return false;
}

bool NamePattern::ReadLiteral(std::string_view text, std::uint64_t& steps) const {
  const std::string_view literal = pieces_.empty() ? std::string_view() : pieces_[0].text;
  steps += std::min(text.size(), literal.size()) + 1;
  return text == literal;
}

// A prefix, one value, a suffix: the value is what lies between, and only one
// reading exists.
bool NamePattern::ReadFramed(std::string_view text, std::vector<ReadValue>* values,
                             std::uint64_t& steps) const {
  std::string_view prefix;
  std::string_view suffix;
  const NamePiece* value = nullptr;
  for (const NamePiece& piece : pieces_) {
    if (piece.value >= 0) {
      value = &piece;
    } else if (value == nullptr) {
      prefix = piece.text;
    } else {
      suffix = piece.text;
    }
  }
  steps += prefix.size() + suffix.size();
  if (text.size() < prefix.size() + suffix.size()) return false;
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  if (text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string_view middle = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (!IsValue(middle, value->grammar, steps)) return false;
  if (values != nullptr) values->assign(1, ReadValue{true, middle});
  return true;
}

namespace {

// Where `literal` occurs in `text`: bit p of `at` (from bit 0 of word 0) set
// for each position p it starts at, found by Knuth-Morris-Pratt in time
// linear in both.
void FindOccurrences(std::string_view literal, std::string_view text, std::uint64_t* at,
                     std::uint64_t& steps) {
  const std::size_t m = literal.size();
  steps += m + text.size();
  boost::container::small_vector<std::size_t, 64> border(m, 0);  // longest proper border of each prefix
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && literal[i] != literal[k]) k = border[k - 1];
    if (literal[i] == literal[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != literal[k]) k = border[k - 1];
    if (text[i] == literal[k]) ++k;
    if (k == m) {
      const std::size_t begin = i + 1 - m;
      at[begin / 64] |= std::uint64_t{1} << (begin % 64);
      k = border[k - 1];
    }
  }
}

}  // namespace

// Why this is linear and never backtracks: the pattern is a nondeterministic
// automaton of S states (the boundaries between pieces and about two states
// per value; literal text is a jump between two boundaries, taken where the
// text holds it, which Knuth-Morris-Pratt finds once per reading), and a
// component of n characters is read once forwards and once backwards, each
// time carrying the set of states that some way of reading has reached. A set
// is kept closed under epsilons and jumps as it grows: a state joins it at
// most once per position, with what its epsilons reach (forwards) or what
// reaches it by epsilons (backwards), and the walk stops at a state already
// in; a jump marks its far boundary at the position it lands on. Each
// position so costs O(S), the work is O(n * S + the literal text) however
// many ways of reading exist, and the memory O(n * pieces / 64 + S). Pieces
// that a backtracking matcher would retry (adjacent values, optional minors)
// cost no more than any other state. The forward pass keeps, per position,
// which boundaries were reached; the backward pass, which boundaries can
// still reach the end. A boundary that is both at a position lies on a
// complete reading there. A value piece is determined when its two
// boundaries each lie on complete readings at exactly one position: every
// reading then gives it the same text.
bool NamePattern::ReadAutomaton(std::string_view text, std::vector<ReadValue>* values,
                                std::uint64_t& steps) const {
  const std::size_t n = text.size();
  const std::size_t positionWords = (n + 1 + 63) / 64;
  const std::size_t boundaryCount = boundaries_.size();
  const std::size_t boundaryWords = (boundaryCount + 63) / 64;
  // Where each literal piece occurs.
  boost::container::small_vector<std::uint64_t, 16> occurs(literalPieces_.size() * positionWords, 0);
  for (std::size_t row = 0; row < literalPieces_.size(); ++row) {
    FindOccurrences(pieces_[literalPieces_[row]].text, text, &occurs[row * positionWords], steps);
  }
  // Whether the literal piece after boundary b occurs at `position`, and its
  // length; 0 when no literal follows b there.
  auto jump = [&](std::size_t b, std::size_t position) -> std::size_t {
    if (b >= pieces_.size() || literalRow_[b] < 0) return 0;
    const std::size_t row = static_cast<std::size_t>(literalRow_[b]);
    if (!((occurs[row * positionWords + position / 64] >> (position % 64)) & 1u)) return 0;
    return pieces_[b].text.size();
  };
  auto bit = [](std::size_t index) { return std::uint64_t{1} << (index % 64); };
  // Boundaries reached from the start, per position.
  boost::container::small_vector<std::uint64_t, 64> forward((n + 1) * boundaryWords, 0);
  auto reachedAt = [&](std::size_t position, std::size_t b) {
    return ((forward[position * boundaryWords + b / 64] >> (b % 64)) & 1u) != 0;
  };
  std::size_t lastLanding = 0;  // the furthest position a jump has reached
  // A state and the states its epsilons lead to, at `position`; a state
  // already in the set has what follows it in the set already. A boundary
  // is recorded, and the literal after it, where it occurs, jumps ahead.
  auto addForward = [&](StateSet& set, int state, std::size_t position) {
    for (int s = state; s >= 0 && !set.Has(static_cast<std::size_t>(s));
         s = states_[static_cast<std::size_t>(s)].epsilon) {
      set.Set(static_cast<std::size_t>(s));
      ++steps;
      const int b = boundaryOf_[static_cast<std::size_t>(s)];
      if (b < 0) continue;
      const auto boundary = static_cast<std::size_t>(b);
      forward[position * boundaryWords + boundary / 64] |= bit(boundary);
      if (const std::size_t length = jump(boundary, position)) {
        const std::size_t landing = position + length;
        forward[landing * boundaryWords + (boundary + 1) / 64] |= bit(boundary + 1);
        lastLanding = std::max(lastLanding, landing);
      }
    }
  };
  // The boundaries marked at `position` (by jumps landing there), into the set.
  auto addMarked = [&](StateSet& set, const boost::container::small_vector<std::uint64_t, 64>& marks,
                       std::size_t position, auto&& add) {
    for (std::size_t w = 0; w < boundaryWords; ++w) {
      for (std::uint64_t bits = marks[position * boundaryWords + w]; bits != 0; bits &= bits - 1) {
        const std::size_t b = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        add(set, boundaries_[b], position);
      }
    }
  };

  // Two sets, the current one and the next, swapped by pointer.
  StateSet first(words_);
  StateSet second(words_);
  StateSet* current = &first;
  StateSet* next = &second;
  addForward(*current, boundaries_.front(), 0);
  for (std::size_t i = 0;; ++i) {
    addMarked(*current, forward, i, addForward);
    if (i == n) break;
    next->Clear();
    steps += 2 * words_;  // clearing the set and scanning the current one
    current->ForEach([&](std::size_t s) {
      const State& state = states_[s];
      for (int e = 0; e < state.edgeCount; ++e) {
        ++steps;
        if (Accepts(state.edges[e], text[i])) addForward(*next, state.edges[e].target, i + 1);
      }
    });
    std::swap(current, next);
    if (current->Empty() && lastLanding <= i + 1 &&
        std::all_of(&forward[(i + 1) * boundaryWords], &forward[(i + 1) * boundaryWords] + boundaryWords,
                    [](std::uint64_t w) { return w == 0; })) {
      return false;  // no way goes on, and none lands further on
    }
  }
  if (!reachedAt(n, boundaryCount - 1)) return false;
  if (values == nullptr) return true;

  // Backwards: boundaries from which the rest of the text can be read to the
  // end, per position, marked ahead by jumps back over a literal.
  boost::container::small_vector<std::uint64_t, 64> backward((n + 1) * boundaryWords, 0);
  boost::container::small_vector<int, 16> liveCount(boundaryCount, 0);
  boost::container::small_vector<std::size_t, 16> livePosition(boundaryCount, 0);
  auto recordLive = [&](std::size_t position) {
    for (std::size_t b = 0; b < boundaryCount; ++b) {
      const bool live = (backward[position * boundaryWords + b / 64] >> (b % 64)) & 1u;
      if (live && reachedAt(position, b) && liveCount[b] < 2) {
        ++liveCount[b];
        livePosition[b] = position;
      }
    }
  };
  // A state and the states whose epsilons lead to it, directly or not, at
  // `position`; a state already in the set has those in the set already.
  boost::container::small_vector<int, 16> pending;
  auto addBackward = [&](StateSet& set, int state, std::size_t position) {
    if (set.Has(static_cast<std::size_t>(state))) return;
    set.Set(static_cast<std::size_t>(state));
    ++steps;
    pending.push_back(state);
    while (!pending.empty()) {
      const auto reached = static_cast<std::size_t>(pending.back());
      pending.pop_back();
      const int b = boundaryOf_[reached];
      if (b >= 0) {
        const auto boundary = static_cast<std::size_t>(b);
        backward[position * boundaryWords + boundary / 64] |= bit(boundary);
        // The literal before the boundary, where it ends here.
        if (boundary > 0 && literalRow_[boundary - 1] >= 0) {
          const std::size_t length = pieces_[boundary - 1].text.size();
          if (length <= position && jump(boundary - 1, position - length) != 0) {
            backward[(position - length) * boundaryWords + (boundary - 1) / 64] |= bit(boundary - 1);
          }
        }
      }
      for (std::size_t k = epsilonSourcesBegin_[reached]; k < epsilonSourcesBegin_[reached + 1]; ++k) {
        const int source = epsilonSources_[k];
        if (set.Has(static_cast<std::size_t>(source))) continue;
        set.Set(static_cast<std::size_t>(source));
        ++steps;
        pending.push_back(source);
      }
    }
  };
  current->Clear();
  addBackward(*current, boundaries_.back(), n);
  for (std::size_t i = n;; --i) {
    addMarked(*current, backward, i, addBackward);
    recordLive(i);
    if (i == 0) break;
    next->Clear();
    steps += 2 * words_;
    current->ForEach([&](std::size_t t) {
      for (std::size_t k = incomingBegin_[t]; k < incomingBegin_[t + 1]; ++k) {
        const auto [source, edge] = incoming_[k];
        ++steps;
        if (Accepts(states_[static_cast<std::size_t>(source)].edges[edge], text[i - 1])) {
          addBackward(*next, source, i - 1);
        }
      }
    });
    std::swap(current, next);
  }

  values->clear();
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    if (pieces_[p].value < 0) continue;
    ReadValue read;
    if (liveCount[p] == 1 && liveCount[p + 1] == 1) {
      read.determined = true;
      read.text = text.substr(livePosition[p], livePosition[p + 1] - livePosition[p]);
    }
    values->push_back(read);
  }
  return true;
}

}  // namespace detail
}  // namespace OxInstallCommonUtils
