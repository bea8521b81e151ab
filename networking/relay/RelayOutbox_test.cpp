/*
 * Checks that frames written by AppendTextFrame can be read back. ReadTextFrame decodes a frame on
 * its own, following the WebSocket layout, and the test compares the payload, the mask flag and
 * the total size for each length form, with and without a mask.
 */
#include "networking/relay/RelayOutbox.h"

#include <gtest/gtest.h>

#include <string>

namespace Zor::Networking::Relay {
namespace {

// Reads one frame back as a peer would: FIN and text opcode, the length in its three forms, the mask if any.
std::string ReadTextFrame(const std::string& frame, bool& masked) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(frame.at(i)); };
  EXPECT_EQ(byte(0), 0x81);
  masked = (byte(1) & 0x80) != 0;
  std::uint64_t size = byte(1) & 0x7F;
  std::size_t at = 2;
  // 126 and 127 are markers, not lengths: the real size follows in 2 or 8 bytes, highest byte
  // first.
  if (size == 126) {
    size = (std::uint64_t{byte(2)} << 8) | byte(3);
    at = 4;
  } else if (size == 127) {
    size = 0;
    for (std::size_t i = 0; i < 8; ++i) size = (size << 8) | byte(2 + i);
    at = 10;
  }
  unsigned char mask[4] = {0, 0, 0, 0};
  if (masked) {
    for (std::size_t i = 0; i < 4; ++i) mask[i] = byte(at + i);
    at += 4;
  }
  // Nothing may follow the payload, so a wrong length field shows up here.
  EXPECT_EQ(frame.size(), at + size);
  std::string payload = frame.substr(at);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
  return payload;
}

TEST(RelayOutboxTest, TextFramesReadBackWithEveryLengthFormMaskedOrNot) {
  const unsigned char mask[4] = {0x12, 0xA5, 0x00, 0xFF};
  // The sizes sit on both sides of each change of form: 125 to 126, and 65535 to 65536.
  for (const std::size_t size : {std::size_t{0}, std::size_t{125}, std::size_t{126}, std::size_t{65535},
                                 std::size_t{65536}}) {
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>('a' + i % 26);
    for (const bool withMask : {false, true}) {
      std::string frame = "kept";  // appended after what is there
      AppendTextFrame(frame, payload, withMask ? mask : nullptr);
      ASSERT_EQ(frame.substr(0, 4), "kept");
      bool masked = false;
      EXPECT_EQ(ReadTextFrame(frame.substr(4), masked), payload) << size << (withMask ? " masked" : "");
      EXPECT_EQ(masked, withMask) << size;
      const std::size_t header = (size < 126 ? 2 : size <= 0xFFFF ? 4 : 10) + (withMask ? 4 : 0);
      EXPECT_EQ(frame.size(), 4 + header + size) << size;
    }
  }
}

}  // namespace
}  // namespace Zor::Networking::Relay
