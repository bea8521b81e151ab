#pragma once
// engine::JsonReader: a strict pull reader over JSON text (RFC 8259). It validates as it goes and throws JsonError,
// with the byte offset, at the first malformed token, including in values it skips. Nesting deeper than kMaxDepth
// is refused. Strings are decoded to UTF-8 (\u escapes with surrogate pairs; an unpaired surrogate reads as U+FFFD;
// raw bytes are kept as they are).
//
//   JsonReader r(text);
//   r.BeginObject();
//   std::string_view key;
//   for (bool first = true; r.NextMember(key, first);) { if (key == "a") n = r.ReadInteger(); else r.Skip(); }
//   r.Finish();
//
// In the escaped form the text is the contents of a JSON string (escapes not decoded, as ReadRawString returns them)
// that holds JSON text, the form a message carries a record in: the reader reads that JSON text in place. It reads
// the common form only, where the one escape is \" for the text's quotes (and so strings hold no escape of their
// own) and white space is plain spaces; anything else it refuses as malformed, and the caller then reads the decoded
// text instead (what a plain reader of it returns is the answer).
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// Malformed JSON text (or a document of the wrong shape at the top level).
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The kind of the next value.
enum class JsonKind {
  Null = 0,    ///< null
  Bool = 1,    ///< true or false
  Number = 2,  ///< a number
  String = 3,  ///< a string
  Object = 4,  ///< an object
  Array = 5    ///< an array
};

class JsonReader {
 public:
  static constexpr int kMaxDepth = 200;

  enum class Form {
    Plain = 0,   ///< JSON text
    Escaped = 1  ///< JSON text escaped as a string's contents (see above)
  };

  explicit JsonReader(std::string_view text, Form form = Form::Plain)
      : text_(text), escaped_(form == Form::Escaped) {}

  /// The kind of the next value (white space skipped); throws when no value starts here.
  JsonKind Peek() {
    SkipSpace();
    if (pos_ < text_.size()) {
      switch (text_[pos_]) {
        case '"':
          if (escaped_) break;
          return JsonKind::String;
        case '\\':
          if (escaped_ && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') return JsonKind::String;
          break;
        case '{':
          return JsonKind::Object;
        case '[':
          return JsonKind::Array;
        case 'n':
          return JsonKind::Null;
        case 't':
        case 'f':
          return JsonKind::Bool;
        default:
          if (text_[pos_] == '-' || (text_[pos_] >= '0' && text_[pos_] <= '9')) return JsonKind::Number;
      }
    }
    PeekFailed();
  }

  void ReadNull();
  bool ReadBool();
  /// A number as a double (out-of-range magnitudes give infinity or zero, as strtod does).
  double ReadDouble();
  /// A number read directly as the nearest float.
  float ReadFloat();
  /// A number truncated toward zero and clamped to the range of long long.
  long long ReadInteger();
  /// A number truncated toward zero and clamped to the range of unsigned long long (negative reads as 0).
  unsigned long long ReadUnsigned();
  /// A string, decoded.
  std::string ReadString();
  /// The same into `out`, whose buffer is reused.
  void ReadString(std::string& out);
  /// A string, validated as ReadString does, as it stands in the text: its contents between the quotes with the
  /// escapes not decoded (a view into the text). Plain form only.
  std::string_view ReadRawString();
  /// The decoded text of a string's contents as ReadRawString returns them, into `out`; throws JsonError when they
  /// are not such contents.
  static void DecodeContents(std::string_view contents, std::string& out);

  /// Consumes '{'.
  void BeginObject();
  /// Advances to the next member: true with its key (valid until the next read), or false after consuming '}'.
  /// `first` must be true for the first call on an object; the reader clears it.
  bool NextMember(std::string_view& key, bool& first);
  /// Consumes '['.
  void BeginArray();
  /// True when another element follows (positioned at it), false after consuming ']'.
  bool NextElement(bool& first);
  /// Reads and discards the next value (validating it).
  void Skip();
  /// Checks that only white space remains.
  void Finish();

  /// Byte offset of the read position.
  std::size_t offset() const { return pos_; }
  [[noreturn]] void Fail(std::string_view what) const;

 private:
  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A string's contents hold no raw control character: in the escaped form white space is the space only.
      if (c != ' ' && (escaped_ || (c != '\n' && c != '\r' && c != '\t'))) return;
      ++pos_;
    }
  }
  char Next();
  [[noreturn]] void PeekFailed() const;
  /// Consumes `c` after any white space; throws `what` when something else comes.
  void Expect(char c, std::string_view what) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return;
    }
    ExpectAfterSpace(c, what);
  }
  void ExpectAfterSpace(char c, std::string_view what);
  void ExpectLiteral(std::string_view literal);
  /// A number's value as digits times a power of ten, gathered while it is scanned. `exact` is false when the number
  /// has more significant digits than `digits` holds or an exponent too large to keep.
  struct Decimal {
    unsigned long long digits = 0;
    int exponent = 0;
    bool negative = false;
    bool exact = true;
  };
  /// Validates a number at the position and returns its text; `integer` tells whether it has no fraction/exponent.
  std::string_view ScanNumber(bool& integer);
  std::string_view ScanNumber(bool& integer, Decimal& decimal);
  /// Reads a string at '"'; returns a view into the text when it has no escapes, else decodes into `scratch`.
  std::string_view ScanString(std::string& scratch);
  /// ScanString in the escaped form: a string without escapes of its own between \" and \".
  std::string_view ScanEscapedString();
  /// At a byte of a string that is neither plain nor its closing quote, index `i`: the letter of the escape it
  /// starts (`i` moved past it); throws for a control character or the end of the text.
  char TakeEscapeLetter(std::size_t& i);
  void Enter();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool escaped_ = false;
  std::string keyScratch_;
};

}  // namespace engine
