#pragma once
// SHA-256 digests (FIPS 180-4) through OpenSSL.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  /// The digest of the bytes.
  static Digest Hash(std::span<const std::uint8_t> data);
  /// The digest of the text's UTF-8 bytes.
  static Digest Hash(std::string_view text);
  /// The digest as 64 lower-case hex digits.
  static std::string HexString(std::string_view text);
  /// Lower-case hex of any bytes.
  static std::string ToHex(std::span<const std::uint8_t> bytes);
};

}  // namespace engine
