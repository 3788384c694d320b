// The rules of cachepath lint over one layout document.

#include "Lint.h"

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/SPVersion.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace cachepath {
namespace {

using UpdatePatches::CacheDirectoryType;
using UpdatePatches::CacheFileType;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;
using UpdatePatches::KeyValueList;
using UpdatePatches::KeyValuePair;
using Ignored = RkDecodeObserver::Ignored;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Beyond this many FolderStructs their reachability is not worked out: the
// check asks the reader's choice once per range bound for every structure.
constexpr std::size_t kMostFolderStructsChecked = 500;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string List(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// What the decoder reported, element by element: where each element and
// attribute lies, and what it ignored.
class Outline : public RkDecodeObserver {
 public:
  // The names come from the class descriptions, which outlive any document: a
  // refused document's messages are gone, its outline still names its path.
  struct Node {
    const RkMessageBase* message;
    std::size_t parent;  // kNone for the root
    const char* name;    // of the element
    bool listed;         // an item of a list field, with its index
    std::uint32_t index;  // in that field's list
    std::size_t offset;
    std::size_t firstAttribute;  // the node's attributes run up to the next node's first
  };
  struct Attribute {
    unsigned field;
    std::size_t offset;
  };
  struct Skip {
    std::size_t node;
    Ignored kind;
    std::string name;
    std::size_t offset;
    std::uint32_t index;  // among the ignored elements of that name in the node
  };

  /// Room for a document of `bytes` bytes: an element takes 40 or more, an
  /// attribute 10 or more.
  explicit Outline(std::size_t bytes) {
    nodes_.reserve(bytes / 40);
    attributes_.reserve(bytes / 10);
  }

  void element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
               std::size_t offset) override {
    std::size_t parentNode = kNone;
    const char* name = message.className();
    bool listed = false;
    std::uint32_t index = 0;
    if (parent != nullptr) {
      // Elements come parent first and children in order: the parent is open.
      while (open_[depth_ - 1].message != parent) --depth_;
      Open& holder = open_[depth_ - 1];
      parentNode = holder.node;
      const RkFieldInfo& info = parent->classInfo().fields[field];
      name = info.name;
      listed = info.kind == RkFieldKind::List;
      index = holder.counts[field]++;
    }
    if (depth_ == open_.size()) open_.emplace_back();
    Open& opened = open_[depth_++];
    opened.message = &message;
    opened.node = nodes_.size();
    std::fill_n(opened.counts.begin(), message.classInfo().fieldCount, 0u);
    nodes_.push_back({&message, parentNode, name, listed, index, offset, attributes_.size()});
  }

  void attribute(const RkMessageBase&, unsigned field, std::size_t offset) override {
    attributes_.push_back({field, offset});  // of the element reported last
  }

  void ignored(const RkMessageBase& owner, Ignored kind, std::string_view name,
               std::size_t offset) override {
    // The owner is open: what it ignores is reported while it is decoded.
    std::size_t open = depth_;
    while (open_[open - 1].message != &owner) --open;
    const std::size_t node = open_[open - 1].node;
    std::uint32_t index = 0;
    if (kind == Ignored::Element) index = ignoredCounts_[{node, std::string(name)}]++;
    skips_.push_back({node, kind, std::string(name), offset, index});
  }

  /// Indexes the nodes by message, once the document is decoded.
  void Finish() {
    byMessage_.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) byMessage_.emplace_back(nodes_[i].message, i);
    std::sort(byMessage_.begin(), byMessage_.end());
  }

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Skip>& skips() const { return skips_; }
  const Node& node(std::size_t index) const { return nodes_[index]; }
  /// The node of a message of the decoded document (after Finish).
  std::size_t NodeOf(const RkMessageBase& message) const {
    const auto at = std::lower_bound(byMessage_.begin(), byMessage_.end(),
                                     std::make_pair(&message, std::size_t{0}));
    return at->second;
  }

  /// Offset of the attribute of `node` that set `field`, else of the element.
  std::size_t AttributeOffset(std::size_t node, unsigned field) const {
    const std::size_t end = node + 1 < nodes_.size() ? nodes_[node + 1].firstAttribute : attributes_.size();
    for (std::size_t i = nodes_[node].firstAttribute; i < end; ++i) {
      if (attributes_[i].field == field) return attributes_[i].offset;
    }
    return nodes_[node].offset;
  }

  /// The element name: the root's, or that of the parent's field holding it.
  const char* Name(std::size_t node) const { return nodes_[node].name; }

  /// FolderStruct[1]/Directory[0]/File[2]: the names from below the root, each
  /// list item with its index.
  std::string Path(std::size_t node) const {
    std::vector<std::size_t> chain;
    for (std::size_t at = node; at != kNone && nodes_[at].parent != kNone; at = nodes_[at].parent) {
      chain.push_back(at);
    }
    std::string path;
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
      const Node& n = nodes_[*at];
      if (!path.empty()) path += '/';
      path += n.name;
      if (n.listed) path += "[" + std::to_string(n.index) + "]";
    }
    return path;
  }

 private:
  struct Open {
    const RkMessageBase* message;
    std::size_t node;
    std::array<std::uint32_t, 32> counts;  // children so far, per field
  };
  std::vector<Node> nodes_;
  std::vector<Attribute> attributes_;
  std::vector<Skip> skips_;
  std::vector<std::pair<const RkMessageBase*, std::size_t>> byMessage_;  // sorted
  std::vector<Open> open_;  // the elements open at the element reported last, kept for reuse
  std::size_t depth_ = 0;   // of them in use
  std::map<std::pair<std::size_t, std::string>, std::uint32_t> ignoredCounts_;
};

// What the message descriptions say about names and nesting, for the classes
// of a layout document.
class Schema {
 public:
  Schema() {
    const RkClassInfo& root = CacheHierarchy::info();
    classes_.push_back(&root);
    homes_[&root].push_back(root.rootName);
    for (std::size_t next = 0; next < classes_.size(); ++next) {
      const RkClassInfo& info = *classes_[next];
      for (std::size_t i = 0; i < info.fieldCount; ++i) {
        const RkFieldInfo& field = info.fields[i];
        if (field.kind != RkFieldKind::Child && field.kind != RkFieldKind::List) continue;
        const RkClassInfo* child = &field.messageInfo();
        std::vector<std::string_view>& names = homes_[child];
        if (std::find(names.begin(), names.end(), field.name) == names.end()) names.push_back(field.name);
        if (std::find(classes_.begin(), classes_.end(), child) == classes_.end()) classes_.push_back(child);
      }
    }
  }

  /// The names of `info`'s fields that are child elements (`elements`) or attributes.
  static std::vector<std::string_view> Fields(const RkClassInfo& info, bool elements) {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < info.fieldCount; ++i) {
      const bool element = info.fields[i].kind == RkFieldKind::Child || info.fields[i].kind == RkFieldKind::List;
      if (element == elements) names.push_back(info.fields[i].name);
    }
    return names;
  }

  /// The element names of the classes that take a child element `name`.
  std::vector<std::string_view> HomesOf(std::string_view name) const {
    std::vector<std::string_view> homes;
    for (const RkClassInfo* info : classes_) {
      const std::vector<std::string_view> children = Fields(*info, true);
      if (std::find(children.begin(), children.end(), name) == children.end()) continue;
      for (std::string_view home : homes_.at(info)) {
        if (std::find(homes.begin(), homes.end(), home) == homes.end()) homes.push_back(home);
      }
    }
    return homes;
  }

 private:
  std::vector<const RkClassInfo*> classes_;  // reachable from the root
  std::map<const RkClassInfo*, std::vector<std::string_view>> homes_;
};

std::string OrList(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += Quoted(names[i]);
  }
  return text;
}

// "; did you mean 'X'?" for the name of `names` that `name` likely misspells,
// else what the element `verb`s: "; it takes A, B" or "; it takes none".
std::string Hint(std::string_view name, const std::vector<std::string_view>& names, const char* verb) {
  const std::string_view near = RkClosestName(name, names);
  if (!near.empty()) return "; did you mean " + Quoted(near) + "?";
  return std::string("; it ") + verb + " " + (names.empty() ? std::string("none") : List(names));
}

// The "|" tokens of a list attribute, as the reader splits them.
std::vector<std::string> Tokens(const char* text) {
  return OxInstallCommonUtils::GetTokens(text, "|");
}

// A service pack of the given major whose minor number is `minor`.
_SPVersion ServicePack(int major, char minor) {
  _SPVersion servicePack(major);
  servicePack.minor = minor;
  return servicePack;
}

class Linter {
 public:
  explicit Linter(const std::string& text) : text_(text), outline_(text.size()) {}

  std::vector<Finding> Run() {
    XMLDecoder decoder;
    std::unique_ptr<RkMessageBase> root(decoder.unSerialize(text_, outline_));
    if (!root) {
      const RkDecodeError& error = decoder.lastError();
      // A value that does not read belongs to the element reported last.
      const bool inValue =
          error.code == RkDecodeStatus::UnknownValue || error.code == RkDecodeStatus::BadInteger;
      const std::string path =
          inValue && !outline_.nodes().empty() ? outline_.Path(outline_.nodes().size() - 1) : std::string();
      return {{Severity::Error, error.line, error.column, path, error.message}};
    }
    outline_.Finish();
    CheckIgnored();
    const auto* hierarchy = dynamic_cast<const CacheHierarchy*>(root.get());
    if (hierarchy == nullptr) {
      Report(Severity::Error, 0, "root element " + Quoted(root->className()) +
                                     " is not 'UpdatePatches_CacheHierarchy': a layout document "
                                     "holds a cache hierarchy");
    } else {
      CheckHierarchy(*hierarchy);
    }
    return Findings();
  }

 private:
  struct Pending {
    Severity severity;
    std::size_t offset;
    std::size_t node;
    std::string pathTail;  // below the node, for what the decoder ignored
    std::string message;
  };

  void Report(Severity severity, std::size_t node, std::string message) {
    ReportAt(severity, outline_.node(node).offset, node, std::move(message));
  }
  void ReportAt(Severity severity, std::size_t offset, std::size_t node, std::string message,
                std::string pathTail = std::string()) {
    pending_.push_back({severity, offset, node, std::move(pathTail), std::move(message)});
  }
  template <class Field>
  void ReportAttribute(Severity severity, const RkMessageBase& message, Field field, std::string text) {
    const std::size_t node = outline_.NodeOf(message);
    ReportAt(severity, outline_.AttributeOffset(node, field.index), node, std::move(text));
  }

  const RkLineIndex& Lines() {
    if (!lines_) lines_.emplace(text_);
    return *lines_;
  }
  std::string PositionOf(const RkMessageBase& message) {
    const RkTextPosition at = Lines().at(outline_.node(outline_.NodeOf(message)).offset);
    return std::to_string(at.line) + ":" + std::to_string(at.column);
  }

  std::vector<Finding> Findings() {
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      const bool infoA = a.severity == Severity::Info;
      const bool infoB = b.severity == Severity::Info;
      if (infoA != infoB) return infoB;
      return !infoA && a.offset < b.offset;
    });
    std::vector<Finding> findings;
    findings.reserve(pending_.size());
    for (Pending& p : pending_) {
      const RkTextPosition at = Lines().at(p.offset);
      std::string path = outline_.Path(p.node);
      if (!p.pathTail.empty()) path += (path.empty() ? "" : "/") + p.pathTail;
      findings.push_back({p.severity, at.line, at.column, std::move(path), std::move(p.message)});
    }
    return findings;
  }

  // Elements, attributes and text the decoder passed over.
  void CheckIgnored() {
    for (const Outline::Skip& skip : outline_.skips()) {
      const RkClassInfo& info = outline_.node(skip.node).message->classInfo();
      const std::string owner = Quoted(outline_.Name(skip.node));
      const std::vector<std::string_view> attributes = Schema::Fields(info, false);
      const std::vector<std::string_view> elements = Schema::Fields(info, true);
      const auto has = [](const std::vector<std::string_view>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
      };
      std::string message;
      std::string tail;
      switch (skip.kind) {
        case Ignored::Text:
          ReportAt(Severity::Warning, skip.offset, skip.node, "text in " + owner + " is ignored");
          continue;
        case Ignored::Attribute:
          message = has(elements, skip.name)
                        ? Quoted(skip.name) + " is a child element of " + owner + ", not an attribute"
                        : "unknown attribute " + Quoted(skip.name) + " of " + owner +
                              Hint(skip.name, attributes, "takes");
          break;
        case Ignored::Element: {
          tail = skip.name + "[" + std::to_string(skip.index) + "]";
          const std::vector<std::string_view> homes = schema_.HomesOf(skip.name);
          if (has(attributes, skip.name)) {
            message = Quoted(skip.name) + " is an attribute of " + owner + ", not a child element";
          } else if (!homes.empty()) {
            message = "element " + Quoted(skip.name) + " is not allowed in " + owner +
                      "; it belongs in " + OrList(homes);
          } else {
            message = "unknown element " + Quoted(skip.name) + " in " + owner +
                      Hint(skip.name, elements, "holds");
          }
          break;
        }
      }
      ReportAt(Severity::Error, skip.offset, skip.node, std::move(message), std::move(tail));
    }
  }

  void CheckHierarchy(const CacheHierarchy& hierarchy) {
    const RkList<const FolderStruct> structures = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
    if (structures.empty()) {
      Report(Severity::Error, 0,
             "'UpdatePatches_CacheHierarchy' has no 'FolderStruct': no reader can be made over it");
    }
    for (const FolderStruct& structure : structures) CheckFolderStruct(structure);
    CheckReachability(hierarchy);
    CheckRolesCarried();
  }

  // The keys a query sets: OSNAME and, for a version, the version keys.
  static std::set<std::string, std::less<>> QueryKeys() {
    FullVersion version{_SPVersion(1)};
    const OxInstallCommonUtils::sPathCalculation context(std::string(), version);
    std::set<std::string, std::less<>> keys;
    for (const auto& entry : context.keys) keys.insert(entry.first);
    return keys;
  }

  void CheckFolderStruct(const FolderStruct& structure) {
    const std::size_t node = outline_.NodeOf(structure);
    // The keys a Key may name: the query's, the document's defaults, and the
    // one every caller passes.
    knownKeys_ = queryKeys_;
    knownKeys_.insert("MEDIAROOT");
    keyTexts_.clear();
    if (const KeyValueList* defaults = structure.getObjectAccessor(FolderStruct::kDefaultValues)) {
      for (const KeyValuePair& entry : defaults->getlistobject(KeyValueList::kKeyValue)) {
        if (const char* name = entry.getcstr(KeyValuePair::kName)) {
          knownKeys_.insert(name);
        } else {
          Report(Severity::Warning, outline_.NodeOf(entry), "'KeyValue' without Name is ignored");
        }
      }
    }
    const RkList<const Folder> tops = structure.getlistobject(FolderStruct::kDirectory);
    if (tops.empty()) {
      Report(Severity::Warning, node, "'FolderStruct' has no 'Directory': every query finds nothing");
    }
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (i > 0) {
        Report(Severity::Warning, outline_.NodeOf(tops[i]),
               "only the first top-level 'Directory' of a 'FolderStruct' is searched; this one never is");
      }
      CheckTree(tops[i]);
    }
    if (!tops.empty()) {
      std::vector<std::int64_t> chain;
      AddRoles(tops.front(), chain);
      CheckShadowedRoles(tops.front(), chain);
    }
  }

  void CheckTree(const Folder& folder) {
    CheckItem(folder, "Directory");
    CheckRoles(folder.getlistobject(Folder::kCacheDirectoryType), UpdatePatches::DirectoryTypeInfo(),
               "Directory");
    for (const File& file : folder.getlistobject(Folder::kFile)) {
      CheckItem(file, "File");
      CheckRoles(file.getlistobject(File::kCacheFileType), UpdatePatches::FileTypeInfo(), "File");
    }
    for (const Folder& child : folder.getlistobject(Folder::kDirectory)) CheckTree(child);
  }

  // How an element is named and filtered.
  template <class Item>
  void CheckItem(const Item& item, const char* kind) {
    const std::size_t node = outline_.NodeOf(item);
    const char* name = item.getcstr(Item::kName);
    const char* key = item.getcstr(Item::kKey);
    const char* variable = item.getcstr(Item::kVariable);
    const char* checkValue = item.getcstr(Item::kcheckValue);
    const char* format = item.getcstr(Item::kformatString);

    if (name == nullptr && key == nullptr && variable == nullptr) {
      Report(Severity::Warning, node,
             Quoted(kind) + " has no Name, Key or Variable: its " +
                 (std::strcmp(kind, "File") == 0 ? "file name is '*.*'" : "path element is '*'"));
    }
    if (name != nullptr && key != nullptr) {
      ReportAttribute(Severity::Warning, item, Item::kKey,
                      Quoted(kind) + " has both Name and Key: Name names it and Key is never used");
    }
    if (format != nullptr && (name != nullptr || key == nullptr)) {
      ReportAttribute(Severity::Warning, item, Item::kformatString,
                      "formatString " + Quoted(format) + " is never used: " +
                          (name != nullptr ? "Name names the element" : "there is no Key to fill it"));
    }
    if (name == nullptr && key != nullptr) CheckKey(item, key, format);
    if (variable != nullptr) CheckVariable(item, variable, checkValue, name != nullptr || key != nullptr);
    if (checkValue != nullptr && variable == nullptr) {
      ReportAttribute(Severity::Warning, item, Item::kcheckValue,
                      "checkValue without Variable is ignored: the element is never filtered");
    }
  }

  // What a Key text says, worked out once per distinct text and FolderStruct
  // (the keys it may name depend on the structure's defaults).
  struct KeyText {
    bool list;                       // holds a bar: a list, else one name
    std::vector<std::string> names;  // as path assembly reads them
    std::vector<std::string> problems;  // one warning per name that is known nowhere
  };
  const KeyText& KeyTextOf(const char* key) {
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

  // How many values a formatString takes, once per distinct text.
  struct FormatText {
    long values;
    std::string error;
  };
  const FormatText& FormatTextOf(const char* format) {
    auto [entry, added] = formatTexts_.try_emplace(format);
    if (added) entry->second.values = OxInstallCommonUtils::FormatStringValues(format, entry->second.error);
    return entry->second;
  }

  template <class Item>
  void CheckKey(const Item& item, const char* key, const char* format) {
    const KeyText& text = KeyTextOf(key);
    if (text.list && text.names.empty()) {
      ReportAttribute(Severity::Warning, item, Item::kKey,
                      "Key " + Quoted(key) + " names no key: the path element is '*'");
      return;
    }
    if (format != nullptr) {
      const FormatText& filled = FormatTextOf(format);
      const std::size_t keys = text.names.size();
      if (filled.values < 0) {
        ReportAttribute(Severity::Error, item, Item::kformatString,
                        "formatString " + Quoted(format) + " is refused: " + filled.error);
      } else if (static_cast<std::size_t>(filled.values) != keys) {
        ReportAttribute(Severity::Error, item, Item::kformatString,
                        "formatString " + Quoted(format) + " takes " + std::to_string(filled.values) +
                            (filled.values == 1 ? " value" : " values") + " but Key " + Quoted(key) +
                            " lists " + std::to_string(keys) + (keys == 1 ? " key" : " keys"));
      }
    } else if (text.list) {
      ReportAttribute(Severity::Warning, item, Item::kKey,
                      "Key " + Quoted(key) + " lists " + std::to_string(text.names.size()) +
                          " keys but has no formatString: the whole text is taken as one key name");
      return;
    }
    for (const std::string& problem : text.problems) {
      ReportAttribute(Severity::Warning, item, Item::kKey, problem);
    }
  }

  // A checkValue's alternatives as the reader splits them, once per distinct text.
  const std::vector<std::string>& AlternativesOf(const char* checkValue) {
    auto [entry, added] = alternatives_.try_emplace(checkValue);
    if (added) entry->second = Tokens(checkValue);
    return entry->second;
  }

  template <class Item>
  void CheckVariable(const Item& item, const char* variable, const char* checkValue, bool named) {
    if (checkValue != nullptr && AlternativesOf(checkValue).empty()) {
      ReportAttribute(Severity::Error, item, Item::kcheckValue,
                      "checkValue " + Quoted(checkValue) +
                          " lists no alternative: the element is never chosen");
    }
    // The reader looks a Variable up among the query's keys only.
    if (queryKeys_.count(std::string_view(variable)) != 0) return;
    if (checkValue == nullptr && named) return;  // neither filter nor name: unused
    const std::vector<std::string_view> candidates(queryKeys_.begin(), queryKeys_.end());
    const std::string_view near = RkClosestName(variable, candidates);
    ReportAttribute(Severity::Warning, item, Item::kVariable,
                    "Variable " + Quoted(variable) + " is not a query key (" + List(candidates) +
                        "): " +
                        (checkValue != nullptr ? "the filter never passes"
                                               : "the element is named " + Quoted(variable) + " itself") +
                        (near.empty() ? std::string() : "; did you mean " + Quoted(near) + "?"));
  }

  // The role elements of one Directory or File: each with a Type, none twice.
  template <class Role>
  void CheckRoles(const RkList<const Role>& roles, const RkEnumInfo& names, const char* kind) {
    std::vector<bool>& carried = carried_[&names];
    carried.resize(names.count);
    for (std::size_t i = 0; i < roles.size(); ++i) {
      const Role& role = roles[i];
      const std::size_t node = outline_.NodeOf(role);
      if (!role.isSet(Role::kType)) {
        Report(Severity::Warning, node, Quoted(outline_.Name(node)) + " without Type gives no role");
        continue;
      }
      const std::int64_t value = role.getint64(Role::kType);
      for (std::size_t n = 0; n < names.count; ++n) {
        if (names.values[n].value == value) carried[n] = true;
      }
      // Roles are few: a duplicate is looked for among the earlier ones,
      // except on an element with absurdly many.
      if (i >= 16) continue;
      for (std::size_t j = 0; j < i; ++j) {
        if (roles[j].isSet(Role::kType) && roles[j].getint64(Role::kType) == value) {
          Report(Severity::Warning, node,
                 "role " + Quoted(names.NameOf(value)) + " is listed twice on this " + Quoted(kind));
          break;
        }
      }
    }
  }

  static void AddRoles(const Folder& folder, std::vector<std::int64_t>& roles) {
    for (const CacheDirectoryType& role : folder.getlistobject(Folder::kCacheDirectoryType)) {
      if (role.isSet(CacheDirectoryType::kType)) roles.push_back(role.getint64(CacheDirectoryType::kType));
    }
  }

  // Whether `earlier` passes its OS filter whenever `later` passes its own,
  // as the reader's filter check decides for each value that `later` admits.
  // False when `later` has a filter and `earlier` does not, or when `later`'s
  // admits nothing.
  bool FilterCovers(const Folder& earlier, const Folder& later) {
    const char* variable = later.getcstr(Folder::kVariable);
    const char* checkValue = later.getcstr(Folder::kcheckValue);
    if (variable == nullptr || checkValue == nullptr) {
      return earlier.getcstr(Folder::kVariable) == nullptr ||
             earlier.getcstr(Folder::kcheckValue) == nullptr;
    }
    const std::vector<std::string>& alternatives = AlternativesOf(checkValue);
    if (alternatives.empty()) return false;  // never found anyway, an error of its own
    OxInstallCommonUtils::sPathCalculation context;
    std::string& value = context.keys[variable];
    for (const std::string& alternative : alternatives) {
      value = alternative;
      if (!OxInstallCommonUtils::CheckVariable(earlier, context)) return false;
    }
    return true;
  }

  // A directory role that the search for it can never reach: the directory
  // search finds an enclosing directory of that role first, or an earlier
  // sibling of that role whose OS filter admits all that this one's does.
  void CheckShadowedRoles(const Folder& folder, std::vector<std::int64_t>& chain) {
    // Earlier siblings compared per role; a folder with absurdly many of one
    // role is compared with its first few only.
    constexpr std::size_t kMostCompared = 64;
    std::vector<std::pair<std::int64_t, std::vector<const Folder*>>> earlier;
    const auto siblingsOf = [&earlier](std::int64_t role) -> std::vector<const Folder*>& {
      for (auto& entry : earlier) {
        if (entry.first == role) return entry.second;
      }
      earlier.emplace_back(role, std::vector<const Folder*>());
      return earlier.back().second;
    };
    for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
      const RkList<const CacheDirectoryType> roles = child.getlistobject(Folder::kCacheDirectoryType);
      for (const CacheDirectoryType& role : roles) {
        if (!role.isSet(CacheDirectoryType::kType)) continue;
        const std::int64_t value = role.getint64(CacheDirectoryType::kType);
        const bool enclosed = std::find(chain.begin(), chain.end(), value) != chain.end();
        const Folder* first = nullptr;
        for (const Folder* sibling : siblingsOf(value)) {
          if (FilterCovers(*sibling, child)) {
            first = sibling;
            break;
          }
        }
        if (enclosed || first != nullptr) {
          Report(Severity::Warning, outline_.NodeOf(role),
                 "role " + Quoted(UpdatePatches::DirectoryTypeInfo().NameOf(value)) +
                     " is never found here: " +
                     (enclosed ? "an enclosing 'Directory' carries it and is found first"
                               : "the 'Directory' at " + PositionOf(*first) +
                                     " carries it, admits every OS name this one does, and is "
                                     "found first"));
        }
      }
      for (const CacheDirectoryType& role : roles) {
        if (!role.isSet(CacheDirectoryType::kType)) continue;
        std::vector<const Folder*>& siblings = siblingsOf(role.getint64(CacheDirectoryType::kType));
        if (siblings.size() < kMostCompared &&
            std::find(siblings.begin(), siblings.end(), &child) == siblings.end()) {
          siblings.push_back(&child);
        }
      }
    }
    for (const Folder& child : folder.getlistobject(Folder::kDirectory)) {
      const std::size_t depth = chain.size();
      AddRoles(child, chain);
      CheckShadowedRoles(child, chain);
      chain.resize(depth);
    }
  }

  // Service packs that between them meet every choice the reader can make:
  // the choice changes only at a range bound, so each bound and its two
  // neighbours (by major, then minor number) stand for all service packs.
  static std::vector<_SPVersion> Candidates(const CacheHierarchy& hierarchy) {
    // Minor numbers that a service pack can carry, each with a character
    // that gives it.
    std::map<int, char> minors;
    for (int c = CHAR_MIN; c <= CHAR_MAX; ++c) {
      minors.emplace(_SPVersion::getMinorVersionNumber(static_cast<char>(c)), static_cast<char>(c));
    }
    std::vector<_SPVersion> candidates{_SPVersion(0)};
    const auto add = [&](int major, std::map<int, char>::const_iterator minor) {
      candidates.push_back(ServicePack(major, minor->second));
    };
    for (const FolderStruct& structure : hierarchy.getlistobject(CacheHierarchy::kFolderStruct)) {
      for (const UpdatePatches::SPVersion* bound :
           {structure.getObjectAccessor(FolderStruct::kValidFrom),
            structure.getObjectAccessor(FolderStruct::kValidTo)}) {
        if (bound == nullptr) continue;
        const _SPVersion at = OxInstallCommonUtils::PopulateSPVersionFromXML(bound);
        const auto minor = minors.find(at.getMinorNum());
        add(at.major, minor);
        if (minor != minors.begin()) {
          add(at.major, std::prev(minor));
        } else if (at.major > INT_MIN) {
          add(at.major - 1, std::prev(minors.end()));
        }
        if (std::next(minor) != minors.end()) {
          add(at.major, std::next(minor));
        } else if (at.major < INT_MAX) {
          add(at.major + 1, minors.begin());
        }
      }
    }
    return candidates;
  }

  void CheckReachability(const CacheHierarchy& hierarchy) {
    const RkList<const FolderStruct> structures = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
    if (structures.empty()) return;
    if (structures.size() > kMostFolderStructsChecked) {
      Report(Severity::Info, 0,
             "whether each of the " + std::to_string(structures.size()) +
                 " FolderStructs can be chosen is not checked beyond " +
                 std::to_string(kMostFolderStructsChecked));
      return;
    }
    const std::vector<_SPVersion> candidates = Candidates(hierarchy);
    std::vector<bool> chosen(structures.size(), false);
    for (const _SPVersion& servicePack : candidates) {
      const int index = OxInstallCommonUtils::FindFolderStruct(hierarchy, servicePack);
      if (index >= 0) chosen[static_cast<std::size_t>(index)] = true;
    }
    for (std::size_t i = 0; i < structures.size(); ++i) {
      if (chosen[i]) continue;
      // Alone, would its range admit anything at all?
      CacheHierarchy alone;
      FolderStruct& copy = alone.getlistobject(CacheHierarchy::kFolderStruct, true).append();
      if (const auto* from = structures[i].getObjectAccessor(FolderStruct::kValidFrom)) {
        *copy.getObjectAccessor(FolderStruct::kValidFrom, true) = *from;
      }
      if (const auto* to = structures[i].getObjectAccessor(FolderStruct::kValidTo)) {
        *copy.getObjectAccessor(FolderStruct::kValidTo, true) = *to;
      }
      const bool admitsSome = std::any_of(candidates.begin(), candidates.end(), [&](const _SPVersion& sp) {
        return OxInstallCommonUtils::FindFolderStruct(alone, sp) == 0;
      });
      Report(Severity::Warning, outline_.NodeOf(structures[i]),
             std::string("'FolderStruct' is never chosen: ") +
                 (admitsSome ? "earlier FolderStructs take every service pack its "
                               "ValidFrom/ValidTo range admits"
                             : "its ValidFrom/ValidTo range admits no service pack"));
    }
  }

  // Roles of the schema that no element carries: not a fault, since layouts
  // may leave roles out, but a query for one finds nothing.
  void CheckRolesCarried() {
    for (const RkEnumInfo* names : {&UpdatePatches::DirectoryTypeInfo(), &UpdatePatches::FileTypeInfo()}) {
      for (std::size_t i = 0; i < names->count; ++i) {
        const RkEnumValue& role = names->values[i];
        const std::vector<bool>& carried = carried_[names];
        if (i < carried.size() && carried[i]) continue;
        Report(Severity::Info, 0,
               "no element carries the role " + Quoted(role.name) + ": a query for it finds nothing");
      }
    }
  }

  const std::string& text_;
  Outline outline_;
  const Schema schema_;
  const std::set<std::string, std::less<>> queryKeys_ = QueryKeys();
  std::set<std::string, std::less<>> knownKeys_;
  std::map<const RkEnumInfo*, std::vector<bool>> carried_;  // per role name, whether one carries it
  // Texts worked out once (views into the document, which outlives the linter).
  std::unordered_map<std::string_view, KeyText> keyTexts_;  // for the current FolderStruct
  std::unordered_map<std::string_view, FormatText> formatTexts_;
  std::unordered_map<std::string_view, std::vector<std::string>> alternatives_;
  std::optional<RkLineIndex> lines_;
  std::vector<Pending> pending_;
};

}  // namespace

std::vector<Finding> LintLayout(const std::string& text) { return Linter(text).Run(); }

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  return "error";
}

std::string FormatFinding(const std::string& file, const Finding& finding) {
  std::string line = file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) +
                     ": " + SeverityName(finding.severity) + ": " + finding.message;
  if (!finding.path.empty()) line += " [" + finding.path + "]";
  return line;
}

}  // namespace cachepath
