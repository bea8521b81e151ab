#include "engine/net/JsonReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// Bytes that stand for themselves inside a string: all but the quote, the backslash and the control characters.
constexpr auto kPlainStringByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 256; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

/// What the two-character escape with this letter stands for (0: none such).
constexpr auto kShortEscape = [] {
  std::array<char, 256> decoded{};
  decoded['"'] = '"';
  decoded['\\'] = '\\';
  decoded['/'] = '/';
  decoded['b'] = '\b';
  decoded['f'] = '\f';
  decoded['n'] = '\n';
  decoded['r'] = '\r';
  decoded['t'] = '\t';
  return decoded;
}();

/// The high bit of every byte of `word` (eight bytes of text in memory order, little-endian) that is a quote, a
/// backslash or a control character. Bytes above the lowest such one may be marked wrongly (a borrow runs on), so only
/// the lowest mark counts.
std::uint64_t SpecialStringBytes(std::uint64_t word) {
  static_assert(std::endian::native == std::endian::little, "the lowest byte is the first in memory");
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t quote = zeroByte(word ^ (kOnes * '"'));
  const std::uint64_t backslash = zeroByte(word ^ (kOnes * '\\'));
  const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
  return quote | backslash | control;
}

/// The UTF-8 form of a code point (no surrogate, at most U+10FFFF) written at `out`; its length.
std::size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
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

void JsonReader::ExpectAfterSpace(char c, std::string_view what) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != c) Fail(what);
  ++pos_;
}

void JsonReader::ExpectLiteral(std::string_view literal) {
  if (text_.substr(pos_, literal.size()) != literal) Fail("invalid literal");
  pos_ += literal.size();
}

void JsonReader::PeekFailed() const {
  if (pos_ >= text_.size()) Fail("unexpected end of text, expected a value");
  Fail("expected a value");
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
  Decimal decimal;
  return ScanNumber(integer, decimal);
}

std::string_view JsonReader::ScanNumber(bool& integer, Decimal& decimal) {
  SkipSpace();
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  std::size_t i = pos_;
  const std::size_t start = i;
  const auto fail = [&](std::string_view what) {
    pos_ = i;
    Fail(what);
  };
  integer = true;
  // Up to nineteen significant digits fit `digits` (leading zeros of a fraction are not significant); a digit past
  // them makes the value inexact.
  constexpr int kMaxDigits = 19;
  int significant = 0;
  std::uint64_t digits = 0;
  int exponent = 0;
  if (i < size && data[i] == '-') {
    decimal.negative = true;
    ++i;
  }
  if (i >= size) fail("invalid number");
  if (data[i] == '0') {
    ++i;
  } else if (IsDigit(data[i])) {
    for (; i < size && IsDigit(data[i]); ++i) {
      if (significant < kMaxDigits) {
        digits = digits * 10 + static_cast<unsigned>(data[i] - '0');
        ++significant;
      } else {
        decimal.exact = false;
        ++exponent;
      }
    }
  } else {
    fail("invalid number");
  }
  if (i < size && data[i] == '.') {
    integer = false;
    ++i;
    if (i >= size || !IsDigit(data[i])) fail("invalid number: digits expected after '.'");
    for (; i < size && IsDigit(data[i]); ++i) {
      if (significant < kMaxDigits) {
        digits = digits * 10 + static_cast<unsigned>(data[i] - '0');
        significant += digits != 0 ? 1 : 0;
        --exponent;
      } else {
        decimal.exact = false;
      }
    }
  }
  if (i < size && (data[i] == 'e' || data[i] == 'E')) {
    integer = false;
    ++i;
    bool negative = false;
    if (i < size && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
    if (i >= size || !IsDigit(data[i])) fail("invalid number: digits expected in the exponent");
    int power = 0;
    for (; i < size && IsDigit(data[i]); ++i)
      if (power < 100000) power = power * 10 + (data[i] - '0');
    if (power >= 100000) decimal.exact = false;
    exponent += negative ? -power : power;
  }
  decimal.digits = digits;
  decimal.exponent = exponent;
  pos_ = i;
  return text_.substr(start, i - start);
}

namespace {

/// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The decimal as the nearest double when one multiplication or division of exact operands gives it (digits up to
/// 2^53, a power of ten up to 10^22); false otherwise.
bool ExactDouble(std::uint64_t digits, int exponent, bool negative, double& out) {
  if (digits > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return false;
  const auto value = static_cast<double>(digits);
  const double scaled = exponent < 0 ? value / kExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                                     : value * kExactPowersOfTen[static_cast<std::size_t>(exponent)];
  out = negative ? -scaled : scaled;
  return true;
}

/// The nearest float to the decimal through its nearest double, when that double is no tie between two floats
/// (then rounding it again gives what rounding the decimal would) and lies in the range of normal floats.
bool ExactFloat(std::uint64_t digits, int exponent, bool negative, float& out) {
  double value;
  if (!ExactDouble(digits, exponent, negative, value)) return false;
  if (value == 0) {
    out = static_cast<float>(value);
    return true;
  }
  const double magnitude = std::fabs(value);
  if (magnitude < static_cast<double>(std::numeric_limits<float>::min()) ||
      magnitude > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  // A normal float keeps 23 of a double's 52 fraction bits: the tie between two floats has the 29 dropped bits
  // 1000...0.
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
  if ((std::bit_cast<std::uint64_t>(value) & kDropped) == (std::uint64_t{1} << 28)) return false;
  out = static_cast<float>(value);
  return true;
}

}  // namespace

double JsonReader::ReadDouble() {
  bool integer;
  Decimal decimal;
  const std::string_view number = ScanNumber(integer, decimal);
  double value;
  if (decimal.exact && ExactDouble(decimal.digits, decimal.exponent, decimal.negative, value)) return value;
  return ParseDoubleText(number);
}

float JsonReader::ReadFloat() {
  bool integer;
  Decimal decimal;
  const std::string_view number = ScanNumber(integer, decimal);
  float value = 0;
  if (decimal.exact && ExactFloat(decimal.digits, decimal.exponent, decimal.negative, value)) return value;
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

namespace {

#if defined(__SSE2__)
/// One bit for each of the sixteen bytes at `p` that is a quote, a backslash or a control character.
unsigned SpecialStringByteMask(const char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                   _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

/// The offset of the first quote, backslash or control character in `data` from `i` on (`size` when none).
std::size_t FirstSpecialStringByte(const char* data, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
  while (i + 16 <= size) {
    if (const unsigned mask = SpecialStringByteMask(data + i)) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    i += 16;
  }
#endif
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (const std::uint64_t special = SpecialStringBytes(word))
      return i + static_cast<std::size_t>(std::countr_zero(special) / 8);
    i += 8;
  }
  while (i < size && kPlainStringByte[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}

}  // namespace

std::string_view JsonReader::ScanEscapedString() {
  SkipSpace();
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  if (pos_ + 1 >= size || data[pos_] != '\\' || data[pos_ + 1] != '"') Fail("expected a string");
  const std::size_t start = pos_ + 2;
  const std::size_t i = FirstSpecialStringByte(data, start, size);
  pos_ = i;
  if (i + 1 >= size || data[i] != '\\' || data[i + 1] != '"') Fail("a string the escaped form does not read");
  pos_ = i + 2;
  return text_.substr(start, i - start);
}

char JsonReader::TakeEscapeLetter(std::size_t& i) {
  if (text_[i] != '\\') {
    pos_ = i;
    Fail("control character in a string");
  }
  if (++i >= text_.size()) {
    pos_ = text_.size();
    Fail("unexpected end of text");
  }
  return text_[i++];
}

std::string_view JsonReader::ReadRawString() {
  SkipSpace();
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  if (pos_ >= size || data[pos_] != '"') Fail("expected a string");
  const std::size_t start = ++pos_;
  std::size_t i = start;
  while (true) {
#if defined(__SSE2__)
    // Sixteen bytes a step: the mask of their special bytes is walked, each two-character escape stepped over inside
    // it, up to the closing quote. Anything else (a \u escape, a control character, an escape across the block's
    // end, the last bytes of the text) is one step of the general scan below, then the blocks go on.
    while (i + 16 <= size) {
      unsigned mask = SpecialStringByteMask(data + i);
      std::size_t next = i + 16;
      bool general = false;
      while (mask != 0) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(mask));
        const std::size_t p = i + at;
        if (data[p] == '"') {
          pos_ = p + 1;
          return text_.substr(start, p - start);
        }
        if (data[p] != '\\' || at + 2 > 16 || kShortEscape[static_cast<unsigned char>(data[p + 1])] == 0) {
          next = p;  // the general step takes it
          general = true;
          break;
        }
        if (at + 2 == 16) break;  // the escape ends the block
        mask &= ~0u << (at + 2);
      }
      i = next;
      if (general) break;
    }
#endif
    // Eight bytes a step up to the next special byte: the closing quote ends the string, an escape is stepped over.
    i = FirstSpecialStringByte(data, i, size);
    if (i >= size) {
      pos_ = size;
      Fail("unexpected end of text");
    }
    const char c = data[i];
    if (c == '"') break;
    const char e = TakeEscapeLetter(i);
    if (kShortEscape[static_cast<unsigned char>(e)] != 0) continue;
    if (e != 'u') {
      pos_ = i - 1;
      Fail("invalid escape in a string");
    }
    for (int k = 0; k < 4; ++k, ++i) {
      if (i >= size || HexValue(data[i]) < 0) {
        pos_ = i;
        if (i >= size) Fail("unexpected end of text");
        Fail("invalid \\u escape");
      }
    }
  }
  pos_ = i + 1;
  return text_.substr(start, i - start);
}

void JsonReader::DecodeContents(std::string_view contents, std::string& out) {
  std::string quoted;
  quoted.reserve(contents.size() + 2);
  quoted.push_back('"');
  quoted.append(contents);
  quoted.push_back('"');
  JsonReader r(quoted);
  r.ReadString(out);
  r.Finish();
}

std::string_view JsonReader::ScanString(std::string& scratch) {
  if (escaped_) return ScanEscapedString();
  SkipSpace();
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  if (pos_ >= size || data[pos_] != '"') Fail("expected a string");
  const std::size_t start = ++pos_;
  // Fast path: no escapes, a view into the text.
  std::size_t i = FirstSpecialStringByte(data, start, size);
  if (i < size && data[i] == '"') {
    pos_ = i + 1;
    return text_.substr(start, i - start);
  }
  // Escapes: decoded into `scratch` through a pointer, the buffer growing by doubling. Eight bytes at a time while
  // the text and the room allow: all eight are copied and the count moves on to the first special byte, where a
  // two-character escape is decoded at once. Anything else (the closing quote, a \u escape, the last few bytes of the
  // text, an error) takes one careful step, which writes at most four bytes.
  scratch.assign(data + start, i - start);
  std::size_t n = scratch.size();
  scratch.resize(std::max<std::size_t>(2 * n, 64));
  char* out = scratch.data();
  std::size_t room = scratch.size();
  // Four hex digits of a \u escape at `i`; the error names the first bad digit.
  const auto readUnit = [&]() -> char32_t {
    char32_t unit = 0;
    for (int k = 0; k < 4; ++k, ++i) {
      const int h = i < size ? HexValue(data[i]) : -1;
      if (h < 0) {
        pos_ = i;
        if (i >= size) Fail("unexpected end of text");
        Fail("invalid \\u escape");
      }
      unit = unit * 16 + static_cast<char32_t>(h);
    }
    return unit;
  };
  while (true) {
    if (room - n < 16) {
      scratch.resize(2 * room);
      out = scratch.data();
      room = scratch.size();
    }
    while (i + 8 <= size && room - n >= 12) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      std::memcpy(out + n, &word, 8);
      const std::uint64_t special = SpecialStringBytes(word);
      if (special == 0) {
        i += 8;
        n += 8;
        continue;
      }
      const auto plain = static_cast<std::size_t>(std::countr_zero(special) / 8);
      i += plain;
      n += plain;
      if (data[i] != '\\' || i + 1 >= size) break;
      const char decoded = kShortEscape[static_cast<unsigned char>(data[i + 1])];
      if (decoded == 0) break;
      out[n++] = decoded;
      i += 2;
    }
    if (i >= size) {
      pos_ = size;
      Fail("unexpected end of text");
    }
    const char c = data[i];
    if (kPlainStringByte[static_cast<unsigned char>(c)]) {
      out[n++] = c;
      ++i;
      continue;
    }
    if (c == '"') {
      pos_ = i + 1;
      scratch.resize(n);
      return scratch;
    }
    const char e = TakeEscapeLetter(i);
    if (const char decoded = kShortEscape[static_cast<unsigned char>(e)]) {
      out[n++] = decoded;
      continue;
    }
    if (e != 'u') {
      pos_ = i - 1;
      Fail("invalid escape in a string");
    }
    char32_t cp = readUnit();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate: combine with a following low surrogate escape, if any.
      if (size - i >= 2 && data[i] == '\\' && data[i + 1] == 'u') {
        const std::size_t save = i;
        i += 2;
        const char32_t low = readUnit();
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else {
          i = save;  // read the second escape on its own
          cp = kReplacementCharacter;
        }
      } else {
        cp = kReplacementCharacter;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    n += EncodeUtf8(cp, out + n);
  }
}

std::string JsonReader::ReadString() {
  std::string out;
  ReadString(out);
  return out;
}

void JsonReader::ReadString(std::string& out) {
  // Decoded into `out`'s own buffer (its capacity reused), unless the text being read lies in that buffer.
  const char* const buffer = out.data();
  const std::less<const char*> before;
  if (before(text_.data(), buffer + out.capacity()) && before(buffer, text_.data() + text_.size())) {
    std::string scratch;
    const std::string_view s = ScanString(scratch);
    out.assign(s.data(), s.size());
    return;
  }
  const std::string_view s = ScanString(out);
  if (s.data() != out.data()) out.assign(s.data(), s.size());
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
