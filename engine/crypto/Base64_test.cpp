/*
 * Checks the codec in both directions: known texts are encoded and decoded back, then malformed
 * ones must be refused. The standard and URL alphabets are tested apart, because each decoder must
 * turn down the other's special characters.
 */
#include "engine/crypto/Base64.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Base64Test, EncodesRfc4648VectorsWithAndWithoutPadding) {
  struct Case {
    const char* in;
    const char* padded;
    const char* unpadded;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::Encode(std::string_view(c.in)), c.padded);
    EXPECT_EQ(Base64::Encode(std::string_view(c.in), false), c.unpadded);
    EXPECT_EQ(Base64::DecodeToString(c.padded), c.in);
    // Padding may be left off entirely, but a partial one such as "Zg=" is refused in the
    // malformed list.
    EXPECT_EQ(Base64::DecodeToString(c.unpadded), c.in);
  }
}

TEST(Base64Test, UrlAlphabetHasNoPaddingByDefault) {
  // 0xFB 0xFF 0xBF uses both alphabet-specific characters (62 and 63).
  const std::uint8_t bytes[] = {0xFB, 0xFF, 0xBF, 0xFE};
  const std::span<const std::uint8_t> span(bytes);
  EXPECT_EQ(Base64::Encode(span), "+/+//g==");
  EXPECT_EQ(Base64::EncodeUrl(span), "-_-__g");
  EXPECT_EQ(Base64::EncodeUrl(span, true), "-_-__g==");
  auto decoded = Base64::DecodeUrl("-_-__g");
  // Stops the test here on failure, since the next line dereferences the optional.
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, std::vector<std::uint8_t>(span.begin(), span.end()));
  // A PKCE challenge: Base64url, no padding, of the 32-byte digest is always 43 characters.
  EXPECT_EQ(Base64::EncodeUrl(std::string(32, '\x7F')).size(), 43u);
}

TEST(Base64Test, RejectsMalformedText) {
  // In "Zh==" the h is 33, binary 100001; only its top two bits belong to the byte, so the
  // leftover 1 makes it a second spelling of "Zg==".
  const char* bad[] = {"Zg=",   "Zg===", "Z",    "Zm9v YmFy", "Zm9v\n", "Zh==",  // non-zero trailing bits
                       "Zm8==", "=Zm8",  "Zm-_", "Zm9vY!Fy"};
  for (const char* text : bad) EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
  EXPECT_FALSE(Base64::DecodeUrl("+/+/").has_value());
  EXPECT_FALSE(Base64::Decode("-_-_").has_value());
}

}  // namespace
}  // namespace engine
