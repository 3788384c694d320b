#ifndef CACHEPATH_LINTOUTLINE_H
#define CACHEPATH_LINTOUTLINE_H

// The outline of a layout document as the decoder reports it to lint: where
// each element and attribute lies, what the decoder ignored, and the path of
// each element, such as FolderStruct[1]/Directory[0]/File[2].

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cachepath::lint {

/// No node: the parent of the root.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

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
  explicit Outline(std::size_t bytes);

  void element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
               std::size_t offset) override;
  void attribute(const RkMessageBase&, unsigned field, std::size_t offset) override;
  void ignored(const RkMessageBase& owner, Ignored kind, std::string_view name,
               std::size_t offset) override;

  /// Indexes the nodes by message, once the document is decoded.
  void Finish();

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
  std::size_t AttributeOffset(std::size_t node, unsigned field) const;

  /// The element name: the root's, or that of the parent's field holding it.
  const char* Name(std::size_t node) const { return nodes_[node].name; }

  /// FolderStruct[1]/Directory[0]/File[2]: the names from below the root, each
  /// list item with its index.
  std::string Path(std::size_t node) const;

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

}  // namespace cachepath::lint

#endif  // CACHEPATH_LINTOUTLINE_H
