#include "engine/text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// "😀" U+1F600 (a surrogate pair in UTF-16), "é" U+00E9, "中" U+4E2D.
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kEAcute = "\xC3\xA9";
const std::string kCjk = "\xE4\xB8\xAD";

TEST(Text, Utf16LengthsCountCodeUnits) {
  struct Case {
    std::string text;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0}, {"hello", 5}, {kEAcute, 1}, {kCjk, 1}, {kEmoji, 2}, {"a" + kEmoji + "b", 4}, {kCjk + kCjk + kEAcute, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
    EXPECT_EQ(ToUtf16(c.text).size(), c.units) << c.text;
    EXPECT_EQ(ToUtf8(ToUtf16(c.text)), c.text);
  }
  EXPECT_EQ(ToUtf16(kEmoji), std::u16string(u"\xD83D\xDE00"));
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a" + fffd + "b"},  // invalid byte
      {"\xC3", fffd},      // truncated sequence
      {"\xE4\xB8"
       "x",
       fffd + "x"},                                     // truncated in the middle, maximal prefix replaced once
      {"\xC0\xAF", fffd + fffd},                        // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},             // encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80\x80", fffd + fffd},                        // stray continuation bytes
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(ToUtf16(c.input)), c.expected);
  EXPECT_EQ(ToUtf8(std::u16string(u"x\xD800y")), "x" + fffd + "y");  // unpaired high surrogate
  EXPECT_EQ(ToUtf8(std::u16string(u"\xDC00")), fffd);                // lone low surrogate
}

TEST(Text, Utf16LeftAndSubstringNeverSplitASurrogatePair) {
  const std::string s = "ab" + kEmoji + "c";  // units: a b hi lo c
  EXPECT_EQ(Utf16Left(s, 0), "");
  EXPECT_EQ(Utf16Left(s, 2), "ab");
  EXPECT_EQ(Utf16Left(s, 3), "ab");  // the high half alone is dropped
  EXPECT_EQ(Utf16Left(s, 4), "ab" + kEmoji);
  EXPECT_EQ(Utf16Left(s, 100), s);
  EXPECT_EQ(Utf16Left(kEAcute + kCjk + "xyz", 2), kEAcute + kCjk);

  EXPECT_EQ(Utf16Substring(s, 1, 3), "b" + kEmoji);
  EXPECT_EQ(Utf16Substring(s, 3, 2), "c");  // starts inside the pair: the low half is dropped
  EXPECT_EQ(Utf16Substring(s, 4), "c");
  EXPECT_EQ(Utf16Substring(s, 9), "");
  EXPECT_EQ(Utf16Substring(s, 0), s);
}

TEST(Text, EqualsIgnoreCaseCoversLatinGreekAndCyrillic) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Match", "mATCH", true},
      {"\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole",
       true},  // ÉCOLE / école
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", true},  // ΣΟΦΙΑ
      {"\xCE\xA3", "\xCF\x82", true},                                                                  // Σ / final ς
      {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       true},                                          // МОСКВА
      {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6", true},  // ЁЖ / ёж
      {"\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       true},                          // ŁÓDŹ (Latin Extended-A)
      {"\xC3\xBF", "\xC5\xB8", true},  // ÿ / Ÿ
      {"\xC3\xA9", "e", false},
      {"abc", "abcd", false},
      {"i", "\xC4\xB1", false},  // dotless i is not folded onto ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_FALSE(Equals("Match", "match"));
  EXPECT_EQ(ToUpperInvariant("\xC3\xA9"
                             "cole \xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1 \xD0\xB6"),
            "\xC3\x89"
            "COLE \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91 \xD0\x96");
  EXPECT_EQ(ToLowerInvariant("WATER \xC3\x89\xD0\x96"), "water \xC3\xA9\xD0\xB6");
  EXPECT_EQ(ToUpperInvariant("stra\xC3\x9F"
                             "e"),
            "STRA\xC3\x9F"
            "E");  // ß has no single upper-case letter
}

TEST(Text, OrdinalSearchAndComparison) {
  EXPECT_TRUE(StartsWithIgnoreCase("COM.Quorvane.app://x", "com.quorvane"));
  EXPECT_FALSE(StartsWith("Waiting", "waiting"));
  EXPECT_TRUE(EndsWithIgnoreCase("ShaderName_\xC3\x89T\xC3\x89", "_\xC3\xA9t\xC3\xA9"));
  EXPECT_TRUE(ContainsIgnoreCase("Deep_OCEAN_01", "ocean"));
  EXPECT_TRUE(Contains("abc", ""));
  EXPECT_EQ(IndexOf(kEmoji + "x:y", ":"), 3);  // UTF-16 index, after the pair
  EXPECT_EQ(IndexOf("abc", "d"), -1);
  EXPECT_EQ(IndexOf("abc", ""), 0);
  EXPECT_EQ(IndexOfIgnoreCase(kEAcute + "ABC", "bc"), 2);
  EXPECT_EQ(IndexOfIgnoreCase("abc", "x"), -1);
  // ASCII texts take a letter-by-letter way; a text beyond ASCII still folds whole (the long s folds onto S).
  EXPECT_EQ(IndexOfIgnoreCase("aXbXC", "xc"), 3);
  EXPECT_EQ(IndexOfIgnoreCase("abc", ""), 0);
  EXPECT_EQ(IndexOfIgnoreCase("", "a"), -1);
  EXPECT_EQ(IndexOfIgnoreCase("[a]", "{A}"), -1);  // only letters fold
  EXPECT_TRUE(ContainsIgnoreCase("qam_PRODUCTION_Character_03", "QAM_production_CHARACTER"));
  EXPECT_EQ(ContainsIgnoreCase("Ba\xC5\xBF", "BAS"), ToUpperInvariant("\xC5\xBF") == "S");
  EXPECT_TRUE(EndsWithIgnoreCase("mixamorig:HIPS", ":hips"));
  EXPECT_FALSE(EndsWithIgnoreCase("ps", "hips"));
  EXPECT_TRUE(EndsWithIgnoreCase("x", ""));

  EXPECT_LT(CompareOrdinal("a", "b"), 0);
  EXPECT_LT(CompareOrdinal("B", "a"), 0);
  EXPECT_GT(CompareOrdinal("ab", "a"), 0);
  EXPECT_EQ(CompareOrdinal("x", "x"), 0);
  // UTF-16 order: a surrogate pair sorts below U+FF21 even though its code point is larger.
  EXPECT_LT(CompareOrdinal(kEmoji, "\xEF\xBC\xA1"), 0);
  EXPECT_EQ(CompareOrdinalIgnoreCase("\xC3\x89"
                                     "a",
                                     "\xC3\xA9"
                                     "A"),
            0);
}

TEST(Text, TrimAndBlankUseUnicodeWhiteSpace) {
  const std::string spaces =
      " \t\n\xC2\xA0\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF"
      "\xE2\x81\x9F\xE3\x80\x80\xC2\x85\xE1\x9A\x80";
  EXPECT_EQ(Trim(spaces + "Player " + kEAcute + spaces), "Player " + kEAcute);
  EXPECT_EQ(TrimStart(spaces + "x "), "x ");
  EXPECT_EQ(TrimEnd(" x" + spaces), " x");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(spaces));
  EXPECT_FALSE(IsBlank(spaces + "."));
  EXPECT_EQ(Trim("\xE2\x80\x8B"
                 "x"),
            "\xE2\x80\x8B"
            "x");                     // zero-width space is not white space
  EXPECT_EQ(Trim(" \xFF "), "\xFF");  // malformed bytes are kept, not trimmed
}

TEST(Text, SplitJoinReplace) {
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("a,,b", ',', true), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Split("a::b::", "::"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("abc", ""), (std::vector<std::string>{"abc"}));
  const std::vector<std::string> parts{"x", "y", "z"};
  EXPECT_EQ(Join(parts, ", "), "x, y, z");
  EXPECT_EQ(Join(std::vector<std::string>{}, ","), "");
  EXPECT_EQ(Replace("a-b-c", "-", "+-"), "a+-b+-c");
  EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace engine
