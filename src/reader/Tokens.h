#ifndef OXINSTALLCOMMONUTILS_SRC_READER_TOKENS_H
#define OXINSTALLCOMMONUTILS_SRC_READER_TOKENS_H

// How a list inside one attribute is split: the one tokenizer behind GetTokens,
// the OS filter and the Key lists. Internal: not installed.

#include <cstddef>
#include <string_view>

namespace OxInstallCommonUtils {
namespace detail {

/// What joins the items of a list inside one attribute.
constexpr std::string_view kListSeparator = "|";

/// Calls `visit(token)` for each token of `text`, in order, until a call returns
/// true; true when one did. The text is cut at every character of `separators`;
/// the separators and the empty pieces are dropped, and no token is trimmed.
/// Tokens are views into `text`.
template <class Visit>
bool ForEachToken(std::string_view text, std::string_view separators, Visit&& visit) {
  // One separator (the usual "|") is found with a plain character search.
  const bool single = separators.size() == 1;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = single ? text.find(separators[0], begin) : text.find_first_of(separators, begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin && visit(text.substr(begin, end - begin))) return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace detail
}  // namespace OxInstallCommonUtils

#endif  // OXINSTALLCOMMONUTILS_SRC_READER_TOKENS_H
