// An explanation written out: as indented text under "Why:", and as JSON.

#include "Explain.h"

#include "JsonOutput.h"
#include "TextOutput.h"

#include <ostream>
#include <utility>

namespace cachepath {
namespace {

// Each depth indents two more spaces, and each line shows the outcome, two spaces, then the
// element. PrintExplanation starts the root at depth 2, so the root sits four spaces in and a
// grandchild eight.
void PrintNode(std::ostream& out, const WalkNode& node, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.outcome << "  "
      << Printable(node.element);
  if (!node.reason.empty()) out << ": " << Printable(node.reason);
  out << '\n';
  for (const WalkNode& child : node.children) PrintNode(out, child, depth + 1);
}

// Values are escaped here because PrintExplanation writes the joined text without Printable.
// Example: a set to "1" from the query and b unset give: a = "1" (query), b set nowhere.
std::string KeysText(const std::vector<KeyUse>& keys) {
  std::string text;
  for (const KeyUse& key : keys) {
    // Each key appends at least " set nowhere", so text is empty only before the first key, and
    // the separator goes between keys only.
    text += text.empty() ? "" : ", ";
    text += Escaped(key.key) +
            (key.value ? " = \"" + Escaped(*key.value) + "\" (" + key.source + ")" : " set nowhere");
  }
  return text;
}

// Writes reason even when it is empty, and always writes children as an array, possibly empty.
// Every node therefore carries the same four fields.
void WriteNode(JsonWriter& json, const WalkNode& node) {
  json.Object([&] {
    json.Field("element", node.element).Field("outcome", node.outcome).Field("reason", node.reason);
    json.Key("children").Array([&] {
      for (const WalkNode& child : node.children) WriteNode(json, child);
    });
  });
}

// Candidates are numbered from 1 in the text, while choice.chosen and the JSON index count from 0.
void PrintFolderStructChoice(std::ostream& out, const FolderStructChoice& choice) {
  out << "  Folder structure for the service pack " << Printable(choice.servicePack) << ":\n";
  for (std::size_t i = 0; i < choice.candidates.size(); ++i) {
    const Candidate& candidate = choice.candidates[i];
    out << "    #" << i + 1 << ' ' << candidate.verdict << ": " << Printable(candidate.reason) << '\n';
  }
  // Both closing lines can print together: a document with no FolderStruct also leaves chosen at
  // -1.
  if (choice.candidates.empty()) out << "    the document has no FolderStruct\n";
  if (choice.chosen < 0) out << "    none admits the service pack, so there is no reader\n";
}

void WriteFolderStructChoice(JsonWriter& json, const FolderStructChoice& choice) {
  json.Object([&] {
    json.Field("servicePack", choice.servicePack).Key("chosen");
    // An absent choice (-1) becomes JSON null rather than a negative number.
    if (choice.chosen < 0) json.Null(); else json.Value(choice.chosen);
    json.Key("candidates").Array([&] {
      for (const Candidate& candidate : choice.candidates) {
        json.Object([&] {
          json.Field("validFrom", candidate.validFrom)
              .Field("validTo", candidate.validTo)
              .Field("verdict", candidate.verdict)
              .Field("reason", candidate.reason);
        });
      }
    });
  });
}

}  // namespace

// Sections always come in the same order: folder structure, search, paths, relative prefix, notes.
// The search section appears only when a walk was recovered from the trace.
void PrintExplanation(std::ostream& out, const Explanation& explanation) {
  out << "Why:\n";
  PrintFolderStructChoice(out, explanation.choice);
  if (explanation.walk) {
    out << "  Search for " << Printable(explanation.search) << ":\n";
    PrintNode(out, *explanation.walk, 2);
    // A walk with no found path means the printed tree already holds every branch the search
    // tried.
    if (explanation.found.empty())
      out << "    nothing matched: the lines above are every branch tried\n";
  }
  for (const FoundPath& found : explanation.found) {
    out << "  Path " << Printable(found.path) << ":\n";
    for (const PathElement& element : found.elements) {
      out << "    \"" << Printable(element.name) << "\" from " << Printable(element.element) << ": "
          << Printable(element.how);
      if (!element.keys.empty()) out << "; " << KeysText(element.keys);
      if (element.format) out << "; format \"" << Printable(*element.format) << "\"";
      out << '\n';
      // The library's failure messages are indented under the name they concern, two spaces deeper
      // than the element line.
      for (const std::string& message : element.messages)
        out << "      the library reported: " << Printable(message) << '\n';
    }
  }
  // Printed only when the paths were made relative; relativeTo supplies the words and
  // relativePrefix the folder itself.
  if (explanation.relativePrefix) {
    out << "  Made relative: " << Printable(explanation.relativeTo) << " is \""
        << Printable(*explanation.relativePrefix)
        << "\"; it and the separator are removed from the front of each path that begins with "
           "them\n";
  }
  for (const std::string& note : explanation.notes) out << "  Note: " << Printable(note) << '\n';
}

namespace {

void WritePathElement(JsonWriter& json, const PathElement& element) {
  json.Object([&] {
    json.Field("element", element.element).Field("name", element.name).Field("how", element.how);
    json.Key("keys").Array([&] {
      for (const KeyUse& key : element.keys) {
        json.Object([&] {
          json.Field("key", key.key).Field("value", key.value).Field("source", key.source);
        });
      }
    });
    json.Field("format", element.format).Field("messages", element.messages);
  });
}

}  // namespace

// Unlike the text form, the JSON always writes every field, with walk as null when absent. Its
// "relativeTo" key carries relativePrefix, the folder path, so the wording in
// explanation.relativeTo appears only in the text form.
void WriteExplanation(JsonWriter& json, const Explanation& explanation) {
  json.Object([&] {
    json.Key("folderStruct");
    WriteFolderStructChoice(json, explanation.choice);
    json.Field("search", explanation.search).Key("walk");
    if (explanation.walk) WriteNode(json, *explanation.walk); else json.Null();
    json.Key("found").Array([&] {
      for (const FoundPath& path : explanation.found) {
        json.Object([&] {
          json.Field("path", path.path);
          json.Key("elements").Array([&] {
            for (const PathElement& element : path.elements) WritePathElement(json, element);
          });
        });
      }
    });
    json.Field("relativeTo", explanation.relativePrefix).Field("notes", explanation.notes);
  });
}

}  // namespace cachepath
