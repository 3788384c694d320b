// An explanation written out: as indented text under "Why:", and as JSON.

#include "Explain.h"

#include <ostream>
#include <utility>

namespace cachepath {
namespace {

using Json = nlohmann::ordered_json;

void PrintNode(std::ostream& out, const WalkNode& node, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.outcome << "  "
      << node.element;
  if (!node.reason.empty()) out << ": " << node.reason;
  out << '\n';
  for (const WalkNode& child : node.children) PrintNode(out, child, depth + 1);
}

std::string KeysText(const std::vector<KeyUse>& keys) {
  std::string text;
  for (const KeyUse& key : keys) {
    text += text.empty() ? "" : ", ";
    text +=
        key.key + (key.value ? " = \"" + *key.value + "\" (" + key.source + ")" : " set nowhere");
  }
  return text;
}

Json NodeJson(const WalkNode& node) {
  Json children = Json::array();
  for (const WalkNode& child : node.children) children.push_back(NodeJson(child));
  return {{"element", node.element},
          {"outcome", node.outcome},
          {"reason", node.reason},
          {"children", std::move(children)}};
}

Json OptionalJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

void PrintFolderStructChoice(std::ostream& out, const FolderStructChoice& choice) {
  out << "  Folder structure for the service pack " << choice.servicePack << ":\n";
  for (std::size_t i = 0; i < choice.candidates.size(); ++i) {
    const Candidate& candidate = choice.candidates[i];
    out << "    #" << i + 1 << ' ' << candidate.verdict << ": " << candidate.reason << '\n';
  }
  if (choice.candidates.empty()) out << "    the document has no FolderStruct\n";
  if (choice.chosen < 0) out << "    none admits the service pack, so there is no reader\n";
}

Json FolderStructChoiceJson(const FolderStructChoice& choice) {
  Json candidates = Json::array();
  for (const Candidate& candidate : choice.candidates) {
    candidates.push_back({{"validFrom", OptionalJson(candidate.validFrom)},
                          {"validTo", OptionalJson(candidate.validTo)},
                          {"verdict", candidate.verdict},
                          {"reason", candidate.reason}});
  }
  return {{"servicePack", choice.servicePack},
          {"chosen", choice.chosen < 0 ? Json() : Json(choice.chosen)},
          {"candidates", std::move(candidates)}};
}

}  // namespace

void PrintExplanation(std::ostream& out, const Explanation& explanation) {
  out << "Why:\n";
  PrintFolderStructChoice(out, explanation.choice);
  if (explanation.walk) {
    out << "  Search for " << explanation.search << ":\n";
    PrintNode(out, *explanation.walk, 2);
    if (explanation.found.empty())
      out << "    nothing matched: the lines above are every branch tried\n";
  }
  for (const FoundPath& found : explanation.found) {
    out << "  Path " << found.path << ":\n";
    for (const PathElement& element : found.elements) {
      out << "    \"" << element.name << "\" from " << element.element << ": " << element.how;
      if (!element.keys.empty()) out << "; " << KeysText(element.keys);
      if (element.format) out << "; format \"" << *element.format << "\"";
      out << '\n';
      for (const std::string& message : element.messages)
        out << "      the library reported: " << message << '\n';
    }
  }
  if (explanation.relativePrefix) {
    out << "  Made relative: " << explanation.relativeTo << " is \"" << *explanation.relativePrefix
        << "\"; it and the separator are removed from the front of each path that begins with "
           "them\n";
  }
  for (const std::string& note : explanation.notes) out << "  Note: " << note << '\n';
}

Json ExplanationJson(const Explanation& explanation) {
  Json found = Json::array();
  for (const FoundPath& path : explanation.found) {
    Json elements = Json::array();
    for (const PathElement& element : path.elements) {
      Json keys = Json::array();
      for (const KeyUse& key : element.keys) {
        keys.push_back(
            {{"key", key.key}, {"value", OptionalJson(key.value)}, {"source", key.source}});
      }
      elements.push_back({{"element", element.element},
                          {"name", element.name},
                          {"how", element.how},
                          {"keys", std::move(keys)},
                          {"format", OptionalJson(element.format)},
                          {"messages", element.messages}});
    }
    found.push_back({{"path", path.path}, {"elements", std::move(elements)}});
  }
  return {{"folderStruct", FolderStructChoiceJson(explanation.choice)},
          {"search", explanation.search},
          {"walk", explanation.walk ? NodeJson(*explanation.walk) : Json()},
          {"found", std::move(found)},
          {"relativeTo", OptionalJson(explanation.relativePrefix)},
          {"notes", explanation.notes}};
}

}  // namespace cachepath
