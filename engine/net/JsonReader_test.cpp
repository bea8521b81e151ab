#include "engine/net/JsonReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/net/JsonWriter.h"
#include "engine/text/Text.h"

namespace engine {
namespace {

/// The string value of a whole document that is one JSON string.
std::string ReadOne(std::string_view text) {
  JsonReader r(text);
  std::string out = r.ReadString();
  r.Finish();
  return out;
}

/// The byte offset a read of `text` fails at (npos when it does not fail).
std::size_t FailureOffset(std::string_view text) {
  try {
    ReadOne(text);
  } catch (const JsonError& e) {
    const std::string_view message = e.what();
    const std::string_view prefix = "Invalid JSON at offset ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    return std::stoul(std::string(message.substr(prefix.size())));
  }
  return std::string::npos;
}

// A string read into a buffer that held something before (longer, shorter, or the very text being read) is the
// string a fresh read gives.
TEST(JsonReaderTest, AStringReadIntoAReusedBufferIsTheFreshRead) {
  const std::vector<std::string> texts = {R"("")",
                                          R"("plain")",
                                          R"("with \"escapes\" \\ and \u00e9 \ud83d\ude00")",
                                          "\"" + std::string(200, 'a') + "\\n" + std::string(90, 'b') + "\""};
  const std::vector<std::string> before = {"", "short", std::string(500, 'x')};
  for (const auto& text : texts) {
    const std::string fresh = JsonReader(text).ReadString();
    for (const auto& held : before) {
      std::string out = held;
      JsonReader(text).ReadString(out);
      EXPECT_EQ(out, fresh) << text << " into " << held.size() << " bytes";
    }
    std::string self = text;  // the reader's text is the buffer it writes into
    JsonReader(self).ReadString(self);
    EXPECT_EQ(self, fresh) << text;
  }
}

TEST(JsonReaderTest, EscapesDecodeWhereverTheyFallInALongString) {
  // Each escape, alone and after 0 to 17 plain bytes (so that it falls at every place of an eight-byte step), then
  // plain text after it long enough to grow the buffer more than once.
  const struct {
    std::string escaped;
    std::string decoded;
  } escapes[] = {
      {R"(\")", "\""},
      {R"(\\)", "\\"},
      {R"(\/)", "/"},
      {R"(\b)", "\b"},
      {R"(\f)", "\f"},
      {R"(\n)", "\n"},
      {R"(\r)", "\r"},
      {R"(\t)", "\t"},
      {R"(\u0041)", "A"},
      {R"(\u0000)", std::string(1, '\0')},
      {R"(\u00e9)", "\xC3\xA9"},
      {R"(\u20AC)", "\xE2\x82\xAC"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},
      {R"(\ud800x)", "\xEF\xBF\xBDx"},  // unpaired surrogates read as U+FFFD
      {R"(\udc00)", "\xEF\xBF\xBD"},
      {R"(\ud800\u0041)", "\xEF\xBF\xBD" "A"},
      {R"(\ud800\ud800\udc00)", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const auto& e : escapes) {
    const std::string& decoded = e.decoded;
    for (int before = 0; before < 18; ++before) {
      for (int after : {0, 1, 7, 8, 9, 200}) {
        const std::string head(static_cast<std::size_t>(before), 'a');
        const std::string tail(static_cast<std::size_t>(after), 'z');
        SCOPED_TRACE(e.escaped + " after " + std::to_string(before) + ", " + std::to_string(after) +
                     " behind");
        EXPECT_EQ(ReadOne("\"" + head + e.escaped + tail + "\""), head + decoded + tail);
        // Twice in a row, and in a string of nothing but escapes.
        EXPECT_EQ(ReadOne("\"" + head + e.escaped + e.escaped + tail + "\""), head + decoded + decoded + tail);
      }
    }
    std::string many = "\"", expected;
    for (int i = 0; i < 300; ++i) many += e.escaped, expected += decoded;
    EXPECT_EQ(ReadOne(many + "\""), expected) << e.escaped;
  }
}

TEST(JsonReaderTest, AnyTextComesBackThroughTheWriterAndAStringHoldingJsonReadsAsItself) {
  // Random texts over plain ASCII, raw UTF-8, the characters that need escapes and code points past U+FFFF, written
  // by the writer (which escapes control and non-ASCII characters) and read back; then that JSON text carried inside
  // a JSON string, as a message envelope carries its payload, read back as itself.
  std::mt19937 random(20261227);
  const std::vector<std::string> pieces = {"a", "Z", "0", " ", "\"", "\\", "/", "\n", "\t", "\b", "\x01", "\x1f",
                                           "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "{\"k\":1}", "abcdefgh"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 90);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    std::string json;
    JsonWriter(json).String(text);
    ASSERT_EQ(ReadOne(json), text) << json;
    std::string envelope;
    JsonWriter(envelope).String(json);
    ASSERT_EQ(ReadOne(envelope), json) << envelope;
  }
}

/// The plain conversion the reader's quick one must agree with: std::from_chars, and strtod's infinity or zero for a
/// magnitude out of the type's range.
template <class F>
F Reference(const std::string& text) {
  F value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) return static_cast<F>(std::strtod(text.c_str(), nullptr));
  EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
  return value;
}

template <class F>
F ReadNumber(std::string_view text) {
  JsonReader r(text);
  F value;
  if constexpr (std::is_same_v<F, float>)
    value = r.ReadFloat();
  else
    value = r.ReadDouble();
  r.Finish();
  return value;
}

/// Same value and same sign bit (a NaN never comes out of a number text).
template <class F>
bool SameBits(F a, F b) {
  if constexpr (std::is_same_v<F, float>)
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  else
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(JsonReaderTest, NumbersReadAsTheNearestFloatAndDoubleLikeTheStandardConversion) {
  // Fixed cases: ties between two floats (which one more rounding would break the wrong way), digits past what the
  // quick way holds, exponents near and past its limits, zeros and signs, the ends of the float range.
  std::vector<std::string> texts = {
      "0", "-0", "0.0", "-0.0", "1", "-1", "0.1", "0.3", "3.4999998", "1e0", "1E+2", "1e-2", "123456789",
      "16777217", "16777219", "-16777217", "33554435", "0.000000059604644775390625", "9007199254740993",
      "9007199254740992", "9007199254740991", "12345678901234567890", "1234567890123456789", "0.1234567890123456789",
      "1e22", "1e23", "1e-22", "1e-23", "4.7e-22", "1.7976931348623157e308", "1e400", "-1e400", "1e-400",
      "3.4028235e38", "3.4028236e38", "3.5e38", "1.17549435e-38", "1.1754942e-38", "1e-45", "1.4e-45", "7e-46",
      "1800000012.345678", "1800000000.0166667", "100000000000000000000000", "0.00000000000000000000000000001",
      "0e99999999", "1e-99999999", "1.5e300", "2.5", "-2.5", "0.5e1", "5e-1", "1000000000000000000000e-21"};
  std::mt19937_64 random(20261228);
  for (int i = 0; i < 4000; ++i) {
    char buffer[64];
    // Shortest texts of random floats and doubles, as the writer makes them.
    float f;
    const auto fbits = static_cast<std::uint32_t>(random());
    std::memcpy(&f, &fbits, sizeof f);
    if (std::isfinite(f)) texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, f).ptr);
    double d;
    const std::uint64_t dbits = random();
    std::memcpy(&d, &dbits, sizeof d);
    if (std::isfinite(d)) texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
    // Plain game values: positions, times.
    const double plain = static_cast<double>(random() % 2000000) / 1000.0 - 1000.0;
    texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(plain)).ptr);
    // Random digits with a random exponent, and the floats on either side of a tie between two floats.
    std::string digits = std::to_string(random() % 100000000000ull);
    texts.push_back(digits + "e" + std::to_string(static_cast<int>(random() % 60) - 30));
    texts.push_back("0." + digits);
    // Sixteen digits next to the tie between a float and the next: their nearest double is often the tie itself,
    // which a second rounding would then break to the even float whichever side the digits lie on.
    if (std::isnormal(f) && std::fabs(f) < 1e30f) {
      const double tie = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f))) / 2;
      texts.emplace_back(buffer,
                         std::to_chars(buffer, buffer + sizeof buffer, tie, std::chars_format::scientific, 15).ptr);
    }
  }
  for (const auto& text : texts) {
    // Alone (its digits at the end of the text) and followed by more text (read eight bytes at a time).
    for (const std::string& document : {text, text + "          "}) {
      ASSERT_TRUE(SameBits(ReadNumber<float>(document), Reference<float>(text))) << text;
      ASSERT_TRUE(SameBits(ReadNumber<double>(document), Reference<double>(text))) << text;
    }
  }
}

TEST(JsonReaderTest, MalformedStringsFailAtTheOffendingByte) {
  const struct {
    std::string text;
    std::size_t offset;
  } cases[] = {
      {"\"abc", 4},                                   // no closing quote
      {"\"abc\\\"", 6},                               // the last quote is escaped
      {"\"" + std::string(40, 'x') + "\\\"" + std::string(30, 'y'), 73},
      {"\"abc\\", 5},                                 // a backslash at the end
      {"\"ab\x01" "c\"", 3},                          // a control character
      {"\"" + std::string(21, 'x') + "\\n\x1f\"", 24},
      {"\"" + std::string(19, 'x') + "\\n" + std::string(9, 'x') + "\n\"", 31},
      {"\"ab\\x\"", 4},                               // an unknown escape: the letter
      {"\"" + std::string(16, 'x') + "\\q" + std::string(16, 'x') + "\"", 18},
      {"\"\\u12G4\"", 5},                             // a bad hex digit
      {"\"\\u12", 5},                                 // a \u escape cut short
      {"\"\\ud83d\\u12\"", 11},                       // a low surrogate cut short
      {"\"" + std::string(12, 'x') + "\\\\\\", 16},   // a lone backslash after an escaped one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FailureOffset(c.text), c.offset);
  }
  // A key with an escape reads like any string; a malformed one fails the same way.
  JsonReader r(R"({"a\u0062\"c":1,"d\e":2})");
  r.BeginObject();
  std::string_view key;
  bool first = true;
  ASSERT_TRUE(r.NextMember(key, first));
  EXPECT_EQ(key, "ab\"c");
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_THROW(r.NextMember(key, first), JsonError);
}

// The escaped form reads the common form of JSON text held escaped in a string in place, and refuses every other
// form (the caller reads the decoded text then); a raw string reads validated, as it stands.
TEST(JsonReaderTest, TheEscapedFormReadsJsonHeldInAStringInPlace) {
  std::string escaped;
  JsonWriter::AppendEscaped(escaped, R"({"id":"cafe 1","n":[1.5,-2e3,true,null],"o":{}})");
  JsonReader r(escaped, JsonReader::Form::Escaped);
  r.BeginObject();
  std::string_view key;
  bool first = true;
  ASSERT_TRUE(r.NextMember(key, first));
  EXPECT_EQ(key, "id");
  EXPECT_EQ(r.Peek(), JsonKind::String);
  EXPECT_EQ(r.ReadString(), "cafe 1");
  ASSERT_TRUE(r.NextMember(key, first));
  EXPECT_EQ(key, "n");
  r.BeginArray();
  bool element = true;
  ASSERT_TRUE(r.NextElement(element));
  EXPECT_EQ(r.ReadDouble(), 1.5);
  ASSERT_TRUE(r.NextElement(element));
  EXPECT_EQ(r.ReadFloat(), -2000.0f);
  ASSERT_TRUE(r.NextElement(element));
  EXPECT_TRUE(r.ReadBool());
  ASSERT_TRUE(r.NextElement(element));
  r.ReadNull();
  EXPECT_FALSE(r.NextElement(element));
  ASSERT_TRUE(r.NextMember(key, first));
  r.Skip();
  EXPECT_FALSE(r.NextMember(key, first));
  r.Finish();

  for (const char* refused : {
           R"({\"a\":\"x\\\"y\"})",  // a string with an escape of its own
           R"({\"a\":\"\\u0041\"})",
           R"({\n\"a\":1})",             // white space other than the space
           R"(\u007b\"a\":1})",          // structure written as an escape
           R"({"a":1})",                  // a raw quote
           R"({\"a\":1}\)",
       }) {
    JsonReader q(refused, JsonReader::Form::Escaped);
    EXPECT_THROW((q.Skip(), q.Finish()), JsonError) << refused;
  }

  JsonReader raw(R"(["a\"b\u00e9\\", "x")");
  raw.BeginArray();
  bool at = true;
  ASSERT_TRUE(raw.NextElement(at));
  EXPECT_EQ(raw.ReadRawString(), R"(a\"b\u00e9\\)");
  std::string decoded;
  JsonReader::DecodeContents(R"(a\"b\u00e9\\)", decoded);
  EXPECT_EQ(decoded, "a\"b\xc3\xa9\\");
  for (const char* bad : {R"("a\x")", R"("a\u00g0")", "\"a\x01\"", R"("a)", R"("a\)"}) {
    JsonReader q(bad);
    EXPECT_THROW(q.ReadRawString(), JsonError) << bad;
  }
  EXPECT_THROW(JsonReader::DecodeContents(R"(a"b)", decoded), JsonError);
}

// The end of a string's contents as a byte-by-byte reading of the grammar finds it: the index of the closing quote
// in `text` (which starts just after the opening one), or none when the string is refused.
std::optional<std::size_t> PlainStringEnd(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i;
    if (c < 0x20) return std::nullopt;
    if (c != '\\') continue;
    if (++i >= text.size()) return std::nullopt;
    const char e = text[i];
    if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) continue;
    if (e != 'u') return std::nullopt;
    for (int k = 0; k < 4; ++k)
      if (++i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  return std::nullopt;
}

TEST(JsonReaderTest, RawStringsOfRandomPiecesEndWhereAPlainReadingEndsThem) {
  // Runs of plain bytes and escapes at every offset from a block's start, so that escapes straddle the ends of the
  // reader's steps; now and then a bad escape, a control character or a missing end.
  const std::vector<std::string> pieces = {"a", "bcdefgh", "0123456789abcdef", "\\\"", "\\\\", "\\n", "\\/",
                                           "\\u00e9", "\\uD83D\\uDE00", "\xC3\xA9", "\x7f", " ", "{\\\"k\\\":1}"};
  const std::vector<std::string> bad = {"\\x", "\\u12", "\\uZZZZ", "\x01", "\n", "\\", std::string("\0", 1)};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string body(random() % 20, 'p');
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) body += pieces[random() % pieces.size()];
    if (random() % 6 == 0) body.insert(random() % (body.size() + 1), bad[random() % bad.size()]);
    const bool closed = random() % 10 != 0;
    const std::string text = "[\"" + body + (closed ? "\",7]" : "");
    const auto end = PlainStringEnd(std::string_view(text).substr(2));
    JsonReader r(text);
    std::optional<std::string_view> got;
    int after = -1;
    try {
      bool first = true;
      r.BeginArray();
      ASSERT_TRUE(r.NextElement(first));
      got = r.ReadRawString();
      ASSERT_TRUE(r.NextElement(first));
      after = static_cast<int>(r.ReadInteger());
    } catch (const JsonError&) {
    }
    ASSERT_EQ(got.has_value(), end.has_value()) << "round " << round << ": " << text;
    if (!end) continue;
    ASSERT_EQ(*got, std::string_view(text).substr(2, *end)) << "round " << round;
    if (*end == body.size()) ASSERT_EQ(after, 7) << "round " << round;  // the reader stands just past the quote
  }
}

}  // namespace
}  // namespace engine
