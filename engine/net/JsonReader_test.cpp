#include "engine/net/JsonReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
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

}  // namespace
}  // namespace engine
