#ifndef OXINSTALLCOMMONUTILS_SRC_READER_NAMEPATTERN_H
#define OXINSTALLCOMMONUTILS_SRC_READER_NAMEPATTERN_H

// Reading a name back: the pieces a format string makes of its values, and a
// pattern of literal text and key values matched against one path component
// in time linear in the component's length times the pattern's pieces, plus
// its literal text, and memory linear in each. Internal: not installed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OxInstallCommonUtils {
namespace detail {

/// What text a key's value can be.
enum class ValueGrammar : std::uint8_t {
  kText,    ///< one or more characters of any kind
  kNumber,  ///< an optional sign ('+' or '-') and one or more decimal digits
  kMinor,   ///< one letter (a to z, A to Z), or nothing
};

/// One piece of a name: literal text, or a value.
struct NamePiece {
  std::string text;  ///< the literal text; unused for a value
  int value = -1;    ///< for a value: its number, chosen by the caller; -1 for text
  ValueGrammar grammar = ValueGrammar::kText;
};

/// What a reading says of one value piece: its text when every way of reading
/// the component gives it the same place, else nothing.
struct ReadValue {
  bool determined = false;
  std::string_view text;  ///< a view into the component read
};

/// Splits what `format` makes of `count` values into literal text and value
/// numbers (0 to count-1, in the order the format places them; a positional
/// directive may place one twice or not at all), as FillFormat renders it.
/// False, with `reason` for a message, when FillFormat fails for `count`
/// values, or when its output depends on the values in any other way than by
/// containing them whole (a width that pads, a precision that cuts, a
/// conversion of one character): such a name cannot be read back.
bool SplitFormat(const char* format, std::size_t count, std::vector<NamePiece>& pieces,
                 std::string& reason);

/// A name as pieces, matched against one path component. Adjacent value
/// pieces, and values whose grammar admits what follows them, can make a
/// component readable in several ways; Read then finds whether any way
/// exists and which values all ways agree on, without trying the ways one by
/// one.
class NamePattern {
 public:
  static constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

  explicit NamePattern(std::vector<NamePiece> pieces);

  /// Whether `text` reads as this pattern. When it does, and `values` is not
  /// null, values->at(i) tells what the i-th value piece (in piece order) holds.
  /// `steps` grows by the work done: one per character compared (literal text
  /// is looked for once per reading, in time linear in it and the text), per
  /// (position, state) transition tried, per state added to a set and per 64
  /// states of a set scanned. A text longer than MaxLength() or shorter than
  /// MinLength() costs one step.
  bool Read(std::string_view text, std::vector<ReadValue>* values, std::uint64_t& steps) const;

  /// The number of value pieces.
  std::size_t ValueCount() const { return valueCount_; }
  /// The pieces, literal text merged.
  const std::vector<NamePiece>& Pieces() const { return pieces_; }
  /// The length of the shortest text that reads as this pattern.
  std::size_t MinLength() const { return minLength_; }
  /// Texts longer than this never read as this pattern (kUnbounded at first).
  std::size_t MaxLength() const { return maxLength_; }
  void SetMaxLength(std::size_t maxLength) { maxLength_ = maxLength; }

 private:
  enum class Shape : std::uint8_t { kLiteral, kFramedValue, kAutomaton };
  enum class CharClass : std::uint8_t { kDigit, kSign, kLetter, kAny };
  struct Edge {
    CharClass type;
    int target;
  };
  struct State {
    Edge edges[2];
    int edgeCount = 0;
    int epsilon = -1;  // always a later state
  };

  static bool Accepts(const Edge& edge, char c);
  void AddEdge(int from, CharClass type, int to);
  int AddState();
  void IndexEdges();
  bool ReadLiteral(std::string_view text, std::uint64_t& steps) const;
  bool ReadFramed(std::string_view text, std::vector<ReadValue>* values,
                  std::uint64_t& steps) const;
  bool ReadAutomaton(std::string_view text, std::vector<ReadValue>* values,
                     std::uint64_t& steps) const;

  std::vector<NamePiece> pieces_;
  std::size_t valueCount_ = 0;
  std::size_t minLength_ = 0;
  std::size_t maxLength_ = kUnbounded;
  Shape shape_ = Shape::kLiteral;
  std::vector<State> states_;
  std::vector<int> boundaries_;  // state before piece i; the last one accepts
  std::vector<int> boundaryOf_;  // per state, its index in boundaries_, or -1
  // The literal pieces, in order, and per piece its index among them (or -1).
  std::vector<std::size_t> literalPieces_;
  std::vector<int> literalRow_;
  std::size_t words_ = 0;        // 64-bit words of a set of states
  // The edges into each state: incoming_[incomingBegin_[t] .. incomingBegin_[t+1]).
  std::vector<std::pair<int, int>> incoming_;  // source state, edge index
  std::vector<std::size_t> incomingBegin_;
  // The states whose epsilon leads to each state, the same way.
  std::vector<int> epsilonSources_;
  std::vector<std::size_t> epsilonSourcesBegin_;
};

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_NAMEPATTERN_H
