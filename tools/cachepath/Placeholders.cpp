// Placeholders left in printed paths, and the keys that would resolve them.

#include "Placeholders.h"

#include "Exit.h"
#include "JsonOutput.h"
#include "Session.h"
#include "TextOutput.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

namespace cachepath {
namespace {

using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::sPathCalculation;
using UpdatePatches::File;
using UpdatePatches::Folder;

constexpr const char* kVersionKeys[] = {"VERSION",       "BUILD",      "SPMAJOR", "SPMINOR",
                                        "TRANSACTIONID", "REVISIONID", "CUNUMBER"};

bool IsVersionKey(const std::string& key) {
  return std::find(std::begin(kVersionKeys), std::end(kVersionKeys), key) != std::end(kVersionKeys);
}

// How a key that is set nowhere gets a value. A Variable is read from the
// query's own keys only, so --key cannot set it.
std::string HintFor(const std::string& key, bool variable) {
  if (key == "MEDIAROOT" && !variable) return "pass --root DIR";
  if (IsVersionKey(key)) return "pass --version";
  if (variable) return "no option sets it: a Variable takes only OSNAME and the version keys";
  return "pass --key " + key + "=VALUE";
}

// The names that the folder structure may leave in a path, keyed by the text
// that stands, and the key lists whose names become "*" when none is set.
struct KeyUse {
  std::map<std::string, bool> names;  // name -> named by a Variable
  std::vector<std::vector<std::string>> lists;
};

template <class Item>
void Note(const Item& item, KeyUse& use) {
  if (item.getcstr(Item::kName)) return;  // a fixed name wins over keys
  if (const char* key = item.getcstr(Item::kKey)) {
    const std::string text = key;
    if (text.find('|') == std::string::npos) {
      use.names.emplace(text, false);
      return;
    }
    use.lists.push_back(OxInstallCommonUtils::GetTokens(text, "|"));
    // Without a format, a list with a set key is read as one key of the whole text.
    if (!item.getcstr(Item::kformatString)) use.names.emplace(text, false);
    return;
  }
  if (const char* variable = item.getcstr(Item::kVariable)) use.names.emplace(variable, true);
}

void Walk(const Folder& folder, KeyUse& use) {
  Note(folder, use);
  for (const File& file : folder.getlistobject(Folder::kFile)) Note(file, use);
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) Walk(child, use);
}

// The components of `path`; with an empty separator the whole path, so that a
// placeholder is found as a piece of it.
bool HasComponent(const std::string& path, const std::string& separator, const std::string& name) {
  if (separator.empty()) return path.find(name) != std::string::npos;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(separator, start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, name) ==
        0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + separator.size();
  }
}

std::string JoinHints(const std::vector<std::string>& keys) {
  std::vector<std::string> hints;
  for (const std::string& key : keys) {
    std::string hint = HintFor(key, false);
    if (std::find(hints.begin(), hints.end(), hint) == hints.end())
      hints.push_back(std::move(hint));
  }
  std::string text;
  for (const std::string& hint : hints) text += (text.empty() ? "" : " and ") + hint;
  return text;
}

}  // namespace

std::vector<Unresolved> FindUnresolved(const Session& session, const ReaderOptions& options,
                                       const std::vector<std::string>& paths) {
  KeyUse use;
  for (const Folder& top :
       session.folderStruct().getlistobject(UpdatePatches::FolderStruct::kDirectory)) {
    Walk(top, use);
  }
  const KeyMap readerKeys = session.reader().GetKeys();
  const sPathCalculation query(options.os, session.version());

  std::vector<Unresolved> found;
  auto inOutput = [&](const std::string& name) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
      return HasComponent(path, options.separator, name);
    });
  };
  // "*.*" first: with an empty separator it also holds "*".
  if (inOutput("*.*")) {
    found.push_back({"*.*", {}, "a file name could not be formed (a File without Name, Key or "
                                "Variable, or a format error; --log FILE shows which)"});
  }
  if (inOutput("*")) {
    std::vector<std::string> keys;
    for (const auto& list : use.lists) {
      if (OxInstallCommonUtils::AreKeysSet(readerKeys, query, list)) continue;
      for (const std::string& key : list) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      }
    }
    std::string hint = keys.empty() ? "a name could not be formed (an element without Name, Key or "
                                      "Variable, or a format error; --log FILE shows which)"
                                    : JoinHints(keys);
    found.push_back({"*", std::move(keys), std::move(hint)});
  }
  for (const auto& [name, variable] : use.names) {
    const bool set = variable ? query.keys.count(name) > 0
                              : OxInstallCommonUtils::IsKeySet(readerKeys, query, name);
    if (!set && inOutput(name)) found.push_back({name, {name}, HintFor(name, variable)});
  }
  return found;
}

void WarnUnresolved(std::ostream& err, const std::vector<Unresolved>& unresolved) {
  for (const Unresolved& item : unresolved) {
    err << "cachepath: warning: the output holds the placeholder '" << Printable(item.placeholder) << "'";
    if (item.keys.size() == 1 && item.keys.front() == item.placeholder) {
      err << ": the key " << Printable(item.placeholder) << " is set nowhere";
    } else if (!item.keys.empty()) {
      err << ": none of the keys ";
      for (std::size_t i = 0; i < item.keys.size(); ++i) err << (i ? ", " : "") << Printable(item.keys[i]);
      err << " is set";
    }
    err << (item.keys.empty() ? ": " : "; ") << Printable(item.hint) << '\n';
  }
}

void WriteUnresolved(JsonWriter& json, const std::vector<Unresolved>& unresolved) {
  json.Array([&] {
    for (const Unresolved& item : unresolved) {
      json.Object([&] {
        json.Field("placeholder", item.placeholder).Field("keys", item.keys).Field("hint", item.hint);
      });
    }
  });
}

void FailIfStrict(bool strict, const std::vector<Unresolved>& unresolved) {
  if (strict && !unresolved.empty()) {
    Fail(kFailure, "--strict: the output holds unresolved placeholders (see the warnings above)");
  }
}

}  // namespace cachepath
