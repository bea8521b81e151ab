/*
 * Tests the JSON text writer with fixed inputs against written-out results and with random inputs
 * against a result built by a second route. The escaping tests call the static AppendEscaped
 * directly; the others drive writer objects through nested objects and arrays. The last test sends
 * the same calls to a plain and an escaped writer, then escapes the plain text and expects the
 * same bytes. The random tests use fixed seeds and start from an output that already holds text,
 * since writing must append to it.
 */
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
  // The row with a zero byte passes its length, because a string built from the literal alone
  // would end at the first zero. "a\xFF" and "b" are separate literals so that b is not read as
  // another hex digit. 0x7f comes out unchanged: the escaped ranges are below 0x20 and from 0x80
  // up.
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
  // Order matters: the first five pieces hold only printable ASCII, and the usual pick below draws
  // from indexes 0 to 4. Non-ASCII pieces must be complete characters, or neighbours could decode
  // together and the joined text would not escape piece by piece.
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
    // From 0 to 59 pieces; with none, the output must stay just the prefix.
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
  // The largest 64-bit unsigned value, 20 digits long. The smallest signed one below is written as
  // a subtraction because 9223372036854775808 alone does not fit a long long.
  w.UInt(18446744073709551615ULL);
  w.Key("c");
  w.Int(-9223372036854775807LL - 1);
  w.EndObject();
  EXPECT_EQ(out, R"({"a":[1,{},[],null],"b":18446744073709551615,"c":-9223372036854775808})");
}

TEST(JsonWriterTest, TheEscapedFormOfRandomDocumentsIsTheirPlainTextEscaped) {
  // Keys and strings of every length around the short-text bound, plain or with bytes to escape, among numbers and
  // nested objects and arrays: the escaped writer gives what escaping the plain writer's text gives.
  const std::string alphabet = "abcXYZ019_-. /~:";
  const std::vector<std::string> specials = {"\"", "\\", "\n", std::string("\0", 1), "\xC3\xA9", "\x7f", "\x01"};
  std::mt19937 random(11);
  // A quarter of the texts are 40 to 59 characters long, on both sides of the 48 that the writer's
  // stack buffer takes; the rest have 0 to 11. One in five gets a special piece at a random place,
  // the very end included.
  const auto text = [&] {
    std::string t;
    const int length = static_cast<int>(random() % 4 == 0 ? 40 + random() % 20 : random() % 12);
    for (int i = 0; i < length; ++i) t += alphabet[random() % alphabet.size()];
    if (random() % 5 == 0) t.insert(random() % (t.size() + 1), specials[random() % specials.size()]);
    return t;
  };
  for (int round = 0; round < 400; ++round) {
    std::string plain = "lead:";  // appended to what the outputs hold already
    std::string escaped = "lead:";
    JsonWriter p(plain);
    JsonWriter e(escaped, JsonWriter::Form::Escaped);
    // Random values are drawn before this is called, never inside the passed function: it runs
    // twice, so drawing there would give the two writers different values.
    const auto both = [&](auto write) { write(p), write(e); };
    int depth = 0;
    both([](JsonWriter& w) { w.BeginObject(); });
    // One entry per open container, true for an object; the last entry tells whether a key must
    // come first. Its size stays depth + 1, as the outermost object is not counted in depth.
    std::vector<bool> inObject = {true};
    for (int step = 0; step < 30; ++step) {
      if (inObject.back()) {
        const std::string key = text();
        both([&](JsonWriter& w) { w.Key(key); });
      }
      switch (random() % 6) {
        case 0: {
          const std::string value = text();
          both([&](JsonWriter& w) { w.String(value); });
          break;
        }
        case 1: {
          // Multiples of 1/64 from -156.25 to 156.25, which a float holds exactly.
          const float value = static_cast<float>(static_cast<int>(random() % 20001) - 10000) / 64.0f;
          both([&](JsonWriter& w) { w.Float(value); });
          break;
        }
        case 2: {
          const bool value = random() % 2 == 0;
          both([&](JsonWriter& w) { w.Bool(value), w.Null(); });
          if (inObject.back()) both([](JsonWriter& w) { w.Key("k"), w.Int(-3); });
          break;
        }
        case 3:
          // At depth 4 a number is written instead of a new object, so a key written just before
          // still gets its value.
          if (depth < 4) {
            ++depth;
            both([](JsonWriter& w) { w.BeginObject(); });
            inObject.push_back(true);
            continue;
          }
          both([](JsonWriter& w) { w.UInt(7); });
          break;
        case 4:
          if (depth < 4) {
            ++depth;
            both([](JsonWriter& w) { w.BeginArray(); });
            inObject.push_back(false);
            continue;
          }
          both([](JsonWriter& w) { w.Double(0.1); });
          break;
        default:
          // Two of the six draws land here and close a container, as many as open one. The
          // outermost object stays open until the loop below.
          both([](JsonWriter& w) { w.Int(42); });
          if (depth > 0) {
            --depth;
            const bool object = inObject.back();
            inObject.pop_back();
            both([&](JsonWriter& w) { object ? w.EndObject() : w.EndArray(); });
          }
          break;
      }
    }
    while (!inObject.empty()) {
      const bool object = inObject.back();
      inObject.pop_back();
      both([&](JsonWriter& w) { object ? w.EndObject() : w.EndArray(); });
    }
    std::string expected = "lead:";
    // Skips the five characters of "lead:", which were there before the writer began and so were
    // not its to escape.
    JsonWriter::AppendEscaped(expected, std::string_view(plain).substr(5));
    ASSERT_EQ(escaped, expected) << "round " << round << ": " << plain;
  }
}

}  // namespace
}  // namespace engine
