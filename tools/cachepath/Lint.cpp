// cachepath lint over one layout document: the decode, the document's
// structure (what the decoder ignored, FolderStructs and their top-level
// Directory), and the walk that hands each element to the naming and role rules.

#include "Lint.h"

#include "LintFindings.h"
#include "LintOutline.h"
#include "LintRules.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace cachepath {
namespace {

using lint::Findings;
using lint::List;
using lint::Outline;
using lint::Quoted;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;
using Ignored = RkDecodeObserver::Ignored;

// What the message descriptions say about names and nesting, for the classes
// of a layout document.
class Schema {
 public:
  // A breadth-first walk over the message descriptions from the cache hierarchy: classes_ is also
  // the queue, and next moves along it while new classes are appended. The find check adds each
  // class once, so cycles end. homes_ collects, for each class, every field name a parent holds it
  // under, and the root's own name for the root.
  Schema() {
    const RkClassInfo& root = CacheHierarchy::info();
    classes_.push_back(&root);
    homes_[&root].push_back(root.rootName);
    for (std::size_t next = 0; next < classes_.size(); ++next) {
      const RkClassInfo& info = *classes_[next];
      for (std::size_t i = 0; i < info.fieldCount; ++i) {
        const RkFieldInfo& field = info.fields[i];
        // Only child and list fields lead to nested classes; any other field is an attribute, as
        // Fields also treats it.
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
      // Each class in classes_ got its homes_ entry before it was appended, so at() finds one.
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

// Joins the quoted names as "a, b or c"; two names give "a or b", one gives just "a", and none
// give an empty string.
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
  // An empty result means no name was close enough, so the hint lists what the element takes or
  // holds instead.
  const std::string_view near = RkClosestName(name, names);
  if (!near.empty()) return "; did you mean " + Quoted(near) + "?";
  return std::string("; it ") + verb + " " + (names.empty() ? std::string("none") : List(names));
}

class Linter {
 public:
  explicit Linter(const std::string& text)
      : text_(text),
        outline_(text.size()),
        findings_(text, outline_),
        naming_(findings_, outline_, alternatives_),
        roles_(findings_, outline_, alternatives_) {}

  // A failed decode yields a single finding and no further checks. Otherwise the outline is
  // finished, then ignored input and the hierarchy are checked. The findings are sorted at the
  // end, so the order they are reported in does not matter.
  std::vector<Finding> Run() {
    XMLDecoder decoder;
    std::unique_ptr<RkMessageBase> root(decoder.unSerialize(text_, outline_));
    if (!root) {
      const RkDecodeError& error = decoder.lastError();
      // A value that does not read belongs to the element reported last.
      const bool inValue =
          error.code == RkDecodeStatus::UnknownValue || error.code == RkDecodeStatus::BadInteger;
      // The path of the last outline node; it is empty for other errors or when no node was
      // recorded.
      const std::string path =
          inValue && !outline_.nodes().empty() ? outline_.Path(outline_.nodes().size() - 1) : std::string();
      return {{Severity::Error, error.line, error.column, path, error.message}};
    }
    outline_.Finish();
    CheckIgnored();
    // The root element can decode as some other class, which gets an error instead of the
    // hierarchy checks.
    const auto* hierarchy = dynamic_cast<const CacheHierarchy*>(root.get());
    if (hierarchy == nullptr) {
      findings_.Report(Severity::Error, 0,
                       "root element " + Quoted(root->className()) +
                           " is not 'UpdatePatches_CacheHierarchy': a layout document "
                           "holds a cache hierarchy");
    } else {
      CheckHierarchy(*hierarchy);
    }
    return findings_.Sorted();
  }

 private:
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
      // Ignored text gets a warning and skips the error below. A misplaced attribute or element is
      // told apart from an unknown one: an unknown one gets a spelling hint, and one that is valid
      // elsewhere gets the elements it belongs in.
      switch (skip.kind) {
        case Ignored::Text:
          findings_.ReportAt(Severity::Warning, skip.offset, skip.node,
                             "text in " + owner + " is ignored");
          continue;
        case Ignored::Attribute:
          message = has(elements, skip.name)
                        ? Quoted(skip.name) + " is a child element of " + owner + ", not an attribute"
                        : "unknown attribute " + Quoted(skip.name) + " of " + owner +
                              Hint(skip.name, attributes, "takes");
          break;
        case Ignored::Element: {
          // The tail names the skipped element with its index, e.g. "Foo[2]" for the element Foo
          // at index 2.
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
      findings_.ReportAt(Severity::Error, skip.offset, skip.node, std::move(message), std::move(tail));
    }
  }

  void CheckHierarchy(const CacheHierarchy& hierarchy) {
    // Even with no FolderStruct, the role checks below still run over the hierarchy.
    const RkList<const FolderStruct> structures = hierarchy.getlistobject(CacheHierarchy::kFolderStruct);
    if (structures.empty()) {
      findings_.Report(Severity::Error, 0,
                       "'UpdatePatches_CacheHierarchy' has no 'FolderStruct': no reader can be made "
                       "over it");
    }
    for (const FolderStruct& structure : structures) CheckFolderStruct(structure);
    // These run only after every FolderStruct has been walked, so the rules see all elements of
    // the document.
    roles_.CheckReachability(hierarchy);
    roles_.CheckCarried();
  }

  void CheckFolderStruct(const FolderStruct& structure) {
    const std::size_t node = outline_.NodeOf(structure);
    naming_.StartFolderStruct(structure);
    const RkList<const Folder> tops = structure.getlistobject(FolderStruct::kDirectory);
    if (tops.empty()) {
      findings_.Report(Severity::Warning, node,
                       "'FolderStruct' has no 'Directory': every query finds nothing");
    }
    // Every top-level Directory is walked and checked, even those never searched; each one after
    // the first also gets a warning.
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (i > 0) {
        findings_.Report(Severity::Warning, outline_.NodeOf(tops[i]),
                         "only the first top-level 'Directory' of a 'FolderStruct' is searched; "
                         "this one never is");
      }
      CheckTree(tops[i]);
    }
    // Only the first top-level Directory is searched, so only it gets the shadowing check.
    if (!tops.empty()) roles_.CheckShadowed(tops.front());
  }

  // Depth-first: the folder, then its files, then each subfolder in turn. Each element gets the
  // naming rules before the role rules.
  void CheckTree(const Folder& folder) {
    naming_.Check(folder);
    roles_.Check(folder);
    for (const File& file : folder.getlistobject(Folder::kFile)) {
      naming_.Check(file);
      roles_.Check(file);
    }
    for (const Folder& child : folder.getlistobject(Folder::kDirectory)) CheckTree(child);
  }

  // A reference: the caller's string must outlive the Linter. LintLayout's argument does, since
  // its Linter lives only for that one expression.
  const std::string& text_;
  // Members are built in declaration order. findings_ takes outline_, and naming_ and roles_ take
  // findings_, outline_ and alternatives_, so each of these must stay declared before its users.
  Outline outline_;
  const Schema schema_;
  Findings findings_;
  lint::Alternatives alternatives_;
  lint::NamingRules naming_;
  lint::RoleRules roles_;
};

}  // namespace

// Each call makes a fresh Linter, so no findings or outline carry over from one document to the
// next.
std::vector<Finding> LintLayout(const std::string& text) { return Linter(text).Run(); }

}  // namespace cachepath
