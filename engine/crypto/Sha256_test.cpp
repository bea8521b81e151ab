/*
 * Compares digests with published values and checks that input length, not a zero byte, decides
 * where hashing stops.
 */
#include "engine/crypto/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Sha256Test, MatchesPublishedVectors) {
  struct Case {
    std::string input;
    const char* hex;
  };
  // The 56-character text is one block long, but its padding spills into a second one.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The failure message shows 16 characters at most, as one input is a million long.
  for (const auto& c : cases) EXPECT_EQ(Sha256::HexString(c.input), c.hex) << c.input.substr(0, 16);
}

TEST(Sha256Test, HashesArbitraryBytesIncludingZero) {
  const std::uint8_t bytes[] = {0x00, 0xFF, 0x00};
  const auto digest = Sha256::Hash(std::span<const std::uint8_t>(bytes));
  // The explicit length keeps the embedded zeros; without it the view would end at the first.
  EXPECT_EQ(digest, Sha256::Hash(std::string_view("\0\xFF\0", 3)));
  EXPECT_NE(digest, Sha256::Hash(std::string_view("\0\xFF", 2)));
}

}  // namespace
}  // namespace engine
