// The decoder against the W3C XML conformance suite (tests/xmlconf): every
// document that is not well-formed refused with a reason and a place, every
// well-formed one decoded or refused only by policy.

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Document {
  std::string id;
  std::string type;  // not-wf, valid or invalid
  std::string path;
};

std::vector<Document> Selection() {
  std::ifstream listing(std::string(OXICU_XMLCONF_DIR) + "/selection.tsv");
  std::vector<Document> documents;
  std::string line;
  while (std::getline(listing, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Document document;
    std::getline(fields, document.id, '\t');
    std::getline(fields, document.type, '\t');
    std::getline(fields, document.path, '\t');
    documents.push_back(document);
  }
  return documents;
}

bool IsUtf16BigEndian(const std::string& bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
}

// The document as a caller hands it over: UTF-16LE (after its mark) converted
// to UTF-8 as XmlFileTool converts it, any other file byte for byte, a UTF-8
// mark included.
std::string Text(const std::string& path) {
  using namespace OxInstallCommonUtils;
  if (XmlFileTool::getfiletype(path) == UTF16LE_WITH_BOM) {
    std::string text;
    EXPECT_TRUE(XmlFileTool::readfileintobuffer(path, text, UTF16LE_WITH_BOM));
    return text;
  }
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsAsciiNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
bool IsAsciiName(char c) {
  return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The position after the markup that starts at `at` ('<' of a comment, an
// instruction or a document type declaration), or npos.
std::size_t SkipPrologMarkup(const std::string& text, std::size_t at) {
  if (text.compare(at, 4, "<!--") == 0) {
    const std::size_t end = text.find("-->", at + 4);
    return end == std::string::npos ? end : end + 3;
  }
  if (text.compare(at, 2, "<?") == 0) {
    const std::size_t end = text.find("?>", at + 2);
    return end == std::string::npos ? end : end + 2;
  }
  int brackets = 0;  // <!DOCTYPE ... [ ... ]>, whose comments may hold quotes
  char quote = 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (text.compare(i, 4, "<!--") == 0 || text.compare(i, 2, "<?") == 0) {
      i = SkipPrologMarkup(text, i);
      if (i == std::string::npos) return i;
      --i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// `text` with its root element renamed to `name`, so that the decoder walks
// the whole document. With `anyName` false, unchanged where the root's name is
// not a plain ASCII name (a malformed name must stay malformed); unchanged
// where no root is found. The closing tag renamed is the last one of that name.
std::string RenameRoot(const std::string& text, const std::string& name, bool anyName, bool& renamed) {
  renamed = false;
  std::size_t at = 0;
  for (;;) {
    at = text.find('<', at);
    if (at == std::string::npos || at + 1 >= text.size()) return text;
    if (text[at + 1] != '!' && text[at + 1] != '?') break;
    at = SkipPrologMarkup(text, at);
    if (at == std::string::npos) return text;
  }
  std::size_t end = at + 1;
  if (anyName) {
    while (end < text.size() && !std::strchr(" \t\r\n/>", text[end])) ++end;
  } else {
    if (!IsAsciiNameStart(text[end])) return text;
    while (end < text.size() && IsAsciiName(text[end])) ++end;
    if (end < text.size() && !std::strchr(" \t\r\n/>", text[end])) return text;
  }
  const std::string old = text.substr(at + 1, end - at - 1);
  std::string out = text.substr(0, at + 1) + name + text.substr(end);
  for (std::size_t close = out.rfind("</" + old); close != std::string::npos;
       close = close == 0 ? std::string::npos : out.rfind("</" + old, close - 1)) {
    std::size_t after = close + 2 + old.size();
    while (after < out.size() && std::strchr(" \t\r\n", out[after])) ++after;
    if (after < out.size() && out[after] == '>') {
      out.replace(close + 2, old.size(), name);
      break;
    }
  }
  renamed = true;
  return out;
}

// Counts what the decoder reports, so that the reporting path runs too.
struct Counter : RkDecodeObserver {
  std::size_t heard = 0;
  void element(const RkMessageBase&, const RkMessageBase*, unsigned, std::size_t) override { ++heard; }
  void attribute(const RkMessageBase&, unsigned, std::size_t) override { ++heard; }
  void ignored(const RkMessageBase&, Ignored, std::string_view, std::size_t) override { ++heard; }
};

// True when `error` names a place inside `text` (or just after its end).
bool PlaceIsInText(const RkDecodeError& error, const std::string& text) {
  std::size_t line = 1;
  std::size_t start = 0;
  while (line < error.line) {
    const std::size_t next = text.find('\n', start);
    if (next == std::string::npos) return false;
    start = next + 1;
    ++line;
  }
  const std::size_t lineEnd = std::min(text.find('\n', start), text.size());
  return error.line >= 1 && error.column >= 1 && start + error.column - 1 <= lineEnd;
}

constexpr char kDeclaresUtf16[] = "rmt-e2e-61";

TEST(XmlConformance, NotWellFormedRefusedWellFormedDecoded) {
  const std::vector<Document> documents = Selection();
  ASSERT_FALSE(documents.empty()) << "no selection.tsv in " << OXICU_XMLCONF_DIR;
  std::map<std::string, int> tally;
  for (const Document& document : documents) {
    SCOPED_TRACE(document.id + " (" + document.type + ") " + document.path);
    const std::string file = Text(std::string(OXICU_XMLCONF_DIR) + "/" + document.path);
    bool renamed = false;
    const bool wellFormed = document.type != "not-wf";
    const std::string text = RenameRoot(file, "UpdatePatches_Folder", wellFormed, renamed);
    XMLDecoder decoder;
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
    const RkDecodeError error = decoder.lastError();
    // The reporting path decides alike.
    Counter counter;
    std::unique_ptr<RkMessageBase> observed(decoder.unSerialize(text, counter));
    EXPECT_EQ(static_cast<bool>(observed), static_cast<bool>(message));
    EXPECT_EQ(decoder.lastError().code, error.code);
    EXPECT_EQ(decoder.lastError().message, error.message);

    static const char* const kCodes[] = {
        "Ok",           "Malformed",          "NoRootElement",       "OutsideRootElement", "BadReference",
        "InvalidCharacter", "UndefinedEntity", "DuplicateAttribute", "LessThanInAttribute",
        "UnknownRootElement", "UnknownValue",  "BadInteger",         "TooDeep",            "DtdEntity"};
    const std::string outcome = message ? "decoded" : std::string("refused ") + kCodes[static_cast<int>(error.code)];
    ++tally[document.type + " " + outcome];
    if (document.id == kDeclaresUtf16) {
      // 8-bit text that declares UTF-16: not well-formed as a file, but the
      // decoder is handed text as UTF-8, and a UTF-16 file converted on
      // reading keeps its declaration, so it cannot tell the two apart.
      EXPECT_NE(text.find("encoding=\"UTF-16\""), std::string::npos);
      EXPECT_TRUE(message) << error.message;
      continue;
    }
    if (!wellFormed) {
      EXPECT_FALSE(message) << "accepted";
      if (message) continue;
      EXPECT_FALSE(error.message.empty());
      EXPECT_TRUE(PlaceIsInText(error, text)) << error.line << ":" << error.column << ": " << error.message;
      // The whole document was read before the root's name was judged.
      EXPECT_NE(error.code, RkDecodeStatus::UnknownRootElement) << error.message;
      continue;
    }
    if (message) continue;
    if (IsUtf16BigEndian(file)) {  // UTF-16BE is not read
      EXPECT_NE(error.message.find("UTF-16BE"), std::string::npos) << error.message;
      continue;
    }
    EXPECT_TRUE(renamed);
    EXPECT_EQ(error.code, RkDecodeStatus::DtdEntity) << error.line << ":" << error.column << ": " << error.message;
  }
  for (const auto& [outcome, count] : tally) std::cout << outcome << ": " << count << '\n';
}

}  // namespace
