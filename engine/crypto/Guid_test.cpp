/*
 * Tests identifier creation, parsing and printing, and also the random byte source behind them.
 * Generated values are checked by pattern and by uniqueness, parsing by round trips and by a list
 * of malformed texts.
 */
#include "engine/crypto/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/crypto/SecureRandom.h"

namespace engine {
namespace {

TEST(GuidTest, NewGuidIsVersion4InBothForms) {
  // The fixed 4 is the version digit, and [89ab] covers the values the two variant bits allow.
  const std::regex dashed("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::regex plain("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const Guid g = Guid::NewGuid();
    const std::string d = g.ToString(), n = g.ToStringN();
    EXPECT_TRUE(std::regex_match(d, dashed)) << d;
    EXPECT_TRUE(std::regex_match(n, plain)) << n;
    EXPECT_EQ(n.size(), 32u);
    std::string stripped = d;
    std::erase(stripped, '-');
    EXPECT_EQ(stripped, n);
    seen.insert(n);
  }
  // A set drops duplicates, so a full count means that no two of the 200 were equal.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(GuidTest, ParsesBothFormsAndRejectsMalformed) {
  const Guid g = Guid::NewGuid();
  EXPECT_EQ(Guid::Parse(g.ToString()), g);
  EXPECT_EQ(Guid::Parse(g.ToStringN()), g);
  auto upper = Guid::Parse("0123456789ABCDEF0123456789ABCDEF");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->ToString(), "01234567-89ab-cdef-0123-456789abcdef");
  // In order: empty, 31 digits, a non-hex last digit, 36 characters with the first dash misplaced,
  // and a braced form of 38 characters.
  for (const char* bad : {"", "0123456789abcdef0123456789abcde", "01234567-89ab-cdef-0123-456789abcdeg",
                          "0123456789ab-cdef-0123-456789abcdef0", "{01234567-89ab-cdef-0123-456789abcdef}"})
    EXPECT_FALSE(Guid::Parse(bad).has_value()) << bad;
  EXPECT_TRUE(Guid::Empty().IsEmpty());
  EXPECT_EQ(Guid::Empty().ToStringN(), std::string(32, '0'));
}

TEST(SecureRandomTest, FillsRequestedLengthWithVaryingBytes) {
  EXPECT_TRUE(SecureRandom::Bytes(0).empty());
  const auto a = SecureRandom::Bytes(64), b = SecureRandom::Bytes(64);
  EXPECT_EQ(a.size(), 64u);
  // Two independent 64-byte draws are equal only with negligible probability.
  EXPECT_NE(a, b);
  std::set<std::uint8_t> distinct(a.begin(), a.end());
  EXPECT_GT(distinct.size(), 20u);  // 64 uniform bytes repeat this much with negligible probability
}

}  // namespace
}  // namespace engine
