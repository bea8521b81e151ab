/*
 * Tests turning records into JSON text and back. The structs list their fields through ZOR_RECORD,
 * and that list drives both directions: names and order when writing, matching by name when
 * reading. Reading is tried in its lenient, strict and overwriting forms, and through the helpers
 * for bare arrays. Results are compared field by field or by writing the record again and
 * comparing the text, which covers the whole record at once.
 */
#include "engine/net/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/FieldMacros.h"

namespace engine {
namespace {

// Travels through JSON as its number: Prone is written as 2, and 1 reads as Crouching.
enum class Stance { Standing = 0, Crouching = 1, Prone = 2 };

struct Item {
  std::string id;
  int count = 0;
  ZOR_RECORD(id, count)
};

// Mixes scalars, an enum, nested records, arrays and optionals. zeta stands before alpha, so
// output sorted by name would fail the order test, and its default "z" tells a kept default from
// an empty string.
struct Sample {
  std::string zeta = "z";
  int alpha = 0;
  bool flag = false;
  float speed = 0;
  double utc = 0;
  Stance stance = Stance::Standing;
  Vector3 position;
  Quaternion rotation;
  Item held;
  std::vector<Item> items;
  std::vector<int> numbers;
  // Unset, this is written as "", while the unset optionals below are written as null. Reading ""
  // gives a set, empty string, so an unset note does not come back as unset.
  std::optional<std::string> note;
  std::optional<Item> extra;
  std::optional<std::vector<int>> tags;
  ZOR_RECORD(zeta, alpha, flag, speed, utc, stance, position, rotation, held, items, numbers, note, extra, tags)
};

// A float beside a double, so that one value shows the shortest text for both widths.
struct Floats {
  float f = 0;
  double d = 0;
  ZOR_RECORD(f, d)
};

// The integers start at 1, so a 0 that was read or clamped differs from a field that was left
// alone.
struct Ints {
  int a = 1;
  int b = 1;
  int c = 1;
  long long d = 1;
  unsigned e = 1;
  Stance s = Stance::Standing;
  ZOR_RECORD(a, b, c, d, e, s)
};

// The escaped form is the plain text escaped once more, byte for byte, whatever the strings hold.
TEST(JsonTest, EscapedFormIsThePlainTextEscaped) {
  // The last text is 300 quotes. A quote takes two bytes in the plain form and four in the escaped
  // one, so that string grows to 1200 bytes.
  const std::vector<std::string> texts = {
      "",         "user-1000",    "say \"hi\"",     "back\\slash",   "line\nbreak\ttab\x01",
      "caf\xc3\xa9", "\xf0\x9f\x98\x80", "bad \xff byte", "mixed \" \\ \xc3\xa9 \x1f end", std::string(300, '"')};
  for (const auto& text : texts) {
    Sample s;
    s.zeta = text;
    s.held.id = text + text;
    s.items = {{text, 2}, {"plain", 3}};
    s.note = text;
    s.extra = Item{text, 1};
    s.speed = 0.1f;
    s.utc = 1735689600.125;
    s.position = {1.5f, -2.0f, 1e-7f};
    // Both outputs start with the same text, which shows that AppendJsonEscaped appends and leaves
    // what is there unescaped.
    std::string expected = "prefix";
    JsonWriter::AppendEscaped(expected, ToJson(s));
    std::string escaped = "prefix";
    AppendJsonEscaped(escaped, s);
    EXPECT_EQ(escaped, expected) << text;
  }
}

TEST(JsonTest, WritesEveryFieldInDeclarationOrder) {
  Sample s;
  s.alpha = -7;
  s.flag = true;
  s.speed = 0.1f;
  s.utc = 1754300000.123;
  s.stance = Stance::Prone;
  s.position = {1.5f, -2.0f, 0.25f};
  s.held = {"rifle", 1};
  s.items = {{"a", 2}, {"b\"", 3}};
  s.numbers = {1, 2, 3};
  // Stance comes out as 2, -2.0f as -2 without a fraction, and the untouched rotation as the
  // identity with w 1. The unset note is "", while the unset extra and tags are null.
  EXPECT_EQ(ToJson(s), R"({"zeta":"z","alpha":-7,"flag":true,"speed":0.1,"utc":1754300000.123,"stance":2,)"
                       R"("position":{"x":1.5,"y":-2,"z":0.25},"rotation":{"x":0,"y":0,"z":0,"w":1},)"
                       R"("held":{"id":"rifle","count":1},"items":[{"id":"a","count":2},{"id":"b\"","count":3}],)"
                       R"("numbers":[1,2,3],"note":"","extra":null,"tags":null})");
}

TEST(JsonTest, RoundTripKeepsValuesAndUtcMilliseconds) {
  Sample s;
  s.zeta = "h\xC3\xA9llo \xF0\x9F\x98\x80\n\t\\";
  s.alpha = std::numeric_limits<int>::min();
  // The largest finite float: its text must read back as this value and not overflow.
  s.speed = 3.4028235e38f;
  s.utc = 1754300000.987;  // UTC seconds with milliseconds
  s.stance = Stance::Crouching;
  s.position = {0.1f, 1e-7f, -123456.78f};
  s.rotation = {0.5f, -0.5f, 0.5f, 0.70710677f};
  s.items = {{"x", 9}};
  s.note = "set";
  s.extra = Item{"e", 4};
  // Set but empty, which must be written as [] and stay distinct from an unset optional, written
  // as null.
  s.tags = std::vector<int>{};
  const std::string text = ToJson(s);
  const Sample back = FromJson<Sample>(text);
  EXPECT_EQ(back.zeta, s.zeta);
  EXPECT_EQ(back.alpha, s.alpha);
  EXPECT_EQ(back.speed, s.speed);
  // Exact comparison is right here, because the shortest text of a double reads back as the same
  // double.
  EXPECT_EQ(back.utc, s.utc);
  // Doubles of this size are about 0.0000002 apart, so milliseconds survive and rounding recovers
  // them exactly.
  EXPECT_EQ(std::llround(back.utc * 1000), 1754300000987LL);
  EXPECT_EQ(back.stance, Stance::Crouching);
  EXPECT_EQ(back.position, s.position);
  EXPECT_EQ(back.rotation.x, s.rotation.x);
  EXPECT_EQ(back.rotation.w, s.rotation.w);
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].count, 9);
  EXPECT_EQ(back.note, "set");
  ASSERT_TRUE(back.extra.has_value());
  EXPECT_EQ(back.extra->id, "e");
  ASSERT_TRUE(back.tags.has_value());
  EXPECT_TRUE(back.tags->empty());
  // Writing the result again also covers the fields not compared one by one above.
  EXPECT_EQ(ToJson(back), text);
}

TEST(JsonTest, FloatsUseShortestSingleText) {
  struct Case {
    float f;
    double d;
    const char* json;
  };
  // A float widened to double first would print 0.1f as 0.10000000149011612. One third needs 8
  // digits as a float and 16 as a double. JSON has no spelling for NaN or infinity, hence the 0 in
  // the last rows.
  const Case cases[] = {
      {0.1f, 0.1, R"({"f":0.1,"d":0.1})"},
      {1.0f / 3.0f, 1.0 / 3.0, R"({"f":0.33333334,"d":0.3333333333333333})"},
      {1e20f, 1e300, R"({"f":1e+20,"d":1e+300})"},
      {std::nanf(""), std::numeric_limits<double>::infinity(), R"({"f":0,"d":0})"},
      {-std::numeric_limits<float>::infinity(), -0.5, R"({"f":0,"d":-0.5})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToJson(Floats{c.f, c.d}), c.json);
}

TEST(JsonTest, MissingNullAndWrongTypedFieldsKeepDefaults) {
  const Sample defaults;
  // A value of the wrong type costs only its own field: position.x is a string and keeps 0, while
  // y beside it is read as 2. The unknown member is skipped whole, with the null nested inside it.
  const Sample s = FromJson<Sample>(
      R"({"alpha":"five","flag":null,"speed":true,"zeta":7,"held":[1],"items":{"id":"x"},"numbers":null,)"
      R"("note":null,"extra":null,"tags":"none","unknown":{"deep":[1,{"a":null}]},"position":{"x":"1","y":2}})");
  EXPECT_EQ(s.alpha, defaults.alpha);
  EXPECT_EQ(s.flag, defaults.flag);
  EXPECT_EQ(s.speed, defaults.speed);
  EXPECT_EQ(s.zeta, "z");
  EXPECT_EQ(s.held.id, "");
  EXPECT_TRUE(s.items.empty());
  EXPECT_TRUE(s.numbers.empty());
  EXPECT_FALSE(s.note.has_value());
  EXPECT_FALSE(s.extra.has_value());
  EXPECT_FALSE(s.tags.has_value());
  EXPECT_EQ(s.position, Vector3(0, 2, 0));
  EXPECT_EQ(s.rotation.w, 1.0f);  // a missing quaternion stays the identity

  const Sample empty = FromJson<Sample>("{}");
  EXPECT_EQ(empty.zeta, "z");
  EXPECT_FALSE(empty.note.has_value());
}

TEST(JsonTest, NumbersIntoIntegersTruncateAndClamp) {
  // Fractions are cut toward zero: 3.99 gives 3, -2.5 gives -2, and 1.7 gives Crouching.
  // Out-of-range values stop at the nearest limit: 1e12 becomes the largest int and -4 becomes 0
  // in the unsigned field. The value for d is -(2^53 + 1), which a double cannot hold, so it must
  // be read as an integer.
  const Ints v = FromJson<Ints>(R"({"a":3.99,"b":-2.5e0,"c":1e12,"d":-9007199254740993,"e":-4,"s":1.7})");
  EXPECT_EQ(v.a, 3);
  EXPECT_EQ(v.b, -2);
  EXPECT_EQ(v.c, std::numeric_limits<int>::max());
  EXPECT_EQ(v.d, -9007199254740993LL);
  EXPECT_EQ(v.e, 0u);
  EXPECT_EQ(v.s, Stance::Crouching);
}

TEST(JsonTest, StrictReadingRefusesWhatLenientReadingDefaults) {
  // Each document reads leniently (with a default in place of the odd value) but fails a strict read.
  const char* refused[] = {
      R"({"alpha":"five"})",          R"({"flag":null})",          R"({"speed":true})",
      R"({"zeta":7})",                R"({"held":[1]})",           R"({"items":[{"id":1}]})",
      R"({"items":[null]})",          R"({"position":{"x":"1"}})", R"({"position":{"x":1e39}})",
      R"({"utc":1e400})",             R"({"alpha":3.5})",          R"({"alpha":1e12})",
      R"({"stance":1.7})",            R"({"numbers":[1,"2"]})",    R"({"rotation":null})",
  };
  for (const char* text : refused) {
    Sample lenient;
    EXPECT_TRUE(TryFromJson(text, lenient)) << text;
    Sample strict;
    // A value other than the default, so that a failed strict read that reset or partly filled the
    // target would show.
    strict.alpha = 99;
    std::string error;
    EXPECT_FALSE(TryFromJsonStrict(text, strict, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(strict.alpha, 99) << text;
  }
  // What a correct writer produces reads back the same; missing keys keep defaults; unknown keys are skipped;
  // a null clears an optional, "" sets it empty.
  Sample s;
  s.alpha = 5;
  s.note = "n";
  s.extra = Item{"e", 4};
  Sample back;
  ASSERT_TRUE(TryFromJsonStrict(ToJson(s), back));
  EXPECT_EQ(ToJson(back), ToJson(s));
  Sample partial;
  // Set beforehand, so that the null in the document is seen to clear it and not merely leave it
  // unset.
  partial.note = "kept?";
  // -2.0 is accepted for an int because its value is whole, unlike the 3.5 refused above.
  ASSERT_TRUE(TryFromJsonStrict(R"({"note":null,"extra":null,"unknown":[null,{"x":true}],"alpha":-2.0})", partial));
  EXPECT_FALSE(partial.note.has_value());
  EXPECT_FALSE(partial.extra.has_value());
  EXPECT_EQ(partial.alpha, -2);
  EXPECT_EQ(partial.zeta, "z");
  ASSERT_TRUE(TryFromJsonStrict(R"({"note":""})", partial));
  EXPECT_EQ(partial.note, std::optional<std::string>(""));
}

TEST(JsonTest, MalformedDocumentsFailCleanlyAndLeaveTargetUntouched) {
  // "[]", "null" and "17" are well-formed JSON, but a record must be an object, so they fail with
  // the same kind of error as broken syntax.
  const char* bad[] = {"",           "   ",          "{",           R"({"alpha":})",        R"({"alpha":1,})",
                       "{'a':1}",    R"({"a":01})",  R"({"a":1.})", R"({"a":"\x"})",        R"({"a":"tab	"})",
                       "[]",         "null",         "17",          R"({"a":1} trailing)",  R"({"a":[1,2})",
                       R"({"a" 1})", R"({"a":tru})", R"({"a":-})",  R"({"a":"\ud83d\u12"})"};
  for (const char* text : bad) {
    Sample s;
    s.alpha = 42;
    std::string error;
    EXPECT_FALSE(TryFromJson(text, s, &error)) << text;
    // The document {"alpha":1,} holds a good value before its error, and even that must not reach
    // the target.
    EXPECT_EQ(s.alpha, 42);
    EXPECT_NE(error.find("Invalid JSON at offset"), std::string::npos) << text << " -> " << error;
    // The throwing form keeps the same promise: the target is unchanged after the exception.
    EXPECT_THROW(FromJsonOverwrite(text, s), JsonError) << text;
    EXPECT_EQ(s.alpha, 42);
  }
}

TEST(JsonTest, DeepNestingIsRefused) {
  // The brackets balance, so depth is the only reason to refuse. Item has no such member, which
  // shows that the limit also holds inside values that are skipped.
  std::string deep = R"({"unknown":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_THROW(FromJson<Item>(deep), JsonError);
  // 100 levels are accepted, and count after them shows that skipping ends at the right place.
  std::string ok = R"({"unknown":)" + std::string(100, '[') + std::string(100, ']') + R"(,"count":3})";
  EXPECT_EQ(FromJson<Item>(ok).count, 3);
}

TEST(JsonTest, OverwriteKeepsFieldsTheDocumentDoesNotName) {
  Sample s;
  s.alpha = 5;
  s.held = {"kept", 2};
  s.items = {{"old", 1}, {"old2", 2}};
  // A nested record is merged: held keeps its id and takes the new count. An array is replaced:
  // the two old items go.
  FromJsonOverwrite(R"({"flag":true,"held":{"count":8},"items":[{"id":"new"}]})", s);
  EXPECT_EQ(s.alpha, 5);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.held.id, "kept");
  EXPECT_EQ(s.held.count, 8);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].id, "new");
  // 0 is the default of a fresh Item; reusing the old first element would have left 1.
  EXPECT_EQ(s.items[0].count, 0);
}

TEST(JsonTest, MembersInAnyOrderFindTheirFieldsAndARepeatedOneWins) {
  // Declaration order, reversed, shuffled with unknown members between, and a member given twice.
  const struct {
    // The third document holds "bb", which must not be taken for b. The last one gives a and b
    // twice and leaves out c and d, which keep their default of 1.
    const char* text;
    int a, b, c;
    long long d;
  } cases[] = {
      {R"({"a":2,"b":3,"c":4,"d":5})", 2, 3, 4, 5},
      {R"({"d":5,"c":4,"b":3,"a":2})", 2, 3, 4, 5},
      {R"({"c":4,"x":0,"a":2,"bb":9,"d":5,"b":3})", 2, 3, 4, 5},
      {R"({"a":2,"b":3,"a":7,"b":8})", 7, 8, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = FromJson<Ints>(c.text);
    EXPECT_EQ(r.a, c.a);
    EXPECT_EQ(r.b, c.b);
    EXPECT_EQ(r.c, c.c);
    EXPECT_EQ(r.d, c.d);
  }
}

/// Copies field `index` of `from` into the same field of `to` (both records of one type), by visiting both.
template <class T>
void CopyFieldAt(const T& from, T& to, int index) {
  // The outer visit counts up to the target field, then the inner visit counts again to find the
  // source at the same index. An index outside the field list copies nothing.
  int i = 0;
  to.VisitFields([&](const char*, auto& target) {
    if (i++ != index) return;
    int j = 0;
    from.VisitFields([&](const char*, const auto& source) {
      // The inner function is compiled for every pairing of field types, and many pairs, such as a
      // vector and a string, cannot be assigned. The type check drops those; at equal indexes the
      // types match, so the wanted copy still takes place.
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(source)>, std::remove_cvref_t<decltype(target)>>)
        if (j == index) target = source;
      ++j;
    });
  });
}

TEST(JsonTest, MembersInRandomOrderReadAsAssigningEachNamedFieldInTurn) {
  // Two records with a value in every field; documents of their members shuffled, some left out, some given twice
  // and unknown ones between. The read must equal a default record with each member's field copied in document
  // order.
  Sample one;
  one.zeta = "first";
  one.alpha = 7;
  one.flag = true;
  one.speed = 2.5f;
  one.utc = 1'800'000'000.125;
  one.stance = Stance::Prone;
  one.position = {1, 2, 3};
  one.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
  one.held = {"held", 3};
  one.items = {{"a", 1}, {"b", 2}};
  one.numbers = {4, 5, 6};
  one.note = "note";
  one.extra = Item{"extra", 9};
  one.tags = std::vector<int>{1};
  // Starts as a copy, so the fields not set again below, such as utc and items, are the same in
  // both records.
  Sample two = one;
  two.zeta = "second";
  two.alpha = -3;
  two.flag = false;
  two.speed = -1.0f;
  two.position = {-1, -2, -3};
  two.held = {"other", 4};
  two.note = std::nullopt;
  two.tags = std::vector<int>{2, 3};
  // Each member's text, from either record.
  std::vector<std::string> names;
  // Indexed by record, then by field. Both visits run in declaration order, so one index means the
  // same field here, in names and in CopyFieldAt.
  std::vector<std::string> texts[2];
  for (int k = 0; k < 2; ++k) {
    (k == 0 ? one : two).VisitFields([&](const char* name, const auto& field) {
      std::string text;
      JsonWriter w(text);
      // Writes the value alone; the key is added when a document is put together.
      json_detail::Write(w, field);
      if (k == 0) names.emplace_back(name);
      texts[k].push_back(std::move(text));
    });
  }
  const int fieldCount = static_cast<int>(names.size());
  std::mt19937 random(1227);
  for (int round = 0; round < 300; ++round) {
    std::string doc = "{";
    Sample expected;
    // From 0 to 23 members for 14 fields, so a long document comes round again: member 14 maps to
    // field 0, and zeta may appear twice.
    const int members = static_cast<int>(random() % 24);
    for (int m = 0; m < members; ++m) {
      if (m > 0) doc += ",";
      if (random() % 6 == 0) {
        doc += R"("unknown)" + std::to_string(m) + R"(":{"x":[1,2]})";
        continue;
      }
      // Mostly the next field in declaration order, as the writer puts them; otherwise any.
      const int field = random() % 3 != 0 ? m % fieldCount : static_cast<int>(random() % fieldCount);
      const int from = static_cast<int>(random() % 2);
      doc += "\"" + names[field] + "\":" + texts[from][field];
      // Copying the whole field matches the read even for a nested record given twice, because its
      // text names all its fields and nothing of the earlier one is left.
      CopyFieldAt(from == 0 ? one : two, expected, field);
    }
    doc += "}";
    // Compared as text, where an unset note and an empty one look the same. That is needed because
    // the second record's unset note is written as "".
    ASSERT_EQ(ToJson(FromJson<Sample>(doc)), ToJson(expected)) << doc;
  }
}

TEST(JsonTest, DecodesEscapesAndUnicode) {
  const Item item = FromJson<Item>(R"({"id":"a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\ud83d\ude00\ud800x\udc00 raw:é"})");
  EXPECT_EQ(item.id, "a\"b\\c/d\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD raw:\xC3\xA9");
  // Escaped key names match too.
  EXPECT_EQ(FromJson<Item>(R"({"c\u006funt":4})").count, 4);
}

TEST(JsonTest, BareArraysNeedTheArrayHelpers) {
  const std::vector<Item> items = {{"a", 1}, {"b", 2}};
  const std::string text = ArrayToJson(items);
  EXPECT_EQ(text, R"([{"id":"a","count":1},{"id":"b","count":2}])");
  const auto back = ArrayFromJson<Item>(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].id, "b");
  // Elements that do not fit keep their place: null and "x" become 0 instead of being dropped, so
  // later elements do not shift. 2.9 is cut to 2, as in a record's field.
  EXPECT_EQ(ArrayFromJson<int>("[1, 2.9, null, \"x\", -3]"), (std::vector<int>{1, 2, 0, 0, -3}));
  // The two kinds of reader do not stand in for each other: a record refuses an array at the top,
  // and the array helper refuses an object.
  EXPECT_THROW(FromJson<Item>(text), JsonError);
  EXPECT_THROW(ArrayFromJson<Item>(R"({"id":"a"})"), JsonError);
  EXPECT_THROW(ArrayFromJson<Item>("[{}"), JsonError);
}

}  // namespace
}  // namespace engine
