#include "engine/net/JsonReader.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/text/Text.h"

namespace engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

double ParseDoubleText(std::string_view number) {
  double value = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Magnitude beyond double: strtod gives the conventional infinity or zero.
    std::string copy(number);
    value = std::strtod(copy.c_str(), nullptr);
  }
  return value;
}

}  // namespace

void JsonReader::Fail(std::string_view what) const {
  throw JsonError(fmt::format("Invalid JSON at offset {}: {}", pos_, what));
}

char JsonReader::Next() {
  if (pos_ >= text_.size()) Fail("unexpected end of text");
  return text_[pos_++];
}

void JsonReader::Expect(char c, std::string_view what) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != c) Fail(what);
  ++pos_;
}

void JsonReader::ExpectLiteral(std::string_view literal) {
  if (text_.substr(pos_, literal.size()) != literal) Fail("invalid literal");
  pos_ += literal.size();
}

JsonKind JsonReader::Peek() {
  SkipSpace();
  if (pos_ >= text_.size()) Fail("unexpected end of text, expected a value");
  switch (text_[pos_]) {
    case 'n':
      return JsonKind::Null;
    case 't':
    case 'f':
      return JsonKind::Bool;
    case '"':
      return JsonKind::String;
    case '{':
      return JsonKind::Object;
    case '[':
      return JsonKind::Array;
    default:
      if (text_[pos_] == '-' || IsDigit(text_[pos_])) return JsonKind::Number;
      Fail("expected a value");
  }
}

void JsonReader::ReadNull() {
  SkipSpace();
  ExpectLiteral("null");
}

bool JsonReader::ReadBool() {
  SkipSpace();
  if (pos_ < text_.size() && text_[pos_] == 't') {
    ExpectLiteral("true");
    return true;
  }
  ExpectLiteral("false");
  return false;
}

std::string_view JsonReader::ScanNumber(bool& integer) {
  SkipSpace();
  const std::size_t start = pos_;
  integer = true;
  if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
  if (pos_ >= text_.size()) Fail("invalid number");
  if (text_[pos_] == '0') {
    ++pos_;
  } else if (IsDigit(text_[pos_])) {
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  } else {
    Fail("invalid number");
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integer = false;
    ++pos_;
    if (pos_ >= text_.size() || !IsDigit(text_[pos_])) Fail("invalid number: digits expected after '.'");
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integer = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !IsDigit(text_[pos_])) Fail("invalid number: digits expected in the exponent");
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

double JsonReader::ReadDouble() {
  bool integer;
  return ParseDoubleText(ScanNumber(integer));
}

float JsonReader::ReadFloat() {
  bool integer;
  const std::string_view number = ScanNumber(integer);
  float value = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec == std::errc::result_out_of_range) value = static_cast<float>(ParseDoubleText(number));
  return value;
}

long long JsonReader::ReadInteger() {
  bool integer;
  const std::string_view number = ScanNumber(integer);
  if (integer) {
    long long value = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ec == std::errc()) return value;
  }
  const double d = std::trunc(ParseDoubleText(number));
  if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);
}

unsigned long long JsonReader::ReadUnsigned() {
  bool integer;
  const std::string_view number = ScanNumber(integer);
  if (integer && number[0] != '-') {
    unsigned long long value = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ec == std::errc()) return value;
  }
  const double d = std::trunc(ParseDoubleText(number));
  if (!(d > 0)) return 0;
  if (d >= 1.8446744073709552e19) return std::numeric_limits<unsigned long long>::max();
  return static_cast<unsigned long long>(d);
}

std::string_view JsonReader::ScanString(std::string& scratch) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a string");
  ++pos_;
  const std::size_t start = pos_;
  // Fast path: no escapes.
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      return text_.substr(start, pos_++ - start);
    }
    if (c == '\\') break;
    if (c < 0x20) Fail("control character in a string");
    ++pos_;
  }
  scratch.assign(text_.data() + start, pos_ - start);
  while (true) {
    // A run of plain characters goes over at once.
    std::size_t run = pos_;
    while (run < text_.size()) {
      const auto p = static_cast<unsigned char>(text_[run]);
      if (p == '"' || p == '\\' || p < 0x20) break;
      ++run;
    }
    scratch.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    const auto c = static_cast<unsigned char>(Next());
    if (c == '"') return scratch;
    if (c < 0x20) {
      --pos_;
      Fail("control character in a string");
    }
    if (c != '\\') {
      scratch.push_back(static_cast<char>(c));
      continue;
    }
    const char e = Next();
    switch (e) {
      case '"':
        scratch.push_back('"');
        break;
      case '\\':
        scratch.push_back('\\');
        break;
      case '/':
        scratch.push_back('/');
        break;
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        auto readUnit = [this]() -> char32_t {
          char32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = HexValue(Next());
            if (h < 0) {
              --pos_;
              Fail("invalid \\u escape");
            }
            unit = unit * 16 + static_cast<char32_t>(h);
          }
          return unit;
        };
        char32_t cp = readUnit();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A high surrogate: combine with a following low surrogate escape, if any.
          if (text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            const char32_t low = readUnit();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;  // read the second escape on its own
              cp = kReplacementCharacter;
            }
          } else {
            cp = kReplacementCharacter;
          }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          cp = kReplacementCharacter;
        }
        AppendUtf8(scratch, cp);
        break;
      }
      default:
        --pos_;
        Fail("invalid escape in a string");
    }
  }
}

std::string JsonReader::ReadString() {
  std::string out;
  ReadString(out);
  return out;
}

void JsonReader::ReadString(std::string& out) {
  std::string scratch;
  const std::string_view s = ScanString(scratch);
  if (s.data() == scratch.data()) {
    out = std::move(scratch);
  } else {
    out.assign(s.data(), s.size());
  }
}

void JsonReader::Enter() {
  if (++depth_ > kMaxDepth) Fail("nesting too deep");
}

void JsonReader::BeginObject() {
  Expect('{', "expected an object");
  Enter();
}

bool JsonReader::NextMember(std::string_view& key, bool& first) {
  SkipSpace();
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) Expect(',', "expected ',' or '}' in an object");
  first = false;
  key = ScanString(keyScratch_);
  Expect(':', "expected ':' after a member name");
  return true;
}

void JsonReader::BeginArray() {
  Expect('[', "expected an array");
  Enter();
}

bool JsonReader::NextElement(bool& first) {
  SkipSpace();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) Expect(',', "expected ',' or ']' in an array");
  first = false;
  return true;
}

void JsonReader::Skip() {
  switch (Peek()) {
    case JsonKind::Null:
      ReadNull();
      return;
    case JsonKind::Bool:
      ReadBool();
      return;
    case JsonKind::Number: {
      bool integer;
      ScanNumber(integer);
      return;
    }
    case JsonKind::String: {
      std::string scratch;
      ScanString(scratch);
      return;
    }
    case JsonKind::Object: {
      BeginObject();
      std::string_view key;
      for (bool first = true; NextMember(key, first);) Skip();
      return;
    }
    case JsonKind::Array: {
      BeginArray();
      for (bool first = true; NextElement(first);) Skip();
      return;
    }
  }
}

void JsonReader::Finish() {
  SkipSpace();
  if (pos_ != text_.size()) Fail("unexpected text after the value");
}

}  // namespace engine
