/*
 * Checks Text with fixed inputs and expected results, calling its static functions directly, so
 * the tests share no state and can run in any order. Non-ASCII input is spelled as UTF-8 byte
 * escapes, which keeps the exact bytes visible.
 */
#include "backend/service/Text.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

TEST(TextTest, TrimAndBlank)
{
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {"  a b  ", "a b"},
        {"\t\r\n x \n", "x"},
        {"\xC2\xA0name\xE3\x80\x80", "name"}, // no-break space and ideographic space
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::Trim(c.text), c.trimmed) << c.text;
        // Blankness is derived from the expected trim result, so each row checks both functions.
        EXPECT_EQ(Text::IsBlank(c.text), c.trimmed.empty()) << c.text;
    }
}

TEST(TextTest, Utf16LengthAndCut)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // one character, two UTF-16 units
    const std::string accented = "\xC3\xA9";      // one character, one unit
    EXPECT_EQ(Text::Utf16Length("abc"), 3u);
    EXPECT_EQ(Text::Utf16Length(emoji), 2u);
    // One unit, two and one make 4, although the text has seven bytes.
    EXPECT_EQ(Text::Utf16Length(accented + emoji + "a"), 4u);
    EXPECT_EQ(Text::CutUtf16("abcdef", 3), "abc");
    // The emoji needs units 3 and 4, so a limit of 3 drops it whole.
    EXPECT_EQ(Text::CutUtf16("ab" + emoji, 3), "ab");
    EXPECT_EQ(Text::CutUtf16("ab" + emoji, 4), "ab" + emoji);
    EXPECT_EQ(Text::CutUtf16(accented + accented, 1), accented);
    EXPECT_EQ(Text::CutUtf16("abc", 10), "abc");
}

TEST(TextTest, DisplayNameRules)
{
    EXPECT_EQ(Text::DisplayName("  Ace  "), "Ace");
    EXPECT_EQ(Text::DisplayName(""), "Player");
    // Both characters are dropped as controls, and the empty rest takes the fallback name.
    EXPECT_EQ(Text::DisplayName("\x01\x02"), "Player");
    // Cut after trimming; blanks at the cut are trimmed too.
    EXPECT_EQ(Text::DisplayName("  " + std::string(17, 'a') + " bcd"), std::string(17, 'a'));
    EXPECT_EQ(Text::DisplayName(std::string(40, 'z')), std::string(18, 'z'));
}

TEST(TextTest, PlainIdsAndTimes)
{
    EXPECT_TRUE(Text::IsPlainId("room-1_A", 1, 16));
    EXPECT_FALSE(Text::IsPlainId("", 1, 16));
    EXPECT_FALSE(Text::IsPlainId("a b", 1, 16));
    EXPECT_FALSE(Text::IsPlainId("a'b", 1, 16));
    EXPECT_FALSE(Text::IsPlainId("abcd", 1, 3));
    EXPECT_EQ(Text::FormatTime(0), "1970-01-01T00:00:00Z");
    // The trailing 123 milliseconds do not show in the result.
    EXPECT_EQ(Text::FormatTime(1'700'000'000'123), "2023-11-14T22:13:20Z");
}

} // namespace
} // namespace Zor::Backend::Service
