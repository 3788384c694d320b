// The message encoder: XMLEncoder writes a message and its children as XML
// text that the decoder reads back to an equal message, as long as its texts
// hold only characters XML allows (as every decoded text does).

#include "MessageStorage.h"

#include <cstdio>
#include <string>

namespace {

using rk_detail::Access;

constexpr int kMaxDepth = XMLDecoder::kMaxDepth;

// Writes a message and its children as XML text.
class Encoder {
 public:
  Encoder(std::string& out, bool compact) : out_(out), compact_(compact) {}

  // Writes `message` as the element `element` at `depth` (the root is 1);
  // false for what could not be decoded again.
  bool Encode(const RkMessageBase& message, const char* element, int depth) {
    if (depth > kMaxDepth) return false;
    const RkClassInfo& info = message.classInfo();
    Indent(depth - 1);
    out_ += '<';
    out_ += element;
    bool hasChildren = false;
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!Access::IsSet(message, i)) continue;
      const RkFieldInfo& field = info.fields[i];
      const rk_detail::Slot& slot = Access::SlotAt(message, i);
      switch (field.kind) {
        case RkFieldKind::Text:
          OpenAttribute(field.name);
          AppendEscaped(slot.text);
          out_ += '"';
          break;
        case RkFieldKind::Int:
          OpenAttribute(field.name);
          out_ += std::to_string(slot.number);
          out_ += '"';
          break;
        case RkFieldKind::Enum: {
          const char* name = field.enumInfo->NameOf(slot.number);
          if (!name) return false;  // it would not decode again
          OpenAttribute(field.name);
          out_ += name;
          out_ += '"';
          break;
        }
        case RkFieldKind::Child: hasChildren = true; break;
        case RkFieldKind::List: hasChildren = hasChildren || slot.list->size > 0; break;
      }
    }
    if (!hasChildren) {
      out_ += compact_ ? "/>" : "/>\n";
      return true;
    }
    out_ += compact_ ? ">" : ">\n";
    for (unsigned i = 0; i < info.fieldCount; ++i) {
      if (!Access::IsSet(message, i)) continue;
      const RkFieldInfo& field = info.fields[i];
      const rk_detail::Slot& slot = Access::SlotAt(message, i);
      if (field.kind == RkFieldKind::Child) {
        if (!Encode(*slot.child, field.name, depth + 1)) return false;
      } else if (field.kind == RkFieldKind::List) {
        for (std::uint32_t k = 0; k < slot.list->size; ++k) {
          if (!Encode(*slot.list->items()[k], field.name, depth + 1)) return false;
        }
      }
    }
    Indent(depth - 1);
    out_ += "</";
    out_ += element;
    out_ += compact_ ? ">" : ">\n";
    return true;
  }

 private:
  void Indent(int level) {
    if (!compact_) out_.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  void OpenAttribute(const char* name) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
  }

  void AppendEscaped(const char* text) {
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      const char* replacement;
      char numeric[8];
      switch (c) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        default:
          if (c >= 0x20) continue;
          // Control characters as references: attribute normalisation would
          // otherwise turn tabs and line breaks into spaces.
          std::snprintf(numeric, sizeof numeric, "&#%u;", static_cast<unsigned>(c));
          replacement = numeric;
      }
      out_.append(run, static_cast<std::size_t>(p - run));
      out_ += replacement;
      run = p + 1;
    }
    out_ += run;
  }

  std::string& out_;
  const bool compact_;
};

}  // namespace

int XMLEncoder::serialize(const RkMessageBase* message, std::string& out, bool compact) {
  if (!message) return -1;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (!compact) text += '\n';
  if (!Encoder(text, compact).Encode(*message, message->className(), 1)) return -1;
  out.swap(text);
  return 0;
}

int XMLSerializationSupport::initialize() { return 0; }
