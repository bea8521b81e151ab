#pragma once
// Base64 (RFC 4648 section 4, alphabet "+/") and Base64url (section 5, alphabet "-_"), with or without "=" padding.
// Decoding accepts text with or without padding; present padding must be exact. White space and characters outside
// the alphabet make the text invalid (no value).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Base64 {
 public:
  /// Standard Base64 of the bytes, padded with "=" unless `padding` is false.
  static std::string Encode(std::span<const std::uint8_t> bytes, bool padding = true);
  static std::string Encode(std::string_view bytes, bool padding = true);
  /// Base64url of the bytes, unpadded unless `padding` is true.
  static std::string EncodeUrl(std::span<const std::uint8_t> bytes, bool padding = false);
  static std::string EncodeUrl(std::string_view bytes, bool padding = false);

  /// The bytes of standard Base64 text, or none when the text is not valid Base64.
  static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
  /// The bytes of Base64url text, or none when invalid.
  static std::optional<std::vector<std::uint8_t>> DecodeUrl(std::string_view text);
  /// The same decodings returning the bytes as a string (e.g. UTF-8 text).
  static std::optional<std::string> DecodeToString(std::string_view text);
  static std::optional<std::string> DecodeUrlToString(std::string_view text);
};

}  // namespace engine
