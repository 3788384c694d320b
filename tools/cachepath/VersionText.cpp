// Reading a version typed on the command line: the written forms, checked
// before the library's parsers see the text.

#include "VersionText.h"

#include <climits>
#include <optional>
#include <string_view>
#include <vector>

namespace cachepath {

const char* const kVersionTextExamples =
    "SP16a_1234, 16a_1234, 16.1, SP16a, SP16a.1234, ServicePack:3B, 16a or "
    "V11B80SP16a_1234:UP2_5678";

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Walks one candidate form over the text; every reader advances only on a match.
struct Scanner {
  explicit Scanner(std::string_view input) : text(input) {}

  std::string_view text;
  std::size_t pos = 0;
  std::vector<std::string_view> numbers;  // digit runs, checked for range after a match

  bool AtEnd() const { return pos == text.size(); }
  bool Literal(std::string_view literal) {
    if (text.substr(pos, literal.size()) != literal) return false;
    pos += literal.size();
    return true;
  }
  bool Number() {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    if (pos == start) return false;
    numbers.push_back(text.substr(start, pos - start));
    return true;
  }
  bool OptionalLetter() {
    if (pos < text.size() && IsLetter(text[pos])) ++pos;
    return true;
  }
  bool OptionalTag() { return Literal("SP") || Literal("ServicePack:") || true; }
  // Service-pack settings form: [tag] major [letter] _ transaction id.
  bool SpSettings() { return OptionalTag() && Number() && OptionalLetter() && Literal("_") && Number(); }
  // Optional update pack at the end: :UP number _ transaction id.
  bool UpSuffixThenEnd(std::string_view& up) {
    if (AtEnd()) return true;
    if (!Literal(":UP")) return false;
    const std::size_t start = pos;
    if (!(Number() && Literal("_") && Number() && AtEnd())) return false;
    up = text.substr(start);
    return true;
  }
};

struct Match {
  VersionTextForm form;
  std::string_view sp;  // the piece for the service-pack parser
  std::string_view up;  // the update-pack settings piece, or empty
  std::vector<std::string_view> numbers;
};

std::optional<Match> MatchFull(std::string_view text) {
  Scanner s(text);
  if (!(s.Literal("V") && s.Number() && s.Literal("B") && s.Number())) return std::nullopt;
  const std::size_t spStart = s.pos;
  // The tag is required here: in V11B8016_7 the build would swallow the major.
  if (!(s.Literal("SP") || s.Literal("ServicePack:"))) return std::nullopt;
  s.pos = spStart;
  if (!s.SpSettings()) return std::nullopt;
  const std::string_view sp = text.substr(spStart, s.pos - spStart);
  std::string_view up;
  if (!s.UpSuffixThenEnd(up)) return std::nullopt;
  return Match{VersionTextForm::kFull, sp, up, std::move(s.numbers)};
}

std::optional<Match> MatchSettings(std::string_view text) {
  Scanner s(text);
  if (!s.SpSettings()) return std::nullopt;
  const std::string_view sp = text.substr(0, s.pos);
  std::string_view up;
  if (!s.UpSuffixThenEnd(up)) return std::nullopt;
  return Match{VersionTextForm::kSettings, sp, up, std::move(s.numbers)};
}

std::optional<Match> MatchDotted(std::string_view text) {
  Scanner s(text);
  if (!(s.Number() && s.Literal(".") && s.Number() && s.AtEnd())) return std::nullopt;
  return Match{VersionTextForm::kDotted, text, {}, std::move(s.numbers)};
}

std::optional<Match> MatchName(std::string_view text) {
  Scanner s(text);
  // Only a tagged name carries ".transaction"; the library reads a bare 12.5 as major 12.
  const bool tagged = s.Literal("SP") || s.Literal("ServicePack:");
  if (!(s.Number() && s.OptionalLetter())) return std::nullopt;
  if (tagged && s.Literal(".") && !s.Number()) return std::nullopt;
  if (!s.AtEnd()) return std::nullopt;
  return Match{VersionTextForm::kServicePackName, text, {}, std::move(s.numbers)};
}

// The value of a digit run, or nothing above INT_MAX.
std::optional<int> ToInt(std::string_view digits) {
  long long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

const char* VersionTextFormName(VersionTextForm form) {
  switch (form) {
    case VersionTextForm::kSettings: return "service-pack settings form";
    case VersionTextForm::kDotted: return "dotted form";
    case VersionTextForm::kServicePackName: return "service-pack name";
    case VersionTextForm::kFull: return "full form";
  }
  return "unknown form";
}

bool ParseVersionText(const std::string& text, FullVersion& out, std::string& error,
                      VersionTextForm* form) {
  const std::string_view trimmed = Trim(text);
  const std::string quoted = "'" + text + "'";
  std::optional<Match> match = MatchFull(trimmed);
  if (!match) match = MatchSettings(trimmed);
  if (!match) match = MatchDotted(trimmed);
  if (!match) match = MatchName(trimmed);
  if (!match) {
    error = quoted + " is not a version; expected a form such as " + kVersionTextExamples;
    return false;
  }
  for (std::string_view digits : match->numbers) {
    if (!ToInt(digits)) {
      error = quoted + " is not a version: the number " + std::string(digits) +
              " is larger than " + std::to_string(INT_MAX);
      return false;
    }
  }

  // The pieces are known to be well formed, so the library's parsers read
  // exactly the numbers checked above.
  FullVersion version;
  switch (match->form) {
    case VersionTextForm::kFull:
      version.Set(VF_VERSION, *ToInt(match->numbers[0]));
      version.Set(VF_BUILD, *ToInt(match->numbers[1]));
      [[fallthrough]];
    case VersionTextForm::kSettings:
      version.set_formatted_str(FS_SP_REGISTRY, std::string(match->sp));
      if (!match->up.empty()) version.set_formatted_str(FS_UP_REGISTRY, std::string(match->up));
      break;
    case VersionTextForm::kDotted: {
      const int minorNumber = *ToInt(match->numbers[1]);
      if (minorNumber > 26) {
        error = quoted + " is not a version: the minor number " + std::to_string(minorNumber) +
                " is above 26 (z)";
        return false;
      }
      version.set_formatted_str(FS_SP_DOTTED, std::string(match->sp));
      break;
    }
    case VersionTextForm::kServicePackName:
      version.sp->SetSPName(std::string(match->sp).c_str());
      break;
  }
  out = version;
  if (form) *form = match->form;
  return true;
}

}  // namespace cachepath
