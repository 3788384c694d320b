// The XML Schema (XSD 1.0) of a message class's documents, written from the
// class descriptions that the decoder and the encoder work from.

#include "MessageStorage.h"

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using rk_detail::IsElementKind;

constexpr const char* kIntegerType = "DecimalInteger";

// `root` and every class reachable from it through child elements, root first,
// then breadth first in field order.
std::vector<const RkClassInfo*> Reachable(const RkClassInfo& root) {
  std::vector<const RkClassInfo*> classes{&root};
  for (std::size_t next = 0; next < classes.size(); ++next) {
    const RkClassInfo& info = *classes[next];
    for (std::size_t i = 0; i < info.fieldCount; ++i) {
      if (!IsElementKind(info.fields[i].kind)) continue;
      const RkClassInfo* child = &info.fields[i].messageInfo();
      if (std::find(classes.begin(), classes.end(), child) == classes.end()) classes.push_back(child);
    }
  }
  return classes;
}

// The simple type of each enumeration, named after the first field that has it.
using EnumTypes = std::vector<std::pair<const RkEnumInfo*, std::string>>;

const std::string& EnumTypeName(EnumTypes& types, const RkClassInfo& owner, const RkFieldInfo& field) {
  for (const auto& type : types) {
    if (type.first == field.enumInfo) return type.second;
  }
  types.emplace_back(field.enumInfo, std::string(owner.rootName) + "_" + field.name);
  return types.back().second;
}

void WriteComplexType(std::string& out, const RkClassInfo& info, EnumTypes& enums, bool& integers) {
  out += "  <xs:complexType name=\"";
  out += info.rootName;
  out += "\">\n";
  bool elements = false;
  for (std::size_t i = 0; i < info.fieldCount; ++i) {
    const RkFieldInfo& field = info.fields[i];
    if (!IsElementKind(field.kind)) continue;
    // Any order and any number: the decoder takes child elements as they come
    // (the last of a repeated single child stands).
    if (!elements) out += "    <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n";
    elements = true;
    out += "      <xs:element name=\"";
    out += field.name;
    out += "\" type=\"";
    out += field.messageInfo().rootName;
    out += "\"/>\n";
  }
  if (elements) out += "    </xs:choice>\n";
  for (std::size_t i = 0; i < info.fieldCount; ++i) {
    const RkFieldInfo& field = info.fields[i];
    if (IsElementKind(field.kind)) continue;
    out += "    <xs:attribute name=\"";
    out += field.name;
    out += "\" type=\"";
    switch (field.kind) {
      case RkFieldKind::Text: out += "xs:string"; break;
      case RkFieldKind::Int:
        out += kIntegerType;
        integers = true;
        break;
      case RkFieldKind::Enum: out += EnumTypeName(enums, info, field); break;
      case RkFieldKind::Child:
      case RkFieldKind::List: break;
    }
    out += "\"/>\n";
  }
  out += "  </xs:complexType>\n";
}

}  // namespace

std::string RkXmlSchema(const RkClassInfo& root) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<!-- XML Schema of the documents whose root element is\n     ";
  out += root.rootName;
  out += ", written from the message descriptions\n"
         "     that drive the decoder and the encoder. Child elements come in any order.\n"
         "     Unlike the decoder, which ignores them, the schema refuses elements and\n"
         "     attributes that it does not list. -->\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n";
  out += "  <xs:element name=\"";
  out += root.rootName;
  out += "\" type=\"";
  out += root.rootName;
  out += "\"/>\n";

  EnumTypes enums;
  bool integers = false;
  for (const RkClassInfo* info : Reachable(root)) WriteComplexType(out, *info, enums, integers);
  if (integers) {
    // Decimal digits with an optional minus sign, within the 64-bit range.
    out += "  <xs:simpleType name=\"";
    out += kIntegerType;
    out += "\">\n"
           "    <xs:restriction base=\"xs:long\">\n"
           "      <xs:pattern value=\"-?[0-9]+\"/>\n"
           "    </xs:restriction>\n"
           "  </xs:simpleType>\n";
  }
  for (const auto& [info, name] : enums) {
    out += "  <xs:simpleType name=\"" + name + "\">\n    <xs:restriction base=\"xs:string\">\n";
    for (std::size_t i = 0; i < info->count; ++i) {
      out += "      <xs:enumeration value=\"";
      out += info->values[i].name;
      out += "\"/>\n";
    }
    out += "    </xs:restriction>\n  </xs:simpleType>\n";
  }
  out += "</xs:schema>\n";
  return out;
}
