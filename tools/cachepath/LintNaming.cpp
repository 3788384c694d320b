// Lint rules on how elements are named and filtered: Name, Key and
// formatString (keys known somewhere, as many values as keys), Variable and
// checkValue (a query key, at least one alternative).

#include "LintRules.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <cstring>

namespace cachepath::lint {
namespace {

// The "|" tokens of a list attribute, as the reader splits them.
std::vector<std::string> Tokens(const char* text) {
  return OxInstallCommonUtils::GetTokens(text, "|");
}

}  // namespace

// Each distinct checkValue text is split once and cached, so the naming and role rules share one
// split per text.
const std::vector<std::string>& Alternatives::Of(const char* checkValue) {
  auto [entry, added] = split_.try_emplace(checkValue);
  if (added) entry->second = Tokens(checkValue);
  return entry->second;
}

// The keys a query sets: OSNAME and, for a version, the version keys.
std::set<std::string, std::less<>> NamingRules::QueryKeys() {
  // Only the key names of this context are kept; the values it fills in play no part.
  FullVersion version{_SPVersion(1)};
  const OxInstallCommonUtils::sPathCalculation context(std::string(), version);
  std::set<std::string, std::less<>> keys;
  for (const auto& entry : context.keys) keys.insert(entry.first);
  return keys;
}

void NamingRules::StartFolderStruct(const UpdatePatches::FolderStruct& structure) {
  using UpdatePatches::FolderStruct;
  using UpdatePatches::KeyValueList;
  using UpdatePatches::KeyValuePair;
  // The keys a Key may name: the query's, the document's defaults, and the
  // one every caller passes.
  knownKeys_ = queryKeys_;
  knownKeys_.insert("MEDIAROOT");
  // Key texts are cached per structure because the known keys include this structure's defaults,
  // so a key's problems can differ between FolderStructs.
  keyTexts_.clear();
  if (const KeyValueList* defaults = structure.getObjectAccessor(FolderStruct::kDefaultValues)) {
    for (const KeyValuePair& entry : defaults->getlistobject(KeyValueList::kKeyValue)) {
      // A default without Name adds no known key and is warned about at its own element.
      if (const char* name = entry.getcstr(KeyValuePair::kName)) {
        knownKeys_.insert(name);
      } else {
        findings_.Report(Severity::Warning, outline_.NodeOf(entry),
                         "'KeyValue' without Name is ignored");
      }
    }
  }
}

// How an element is named and filtered.
template <class Item>
void NamingRules::CheckItem(const Item& item, const char* kind) {
  const std::size_t node = outline_.NodeOf(item);
  const char* name = item.getcstr(Item::kName);
  const char* key = item.getcstr(Item::kKey);
  const char* variable = item.getcstr(Item::kVariable);
  const char* checkValue = item.getcstr(Item::kcheckValue);
  const char* format = item.getcstr(Item::kformatString);

  // Example: a File with none of the three gives "'File' has no Name, Key or Variable: its file
  // name is '*.*'".
  if (name == nullptr && key == nullptr && variable == nullptr) {
    findings_.Report(Severity::Warning, node,
                     Quoted(kind) + " has no Name, Key or Variable: its " +
                         (std::strcmp(kind, "File") == 0 ? "file name is '*.*'"
                                                         : "path element is '*'"));
  }
  // Name wins, so the warning points at the Key attribute, which has no effect.
  if (name != nullptr && key != nullptr) {
    findings_.ReportAttribute(
        Severity::Warning, item, Item::kKey,
        Quoted(kind) + " has both Name and Key: Name names it and Key is never used");
  }
  // formatString is only used when Key names the element: a Name makes it unused, and without a
  // Key there is nothing to fill.
  if (format != nullptr && (name != nullptr || key == nullptr)) {
    findings_.ReportAttribute(
        Severity::Warning, item, Item::kformatString,
        "formatString " + Quoted(format) + " is never used: " +
            (name != nullptr ? "Name names the element" : "there is no Key to fill it"));
  }
  // Key is checked only when it is what names the element.
  if (name == nullptr && key != nullptr) CheckKey(item, key, format);
  // named tells CheckVariable whether a Name or Key already names the element, so an unfiltered
  // Variable would name nothing.
  if (variable != nullptr) CheckVariable(item, variable, checkValue, name != nullptr || key != nullptr);
  if (checkValue != nullptr && variable == nullptr) {
    findings_.ReportAttribute(Severity::Warning, item, Item::kcheckValue,
                              "checkValue without Variable is ignored: the element is never filtered");
  }
}

// Example: "A|B" is a list with names {A, B}; "OSNAME" is a single name. Each name outside
// knownKeys_ gets a problem text, with a suggestion when a close known name exists.
const NamingRules::KeyText& NamingRules::KeyTextOf(const char* key) {
  auto [entry, added] = keyTexts_.try_emplace(key);
  if (!added) return entry->second;
  KeyText& text = entry->second;
  text.list = std::strchr(key, '|') != nullptr;
  text.names = text.list ? Tokens(key) : std::vector<std::string>{key};
  for (const std::string& name : text.names) {
    if (knownKeys_.count(name) != 0) continue;
    const std::vector<std::string_view> candidates(knownKeys_.begin(), knownKeys_.end());
    const std::string_view near = RkClosestName(name, candidates);
    text.problems.push_back("key " + Quoted(name) +
                            " is neither a query key, a default value of the document nor MEDIAROOT" +
                            (near.empty() ? std::string() : "; did you mean " + Quoted(near) + "?"));
  }
  return text;
}

// The result depends only on the format text, so it is cached across structures; values below zero
// mean the format is refused, with the reason in error.
const NamingRules::FormatText& NamingRules::FormatTextOf(const char* format) {
  auto [entry, added] = formatTexts_.try_emplace(format);
  if (added) {
    entry->second.values = OxInstallCommonUtils::FormatStringValues(format, entry->second.error);
  }
  return entry->second;
}

template <class Item>
void NamingRules::CheckKey(const Item& item, const char* key, const char* format) {
  const KeyText& text = KeyTextOf(key);
  // A '|' key that yields no tokens names nothing, so no further check applies.
  if (text.list && text.names.empty()) {
    findings_.ReportAttribute(Severity::Warning, item, Item::kKey,
                              "Key " + Quoted(key) + " names no key: the path element is '*'");
    return;
  }
  // The format must take one value per listed key: Key "A|B" with a format taking 1 value gives an
  // error "takes 1 value but Key 'A|B' lists 2 keys".
  if (format != nullptr) {
    const FormatText& filled = FormatTextOf(format);
    const std::size_t keys = text.names.size();
    if (filled.values < 0) {
      findings_.ReportAttribute(Severity::Error, item, Item::kformatString,
                                "formatString " + Quoted(format) + " is refused: " + filled.error);
    } else if (static_cast<std::size_t>(filled.values) != keys) {
      findings_.ReportAttribute(
          Severity::Error, item, Item::kformatString,
          "formatString " + Quoted(format) + " takes " + std::to_string(filled.values) +
              (filled.values == 1 ? " value" : " values") + " but Key " + Quoted(key) +
              " lists " + std::to_string(keys) + (keys == 1 ? " key" : " keys"));
    }
  } else if (text.list) {
    // Without a formatString the whole text is one key name, so the per-token problems are not
    // reported, since they describe tokens the reader does not use.
    findings_.ReportAttribute(
        Severity::Warning, item, Item::kKey,
        "Key " + Quoted(key) + " lists " + std::to_string(text.names.size()) +
            " keys but has no formatString: the whole text is taken as one key name");
    return;
  }
  // Unknown-key warnings are reported for a single key, or for a list that has a formatString,
  // whether or not its count matches.
  for (const std::string& problem : text.problems) {
    findings_.ReportAttribute(Severity::Warning, item, Item::kKey, problem);
  }
}

template <class Item>
void NamingRules::CheckVariable(const Item& item, const char* variable, const char* checkValue,
                                bool named) {
  // An empty alternative list is an error whatever the Variable is, since the element can then
  // never be chosen.
  if (checkValue != nullptr && alternatives_.Of(checkValue).empty()) {
    findings_.ReportAttribute(Severity::Error, item, Item::kcheckValue,
                              "checkValue " + Quoted(checkValue) +
                                  " lists no alternative: the element is never chosen");
  }
  // The reader looks a Variable up among the query's keys only.
  if (queryKeys_.count(std::string_view(variable)) != 0) return;
  if (checkValue == nullptr && named) return;  // neither filter nor name: unused
  // The message lists every query key; a suggestion is added only when RkClosestName returns a
  // non-empty name.
  const std::vector<std::string_view> candidates(queryKeys_.begin(), queryKeys_.end());
  const std::string_view near = RkClosestName(variable, candidates);
  findings_.ReportAttribute(
      Severity::Warning, item, Item::kVariable,
      "Variable " + Quoted(variable) + " is not a query key (" + List(candidates) + "): " +
          (checkValue != nullptr ? "the filter never passes"
                                 : "the element is named " + Quoted(variable) + " itself") +
          (near.empty() ? std::string() : "; did you mean " + Quoted(near) + "?"));
}

// The kind "Directory" selects the '*' wording in CheckItem, and "File" selects '*.*'.
void NamingRules::Check(const UpdatePatches::Folder& folder) { CheckItem(folder, "Directory"); }

void NamingRules::Check(const UpdatePatches::File& file) { CheckItem(file, "File"); }

}  // namespace cachepath::lint
