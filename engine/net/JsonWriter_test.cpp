#include "engine/net/JsonWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(JsonWriterTest, EscapesControlQuotesBackslashAndNonAscii) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"q\"b\\s/", "q\\\"b\\\\s/"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\x01\x1f\0", 3), "\\u0001\\u001f\\u0000"},
      {"\x7f", "\x7f"},
      {"\xC3\xA9", "\\u00e9"},                 // é
      {"\xE2\x82\xAC", "\\u20ac"},             // €
      {"\xF0\x9F\x98\x80", "\\ud83d\\ude00"},  // emoji: surrogate pair
      {"a\xFF"
       "b",
       "a\\ufffdb"},                // malformed byte
      {"\xE2\x82", "\\ufffd"},      // truncated sequence
      {"\xE2\x80\xA8", "\\u2028"},  // line separator
  };
  for (const auto& c : cases) {
    std::string out;
    JsonWriter::AppendEscaped(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(JsonWriterTest, EscapesRandomMixturesAsTheirPiecesOneByOne) {
  // Each piece with its escaped form; a random text of pieces escapes to their forms in order (long plain and
  // escape-heavy runs, and a general-form byte anywhere in them).
  struct Piece {
    std::string in;
    std::string out;
  };
  const std::vector<Piece> pieces = {
      {"a", "a"},
      {"Z9 ", "Z9 "},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"{\"k\":", "{\\\"k\\\":"},
      {"\n", "\\n"},
      {std::string("\0", 1), "\\u0000"},
      {"\x1f", "\\u001f"},
      {"\xC3\xA9", "\\u00e9"},
      {"\xF0\x9F\x98\x80", "\\ud83d\\ude00"},
      {"/~", "/~"},
  };
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string in = "prefix:";  // appended to what the output holds already
    std::string expected = in;
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int k = 0; k < count; ++k) {
      // Mostly the plain and backslashed pieces, now and then one of the general form.
      const std::size_t pick = random() % 8 == 0 ? random() % pieces.size() : random() % 5;
      text += pieces[pick].in;
      expected += pieces[pick].out;
    }
    JsonWriter::AppendEscaped(in, text);
    EXPECT_EQ(in, expected) << text;
  }
}

TEST(JsonWriterTest, SeparatesMembersAndElements) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  w.Int(1);
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.Null();
  w.EndArray();
  w.Key("b");
  w.UInt(18446744073709551615ULL);
  w.Key("c");
  w.Int(-9223372036854775807LL - 1);
  w.EndObject();
  EXPECT_EQ(out, R"({"a":[1,{},[],null],"b":18446744073709551615,"c":-9223372036854775808})");
}

}  // namespace
}  // namespace engine
