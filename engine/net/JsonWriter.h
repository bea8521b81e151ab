#pragma once
// engine::JsonWriter: appends compact JSON text to a string. Keys and values are written in call order (never
// sorted). Floats are written as the shortest text that reads back as the same float (0.1f is "0.1"), doubles as
// the shortest text that reads back as the same double; NaN and infinities are written as 0. Strings are fully
// escaped: quotes, backslash, control characters and every non-ASCII character (as \uXXXX, surrogate pairs above
// U+FFFF; malformed UTF-8 as \ufffd), so the output is plain ASCII. In the escaped form the text comes out already
// escaped as the contents of a JSON string (what AppendEscaped of the plain text gives), written in one pass: the
// JSON text of a record carried inside a string.
#include <string>
#include <string_view>

namespace engine {

class JsonWriter {
 public:
  enum class Form {
    Plain = 0,   ///< JSON text
    Escaped = 1  ///< the JSON text escaped for a string's contents
  };

  explicit JsonWriter(std::string& out, Form form = Form::Plain) : out_(out), escaped_(form == Form::Escaped) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  /// Writes a member key (and the ':' after it); the next call writes its value.
  void Key(std::string_view key);

  void Null();
  void Bool(bool value);
  void Int(long long value);
  void UInt(unsigned long long value);
  void Float(float value);
  void Double(double value);
  void String(std::string_view value);

  /// Appends the escaped form of `value` (without quotes) to `out`.
  static void AppendEscaped(std::string& out, std::string_view value);

 private:
  void Separate() {
    if (needComma_) out_.push_back(',');
    needComma_ = true;
  }
  /// A key's or a string's quoted text in the escaped form.
  void EscapedQuoted(std::string_view value);
  std::string& out_;
  bool escaped_ = false;
  bool needComma_ = false;
};

}  // namespace engine
