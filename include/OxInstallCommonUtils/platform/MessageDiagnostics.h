#ifndef OXINSTALLCOMMONUTILS_PLATFORM_MESSAGEDIAGNOSTICS_H
#define OXINSTALLCOMMONUTILS_PLATFORM_MESSAGEDIAGNOSTICS_H

// For tools that report on message documents (a linter, an editor): where the
// decoder found each element and attribute, the line and column of a place in
// a text, the valid name nearest to a misspelt one, and the XML schema of a
// class's documents, all from the same class descriptions that drive the
// decoder and the encoder.

#include <OxInstallCommonUtils/Export.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Told by XMLDecoder::unSerialize(text, observer) what it finds where: an
/// element before its attributes and children, children in document order.
/// Offsets are byte offsets into the decoded text. The messages passed belong
/// to the document being decoded: they are not yet complete when reported, and
/// live as long as the root that unSerialize returns (not at all when it
/// refuses the document).
class OXICU_API RkDecodeObserver {
 public:
  /// What the decoder ignored.
  enum class Ignored { Element, Attribute, Text };

  virtual ~RkDecodeObserver();
  /// The element at `offset` (its '<') became `message`: the root when `parent`
  /// is null, else the value (or a list item) of field `field` of `parent`.
  virtual void element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
                       std::size_t offset) = 0;
  /// The attribute at `offset` (its name) set field `field` of `message`.
  virtual void attribute(const RkMessageBase& message, unsigned field, std::size_t offset) = 0;
  /// Something inside the element of `owner` that no field of its class takes:
  /// an element (with everything in it), an attribute, or text other than white
  /// space (`name` empty). `offset` is that of its '<', its name or its text.
  virtual void ignored(const RkMessageBase& owner, Ignored kind, std::string_view name,
                       std::size_t offset) = 0;
};

/// A place in a text: 1-based line and column, the column counted in bytes.
struct RkTextPosition {
  std::size_t line;
  std::size_t column;
};

/// Line and column of byte offsets into one text, each found in logarithmic
/// time once the line starts are indexed. Only those offsets are kept, not the
/// text.
class OXICU_API RkLineIndex {
 public:
  explicit RkLineIndex(std::string_view text);
  /// The position of `offset` (offsets past the end count from the last line).
  RkTextPosition at(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;  // offset of each line's first byte
};

/// Of `candidates`, the one nearest to `name` when it is near enough to be a
/// misspelling of it (letter case aside, at most a third of its letters
/// changed, added, dropped or swapped with a neighbour); empty otherwise. The
/// first of equally near candidates wins, one that also matches letter case
/// before one that does not.
OXICU_API std::string_view RkClosestName(std::string_view name,
                                         const std::vector<std::string_view>& candidates);

/// An XML Schema (XSD 1.0) of the documents whose root element is `root`'s:
/// every class reachable from it as a complex type whose child elements come in
/// any order, its scalar fields as attributes (integers decimal, enumerations by
/// value name). Stricter than the decoder, which ignores what it does not know.
OXICU_API std::string RkXmlSchema(const RkClassInfo& root);

#endif  // OXINSTALLCOMMONUTILS_PLATFORM_MESSAGEDIAGNOSTICS_H
