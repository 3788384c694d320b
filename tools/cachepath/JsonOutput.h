#ifndef CACHEPATH_JSONOUTPUT_H
#define CACHEPATH_JSONOUTPUT_H

// Every JSON document the tool writes goes out through here, streamed as it is
// rendered: no document is built in memory first, so output costs no memory of
// its own, and running out of memory while rendering leaves nothing to tear
// down but the report itself (a JSON tree's teardown may allocate, which ends
// the process when it happens during unwinding).

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cachepath {

class Session;
struct ReaderOptions;

/// Writes one JSON value to a stream, indented by two blanks per level, object
/// members in the order they are written. Text that is not valid UTF-8 (an OS
/// name, a path from the layout, a key value: all arbitrary bytes) is written
/// with U+FFFD in place of each invalid sequence, since JSON must be UTF-8.
///
///   JsonWriter json(std::cout);
///   json.Object([&] {
///     json.Field("name", name);
///     json.Key("paths").Array([&] { for (const auto& p : paths) json.Value(p); });
///   });
///   json.Finish();
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& Null();
  JsonWriter& Value(bool value);
  JsonWriter& Value(std::string_view text);
  JsonWriter& Value(const std::string& text) { return Value(std::string_view(text)); }
  JsonWriter& Value(const char* text) { return Value(std::string_view(text)); }
  JsonWriter& Value(std::nullptr_t) { return Null(); }
  template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
  JsonWriter& Value(Int number) {
    if constexpr (std::is_signed_v<Int>) return Signed(static_cast<long long>(number));
    else return Unsigned(static_cast<unsigned long long>(number));
  }
  template <typename T>
  JsonWriter& Value(const std::optional<T>& value) {
    return value ? Value(*value) : Null();
  }
  template <typename T>
  JsonWriter& Value(const std::vector<T>& values) {
    return Array([&] {
      for (const T& value : values) Value(value);
    });
  }
  template <typename T>
  JsonWriter& Value(const std::map<std::string, T>& members) {
    return Object([&] {
      for (const auto& [key, value] : members) Field(key, value);
    });
  }

  /// The name of the next member of the open object.
  JsonWriter& Key(std::string_view key);
  template <typename T>
  JsonWriter& Field(std::string_view key, const T& value) {
    Key(key);
    return Value(value);
  }

  /// An object or array whose members or elements `body` writes.
  template <typename Body>
  JsonWriter& Object(const Body& body) {
    Open('{');
    body();
    return Close('}');
  }
  template <typename Body>
  JsonWriter& Array(const Body& body) {
    Open('[');
    body();
    return Close(']');
  }

  /// Ends the document with a newline.
  void Finish() { out_ << '\n'; }

 private:
  JsonWriter& Signed(long long number);
  JsonWriter& Unsigned(unsigned long long number);
  // Before a value: the comma and line break that separate it from the one
  // before, unless it follows its key.
  void Separate();
  void Open(char bracket);
  JsonWriter& Close(char bracket);
  void Indent(std::size_t depth);

  std::ostream& out_;
  std::vector<std::size_t> counts_;  // values so far in each open object or array
  bool afterKey_ = false;
};

/// The query a layout command answered, as every such command's document
/// begins: "layout" (the bare layout name or the layout file's path), "os",
/// "version" (the full form, or null without --version and --revision),
/// "revision" (number or null), "separator", "relative".
struct QueryFields {
  std::string layout;
  std::string os;
  std::optional<std::string> version;
  std::optional<int> revision;
  std::string separator;
  bool relative = false;
};
QueryFields DescribeQuery(const Session& session, const ReaderOptions& options);
/// Writes the fields into the open object.
void WriteQueryFields(JsonWriter& json, const QueryFields& query);

}  // namespace cachepath

#endif  // CACHEPATH_JSONOUTPUT_H
