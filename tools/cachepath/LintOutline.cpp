// The outline lint reads a layout document through: the decoder's reports of
// each element, attribute and ignored thing, kept with their places.

#include "LintOutline.h"

namespace cachepath::lint {

Outline::Outline(std::size_t bytes) {
  nodes_.reserve(bytes / 40);
  attributes_.reserve(bytes / 10);
}

void Outline::element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
                      std::size_t offset) {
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

void Outline::attribute(const RkMessageBase&, unsigned field, std::size_t offset) {
  attributes_.push_back({field, offset});  // of the element reported last
}

void Outline::ignored(const RkMessageBase& owner, Ignored kind, std::string_view name,
                      std::size_t offset) {
  // The owner is open: what it ignores is reported while it is decoded.
  std::size_t open = depth_;
  while (open_[open - 1].message != &owner) --open;
  const std::size_t node = open_[open - 1].node;
  std::uint32_t index = 0;
  if (kind == Ignored::Element) index = ignoredCounts_[{node, std::string(name)}]++;
  skips_.push_back({node, kind, std::string(name), offset, index});
}

void Outline::Finish() {
  byMessage_.reserve(nodes_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i) byMessage_.emplace_back(nodes_[i].message, i);
  std::sort(byMessage_.begin(), byMessage_.end());
}

std::size_t Outline::AttributeOffset(std::size_t node, unsigned field) const {
  const std::size_t end = node + 1 < nodes_.size() ? nodes_[node + 1].firstAttribute : attributes_.size();
  for (std::size_t i = nodes_[node].firstAttribute; i < end; ++i) {
    if (attributes_[i].field == field) return attributes_[i].offset;
  }
  return nodes_[node].offset;
}

std::string Outline::Path(std::size_t node) const {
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

}  // namespace cachepath::lint
