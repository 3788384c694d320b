// Why a locate query gave its answer: the query's trace read back against the
// layout document, and the reader's public functions for what the trace leaves out.

#include "Explain.h"

#include "Elements.h"
#include "Session.h"

#include <OxInstallCommonUtils/XmlCacheReader.h>

#include <type_traits>
#include <utility>

namespace cachepath {
namespace {

using OxInstallCommonUtils::KeyMap;
using OxInstallCommonUtils::sPathCalculation;
using OxInstallCommonUtils::XmlCacheReader;
using UpdatePatches::File;
using UpdatePatches::Folder;

// The level the reader's search lines are written at; DumpOf writes its element dumps at the same
// level so that its text can equal the trace's.
constexpr int kTraceLevel = 20;

// The search's own log lines, as the reader writes them at level 20.
bool Is(const LogLine& line, const char* function) {
  // A negative level marks a failure line, which no test here accepts; SkipFailures turns those
  // into notes instead.
  return line.level >= 0 && line.function == function;
}
bool IsCalculate(const LogLine& line) {
  // A prefix test, so any function whose name begins this way counts as the path calculation.
  return line.level >= 0 && line.function.rfind("CalculatePathToItemFromDirs", 0) == 0;
}
bool IsElementString(const LogLine& line) { return Is(line, "GetElementString"); }
bool IsPathIs(const LogLine& line) {
  // Only the closing line of a join starts with "Path is ["; TakeChain needs the other
  // ConcatenateDirs lines to open a chain.
  return Is(line, "ConcatenateDirs") && line.text.rfind("Path is [", 0) == 0;
}
bool IsDump(const LogLine& line) {
  return Is(line, "Debug") && line.text.rfind("Element debug", 0) == 0;
}
// The joined chain of a "Path is [...]" line.
std::string JoinedPath(const LogLine& line) {
  // The length of the prefix without the terminating null: "Path is [a/b]" has 13 characters, so
  // substr(9, 3) gives "a/b", dropping the closing bracket.
  constexpr std::size_t kHead = sizeof("Path is [") - 1;
  return line.text.substr(kHead, line.text.size() - kHead - 1);
}

// What the reader's DebugElement writes for `folder`: the line the trace must
// hold where the search met it.
std::string DumpOf(const Folder& folder) {
  // A private debug object whose sink keeps only the last message written, so the dump comes back
  // as text and not through the session log.
  EvDebug scratch(nullptr, kTraceLevel);
  std::string text;
  scratch.setSink([&text](const char*, int, const std::string& message) { text = message; });
  OxInstallCommonUtils::DebugElement(&folder, &scratch);
  return text;
}

// Walks the trace front to back with the cursor pos_, replaying the reader's search over the same
// folder structure and writing the walk tree, the found paths and the notes into out_.
class Reading {
 public:
  // The dynamic_cast to a reference throws std::bad_cast when the session's reader is not an
  // XmlCacheReader; context_ is built from the query's OS and the session's version, so filters
  // and keys are judged as the query saw them.
  Reading(Session& session, const Query& query, const std::vector<LogLine>& trace, Explanation& out)
      : session_(session),
        reader_(dynamic_cast<const XmlCacheReader&>(session.reader())),
        query_(query),
        trace_(trace),
        out_(out),
        context_(query.os, session.version()),
        readerKeys_(session.reader().GetKeys()) {}

  void Run(const std::vector<std::string>& paths);

 private:
  enum class Outcome { kNotFound, kFound, kBroken };
  using Segment = std::vector<LogLine>;

  bool AtEnd() const { return pos_ >= trace_.size(); }
  const LogLine& Peek() const { return trace_[pos_]; }
  // Failures written during the walk are kept as notes and stepped over.
  void SkipFailures() {
    // Each failure line becomes a note and the cursor passes it, so the tests below only ever see
    // search lines.
    while (!AtEnd() && Peek().level < 0)
      out_.notes.push_back("the library reported: " + trace_[pos_++].text);
  }
  // Take consumes the next search line when it passes `test`; Next below only looks, leaving the
  // cursor in place.
  bool Take(bool (*test)(const LogLine&)) {
    SkipFailures();
    if (AtEnd() || !test(Peek())) return false;
    ++pos_;
    return true;
  }
  template <class Test>
  bool Next(Test test) {
    SkipFailures();
    return !AtEnd() && test(Peek());
  }
  Outcome Broken(const std::string& expected) {
    std::string where = AtEnd() ? "the trace ends"
                                : "line " + std::to_string(pos_ + 1) + " is \"" + Peek().function +
                                      ": " + Peek().text + "\"";
    out_.notes.push_back("the trace does not go on as expected (" + expected + "; " + where +
                         "); the explanation stops there");
    return Outcome::kBroken;
  }

  // A name's lines: "Getting string for element" and what follows it up to the
  // next element or the end of the chain.
  Segment TakeSegment() {
    // The caller has checked that the current line is the name's "Getting string" line; after it
    // only failures and GetKeyValue lines belong to the segment, up to the next name, any
    // ConcatenateDirs line or any other line.
    Segment segment;
    segment.push_back(trace_[pos_++]);
    while (!AtEnd() && !IsElementString(Peek()) && !Is(Peek(), "ConcatenateDirs") &&
           (Peek().level < 0 || Is(Peek(), "GetKeyValue"))) {
      segment.push_back(trace_[pos_++]);
    }
    return segment;
  }
  bool TakeChain(std::size_t length, std::vector<Segment>& segments) {
    // A chain is one opening ConcatenateDirs line, then `length` name segments, then its "Path is"
    // line; with length 2 that is the opener, two segments and the close. On false the cursor may
    // already have moved, so callers end with Broken.
    if (!Take([](const LogLine& l) { return Is(l, "ConcatenateDirs") && !IsPathIs(l); }))
      return false;
    for (std::size_t i = 0; i < length; ++i) {
      if (!Next(IsElementString)) return false;
      segments.push_back(TakeSegment());
    }
    return Take(IsPathIs);
  }

  // What the element's OS filter did with the query's value; empty without a filter.
  template <class Item>
  std::string FilterReason(const Item& item, bool passed) const {
    const char* variable = item.getcstr(Item::kVariable);
    // An element has a filter only with both Variable and checkValue, as WriteElement's bracket
    // form also requires.
    if (!variable || !item.getcstr(Item::kcheckValue)) return "";
    const auto value = context_.keys.find(variable);
    // Without the variable among the query's keys, the reason says the filter admits nothing,
    // whatever `passed` is.
    if (value == context_.keys.end()) {
      return std::string(variable) + " is not a key of this query, so its filter admits nothing";
    }
    return std::string(passed ? "its filter admits " : "its filter does not admit ") + variable +
           " '" + value->second + "' (letter case ignored)";
  }
  template <class Item>
  std::string MatchReason(const Item& item) const {
    const std::string reason = query_.kind == Query::kName
                                   ? "its Name equals '" + query_.name + "' (letter case ignored)"
                                   : "it carries the role " + RoleOf(query_);
    const std::string filter = FilterReason(item, true);
    return filter.empty() ? reason : reason + ", and " + filter;
  }

  Outcome WalkItem(const Folder& folder, WalkNode& node);
  Outcome WalkAll(const Folder& folder, WalkNode& node);
  template <class Item>
  PathElement DescribeName(const Item& item, const Segment& segment) const;
  template <class Item>
  FoundPath Found(const std::string& path, const Item* item, const Segment* itemSegment,
                  const std::vector<Segment>& chainSegments) const;

  Session& session_;
  const XmlCacheReader& reader_;
  const Query& query_;
  const std::vector<LogLine>& trace_;
  Explanation& out_;
  const sPathCalculation context_;
  const KeyMap readerKeys_;
  std::size_t pos_ = 0;
  // The directories entered and not yet left, outermost first; after a match it still holds the
  // way from the start to the match, which Found pairs with the chain segments.
  std::vector<const Folder*> entered_;  // the directories the walk stands in
  // Set by WalkItem when the match is a directory, or a file, respectively; Run uses them to read
  // the matched name and build the answer.
  const Folder* matchedFolder_ = nullptr;
  const File* matchedFile_ = nullptr;
};

// The single-item search: "Getting item" as it enters `folder`, the check of
// its children, then one element dump per Directory child, each followed by
// "Getting item" when the child's filter let the search in.
Reading::Outcome Reading::WalkItem(const Folder& folder, WalkNode& node) {
  if (!Take([](const LogLine& l) { return Is(l, "GetItemByType"); }))
    return Broken("\"Getting item\"");
  node.outcome = "entered";
  entered_.push_back(&folder);
  // A path calculation straight after entering means the directory itself carries the role;
  // entered_ keeps it, so the chain ends at it.
  if (Next(IsCalculate)) {  // the directory itself carries the role
    node.outcome = "matched";
    node.reason = MatchReason(folder);
    matchedFolder_ = &folder;
    return Outcome::kFound;
  }
  if (!Take([](const LogLine& l) { return Is(l, "SearchChildItemsForType"); })) {
    return Broken("\"Searching child items for type\"");
  }
  if (Next(IsCalculate)) {
    // An immediate child matched: the trace does not say which, the reader's own
    // child search does.
    const Log::Quiet quiet(session_.log());
    sPathCalculation scratch(query_.os, session_.version());
    // The query kind picks the overload: a directory role fills matchedFolder_, a Name or a file
    // role fills matchedFile_.
    if (query_.kind == Query::kFolder) {
      reader_.SearchChildItemsForType(static_cast<UpdatePatches::DirectoryType>(query_.role),
                                      &matchedFolder_, scratch, &folder);
    } else if (query_.kind == Query::kName) {
      reader_.SearchChildItemsForType(query_.name, &matchedFile_, scratch, &folder);
    } else {
      reader_.SearchChildItemsForType(static_cast<UpdatePatches::FileType>(query_.role),
                                      &matchedFile_, scratch, &folder);
    }
    if (matchedFolder_) {
      node.children.push_back(
          {DescribeElement(*matchedFolder_), "matched", MatchReason(*matchedFolder_), {}});
    }
    if (matchedFile_) {
      node.children.push_back(
          {DescribeElement(*matchedFile_), "matched", MatchReason(*matchedFile_), {}});
    }
    return Outcome::kFound;
  }
  // Each Directory child must be announced by an element dump equal to DumpOf(child); that
  // equality keeps the cursor and the document in step.
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
    if (!Next(IsDump)) return Broken("the element dump of " + DescribeElement(child));
    if (Peek().text != DumpOf(child))
      return Broken("the element dump of " + DescribeElement(child));
    ++pos_;
    WalkNode childNode{DescribeElement(child), "", "", {}};
    // A "Getting item" right after the dump means the child's filter passed and the search went
    // in; otherwise the child was skipped.
    if (Next([](const LogLine& l) { return Is(l, "GetItemByType"); })) {
      childNode.reason = FilterReason(child, true);
      const Outcome outcome = WalkItem(child, childNode);
      node.children.push_back(std::move(childNode));
      if (outcome != Outcome::kNotFound) return outcome;
    } else {
      childNode.outcome = "skipped";
      childNode.reason = FilterReason(child, false);
      // A skipped child with no filter to explain it means the trace and the document disagree.
      if (childNode.reason.empty()) {
        return Broken("\"Getting item\" for " + childNode.element + ", which has no OS filter");
      }
      node.children.push_back(std::move(childNode));
    }
  }
  // Popped only on kNotFound, so on a match entered_ still holds the way to it.
  entered_.pop_back();
  return Outcome::kNotFound;
}

// The all-matches search writes no element dumps: "Setting item paths
// recursively" as it enters a directory, the paths of its matching files, then
// the same for each child whose filter passes. The library's own filter and
// role test say which children and files those are; the trace confirms them.
Reading::Outcome Reading::WalkAll(const Folder& folder, WalkNode& node) {
  if (!Take([](const LogLine& l) { return Is(l, "SetItemPathsRecursive"); })) {
    return Broken("\"Setting item paths recursively\"");
  }
  if (!Take([](const LogLine& l) { return Is(l, "SearchChildItemsAndSetPaths"); })) {
    return Broken("\"Searching child items and setting path\"");
  }
  node.outcome = "entered";
  entered_.push_back(&folder);
  const auto role = static_cast<UpdatePatches::FileType>(query_.role);
  for (const File& file : folder.getlistobject(Folder::kFile)) {
    // The library's own role test and filter check pick the files, and the trace then confirms
    // each; a file that fails the filter is noted as skipped and consumes no trace.
    if (!OxInstallCommonUtils::IsItemMatch(file, role)) continue;
    if (!OxInstallCommonUtils::CheckVariable(file, context_)) {
      node.children.push_back({DescribeElement(file), "skipped", FilterReason(file, false), {}});
      continue;
    }
    std::vector<Segment> chain;
    // Each matching file's path is one chain with a name per directory on entered_, followed by
    // the file's own name segment.
    if (!TakeChain(entered_.size(), chain)) return Broken("the path of " + DescribeElement(file));
    if (!Next(IsElementString)) return Broken("the name of " + DescribeElement(file));
    const Segment fileSegment = TakeSegment();
    node.children.push_back({DescribeElement(file), "matched", MatchReason(file), {}});
    // The path itself is the answer's; Run puts it in.
    out_.found.push_back(Found(std::string(), &file, &fileSegment, chain));
  }
  for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
    WalkNode childNode{DescribeElement(child), "", "", {}};
    if (OxInstallCommonUtils::CheckVariable(child, context_)) {
      childNode.reason = FilterReason(child, true);
      // WalkAll never returns kFound; only a broken trace below stops the walk, and the partial
      // child node is kept so the tree shows how far it got.
      if (WalkAll(child, childNode) == Outcome::kBroken) {
        node.children.push_back(std::move(childNode));
        return Outcome::kBroken;
      }
    } else {
      childNode.outcome = "skipped";
      childNode.reason = FilterReason(child, false);
    }
    node.children.push_back(std::move(childNode));
  }
  entered_.pop_back();
  return Outcome::kNotFound;
}

template <class Item>
PathElement Reading::DescribeName(const Item& item, const Segment& segment) const {
  PathElement element;
  element.element = DescribeElement(item);
  {
    const Log::Quiet quiet(session_.log());
    // The name is the reader's own GetElementString, computed again with the query's context and
    // the log quieted.
    element.name = reader_.GetElementString(&item, context_);
  }
  // What the reader did for this name, from its key-value line.
  std::string keyLine;
  // Failure lines become the element's messages; the last GetKeyValue line tells which branch the
  // reader took below.
  for (const LogLine& line : segment) {
    if (line.level < 0)
      element.messages.push_back(line.text);
    else if (line.function == "GetKeyValue")
      keyLine = line.text;
  }
  // A key's value comes from the query's own keys first, then from the reader's keys; found in
  // neither, it has no value and the source "nowhere".
  auto use = [&](const std::string& key) {
    KeyUse k{key, std::nullopt, "nowhere"};
    if (const auto own = context_.keys.find(key); own != context_.keys.end()) {
      k.value = own->second;
      k.source = "query";
    } else if (const auto shared = readerKeys_.find(key); shared != readerKeys_.end()) {
      k.value = shared->second;
      k.source = "reader keys";
    }
    return k;
  };
  // The cases follow the order Name, then Key, then Variable: an element with a Name is described
  // by it even if it also has a Key.
  if (item.getcstr(Item::kName)) {
    element.how = "its fixed Name";
  } else if (const char* keyText = item.getcstr(Item::kKey)) {
    const std::string key = keyText;
    // A Key holding "|" is a list of keys split into tokens, such as "A|B" into A and B.
    const bool list = key.find('|') != std::string::npos;
    if (const char* format = item.getcstr(Item::kformatString)) element.format = format;
    // A list whose key line announces a format string had its values filled in; a list with a
    // format and no key line had none set.
    if (list && keyLine.rfind("Getting values for format string [", 0) == 0) {
      for (const std::string& token : OxInstallCommonUtils::GetTokens(key, "|"))
        element.keys.push_back(use(token));
      element.how =
          "the values of its keys filled into its format (a key set nowhere as empty text)";
    } else if (list && keyLine.empty() && item.getcstr(Item::kformatString)) {
      for (const std::string& token : OxInstallCommonUtils::GetTokens(key, "|"))
        element.keys.push_back(use(token));
      element.how = "none of its keys is set, so \"*\" stands";
    } else if (keyLine.empty()) {
      element.keys.push_back(use(key));
      element.how = "its key is set nowhere, so the key's own name stands";
    } else {
      element.keys.push_back(use(key));
      element.how = element.format ? "its key's value filled into its format" : "its key's value";
    }
  } else if (const char* variable = item.getcstr(Item::kVariable)) {
    const auto value = context_.keys.find(variable);
    element.keys.push_back(
        {variable,
         value == context_.keys.end() ? std::nullopt : std::optional<std::string>(value->second),
         value == context_.keys.end() ? "nowhere" : "query"});
    element.how = value == context_.keys.end()
                      ? "its Variable is not a key of this query, so the Variable's own name stands"
                      : "the query's value of its Variable";
  } else {
    element.how = "it has no Name, Key or Variable";
  }
  // An empty name is replaced in the path: "*" for a directory, "*.*" for a file in a single-item
  // search, and nothing for a file in an all-matches search.
  if (element.name.empty()) {
    if constexpr (std::is_same_v<Item, Folder>) {
      element.how += "; the name is empty, so \"*\" stands in the path";
    } else if (query_.kind == Query::kAll) {
      element.how += "; the name is empty, so the path ends with the separator";
    } else {
      element.how += "; the name is empty, so \"*.*\" stands in the path";
    }
  }
  return element;
}

template <class Item>
FoundPath Reading::Found(const std::string& path, const Item* item, const Segment* itemSegment,
                         const std::vector<Segment>& chainSegments) const {
  FoundPath found;
  found.path = path;
  // Directories and chain segments pair by position, up to the shorter list, and the item's own
  // name comes last.
  for (std::size_t i = 0; i < entered_.size() && i < chainSegments.size(); ++i) {
    found.elements.push_back(DescribeName(*entered_[i], chainSegments[i]));
  }
  if (item && itemSegment) found.elements.push_back(DescribeName(*item, *itemSegment));
  return found;
}

void Reading::Run(const std::vector<std::string>& paths) {
  const auto& top = session_.folderStruct().getlistobject(UpdatePatches::FolderStruct::kDirectory);
  if (top.empty()) {
    out_.notes.push_back(
        "the chosen folder structure has no top-level Directory, so nothing can match");
    return;
  }
  if (top.size() > 1) {
    out_.notes.push_back("only the first top-level Directory is searched; " +
                         std::to_string(top.size() - 1) + " more are not");
  }
  const Folder& start = top.front();
  out_.walk = WalkNode{
      DescribeElement(start), "", "the first top-level Directory: every search starts there", {}};
  // The query's own first line, then the search.
  ++pos_;
  if (query_.kind == Query::kAll) {
    const Outcome outcome = WalkAll(start, *out_.walk);
    // A mismatch in counts is noted only when the walk was not broken, where the shortfall is
    // already explained.
    if (outcome != Outcome::kBroken && out_.found.size() != paths.size()) {
      out_.notes.push_back("the trace shows " + std::to_string(out_.found.size()) +
                           " paths, the answer " + std::to_string(paths.size()));
    }
    // The answer's own paths (relative ones included) stand in the explanation.
    for (std::size_t i = 0; i < out_.found.size() && i < paths.size(); ++i)
      out_.found[i].path = paths[i];
  } else {
    if (!Take([](const LogLine& l) { return Is(l, "GetPathToItem"); })) {
      Broken("\"Getting path to item\"");
      return;
    }
    const Outcome outcome = WalkItem(start, *out_.walk);
    if (outcome == Outcome::kFound) {
      ++pos_;  // "Calculating path from dirs"
      Segment itemSegment;
      if (matchedFile_) {
        if (!Next(IsElementString)) {
          Broken("the name of " + DescribeElement(*matchedFile_));
          return;
        }
        itemSegment = TakeSegment();
      } else if (matchedFolder_ && entered_.empty() == false && entered_.back() != matchedFolder_) {
        entered_.push_back(matchedFolder_);  // the found directory ends the chain
      }
      std::vector<Segment> chain;
      if (!TakeChain(entered_.size(), chain)) {
        Broken("the directory chain of the path");
        return;
      }
      // Only the first answer path is used; an empty answer leaves the path empty.
      const std::string path = paths.empty() ? std::string() : paths.front();
      out_.found.push_back(matchedFile_
                               ? Found(path, matchedFile_, &itemSegment, chain)
                               : Found(path, static_cast<const File*>(nullptr), nullptr, chain));
    }
  }
  if (query_.relative) {
    // What follows is the reader's own query for the root folder the paths were
    // made relative to; its last joined chain is that folder.
    std::string root;
    // The last "Path is" line after the search wins, since it is the root query's final join.
    for (std::size_t i = pos_; i < trace_.size(); ++i) {
      if (IsPathIs(trace_[i])) root = JoinedPath(trace_[i]);
    }
    out_.relativePrefix = root;
    out_.relativeTo = query_.kind == Query::kAll
                          ? "the DVD_ROOT folder for the OS, resolved without a version,"
                          : "the MEDIA_ROOT folder, resolved without an OS name or version,";
  }
}

}  // namespace

// The folder-structure choice and the search text are set before the trace is read, so they stand
// even when the reading stops early.
Explanation ExplainQuery(Session& session, const Query& query, const std::vector<LogLine>& trace,
                         const std::vector<std::string>& paths) {
  Explanation explanation;
  explanation.choice = ExplainFolderStructChoice(session.hierarchy(), session.version());
  explanation.search = SearchText(query);
  Reading(session, query, trace, explanation).Run(paths);
  return explanation;
}

}  // namespace cachepath
