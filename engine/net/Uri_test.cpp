/*
 * Checks Uri's escaping and parsing, and QueryString on top of them, with fixed inputs and their
 * exact expected output.
 */
#include "engine/net/Uri.h"

#include <gtest/gtest.h>

#include "engine/net/QueryString.h"

namespace engine {
namespace {

TEST(UriTest, EscapesEverythingOutsideUnreserved) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each row is checked in both directions, so an input must come back unchanged. The non-ASCII
  // rows show that a character is escaped byte by byte: the two bytes C3 A9 become "%C3%A9".
  const Case cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"a/b", "a%2Fb"},
      {"!*'()", "%21%2A%27%28%29"},
      {"?&=#%:@", "%3F%26%3D%23%25%3A%40"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
      {"match 7&x", "match%207%26x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Uri::EscapeDataString(c.in), c.out) << c.in;
    EXPECT_EQ(Uri::UnescapeDataString(c.out), c.in) << c.out;
  }
}

TEST(UriTest, UnescapeKeepsMalformedPercentSequences) {
  EXPECT_EQ(Uri::UnescapeDataString("%"), "%");
  EXPECT_EQ(Uri::UnescapeDataString("%4"), "%4");
  // "%zz" has no hex digits and stays, while the sequences after it are still decoded, lower-case
  // hex included.
  EXPECT_EQ(Uri::UnescapeDataString("%zz%41%6a"), "%zzAj");
  // '+' is left alone here; reading it as a space belongs to QueryString.
  EXPECT_EQ(Uri::UnescapeDataString("a+b"), "a+b");
}

TEST(UriTest, ParsesUrls) {
  auto u = Uri::Parse("WSS://relay.example.test/ws?matchId=a%20b#frag");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->scheme, "wss");
  EXPECT_EQ(u->host, "relay.example.test");
  EXPECT_EQ(u->port, 443);
  EXPECT_EQ(u->PathAndQuery(), "/ws?matchId=a%20b");
  auto v = Uri::Parse("http://127.0.0.1:8080");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->port, 8080);
  EXPECT_EQ(v->path, "/");
  auto w = Uri::Parse("ws://[::1]:9/x");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->host, "::1");
  EXPECT_EQ(w->HostForUrl(), "[::1]");
  // In order: no "://" (twice), an empty scheme, no authority, no host, port 0, a port above
  // 65535, a port that is not a number, user information, and a space.
  for (const char* bad : {"", "relay/ws", "://x", "http://", "http://:80/", "http://h:0", "http://h:70000",
                          "http://h:x/", "http://u:p@h/", "http://h/a b"})
    EXPECT_FALSE(Uri::Parse(bad).has_value()) << bad;
}

TEST(QueryStringTest, BuildsAndParsesEscapedPairs) {
  const QueryString::Pairs pairs = {{"grant_type", "pkce"}, {"redirect to", "com.app://cb?x=1&y"}, {"e", ""}};
  const std::string q = QueryString::Build(pairs);
  EXPECT_EQ(q, "grant_type=pkce&redirect%20to=com.app%3A%2F%2Fcb%3Fx%3D1%26y&e=");
  EXPECT_EQ(QueryString::Parse("?" + q), pairs);
  // Covers '+' as a space, an empty piece between two '&', a name without '=', and an escaped
  // value.
  EXPECT_EQ(QueryString::Parse("a=1+2&&flag&b=%41"), (QueryString::Pairs{{"a", "1 2"}, {"flag", ""}, {"b", "A"}}));
  EXPECT_EQ(QueryString::Get("x=1&code=abc&code=def", "code"), "abc");
  EXPECT_EQ(QueryString::Get("x=1", "code"), "");
}

}  // namespace
}  // namespace engine
