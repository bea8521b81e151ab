/*
 * Converts bytes to Base64 text and back for two alphabets that differ in their last two
 * characters. The public functions only choose an alphabet or its reverse table and pass the work
 * to EncodeWith or DecodeWith. Invalid text gives no value, which is distinct from the empty
 * result that empty text gives, and the string variants pass that difference on.
 */
#include "engine/crypto/Base64.h"

#include <array>

namespace engine {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string EncodeWith(const std::uint8_t* data, std::size_t size, const char* alphabet, bool padding) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Unpadded output may
  // use up to two fewer.
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Packs three bytes into 24 bits, read back as four 6-bit indices: "Man" gives 19, 22, 5, 46,
    // so "TWFu".
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  const std::size_t rest = size - i;
  if (rest == 1) {
    // Eight bits fill two characters, with four zero bits at the end: "M" becomes "TQ==".
    // DecodeWith insists on those zeros and refuses "TR==".
    const std::uint32_t v = std::uint32_t{data[i]} << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (padding) out.append("==");
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    if (padding) out.push_back('=');
  }
  return out;
}

using Table = std::array<std::int8_t, 256>;

constexpr Table MakeTable(const char* alphabet) {
  Table t{};
  // Zero is the valid value of 'A', so characters outside the alphabet need a negative mark.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr Table kStandardTable = MakeTable(kStandard);
constexpr Table kUrlTable = MakeTable(kUrl);

std::optional<std::vector<std::uint8_t>> DecodeWith(std::string_view text, const Table& table) {
  // Strip exact padding: only allowed to complete the last group of four.
  std::size_t length = text.size();
  std::size_t pad = 0;
  // Strips two signs at most; a third stays in the text and fails the table lookup.
  while (length > 0 && text[length - 1] == '=' && pad < 2) {
    --length;
    ++pad;
  }
  if (pad > 0 && text.size() % 4 != 0) return std::nullopt;
  const std::size_t rest = length % 4;
  // A single character carries 6 bits, too few for a byte.
  if (rest == 1) return std::nullopt;
  if (pad > 0 && (rest == 0 || 4 - rest != pad)) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(length / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int v = table[static_cast<unsigned char>(text[i])];
    if (v < 0) return std::nullopt;
    // Old bits are never cleared; they shift out at the top of the unsigned value. At most 12 bits
    // are pending, so the low end holds what is needed.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits of a partial group must be zero (canonical encoding).
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> ToString(std::optional<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

const std::uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes, bool padding) {
  return EncodeWith(bytes.data(), bytes.size(), kStandard, padding);
}
std::string Base64::Encode(std::string_view bytes, bool padding) {
  return EncodeWith(Bytes(bytes), bytes.size(), kStandard, padding);
}
std::string Base64::EncodeUrl(std::span<const std::uint8_t> bytes, bool padding) {
  return EncodeWith(bytes.data(), bytes.size(), kUrl, padding);
}
std::string Base64::EncodeUrl(std::string_view bytes, bool padding) {
  return EncodeWith(Bytes(bytes), bytes.size(), kUrl, padding);
}
std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
  return DecodeWith(text, kStandardTable);
}
std::optional<std::vector<std::uint8_t>> Base64::DecodeUrl(std::string_view text) {
  return DecodeWith(text, kUrlTable);
}
std::optional<std::string> Base64::DecodeToString(std::string_view text) { return ToString(Decode(text)); }
std::optional<std::string> Base64::DecodeUrlToString(std::string_view text) { return ToString(DecodeUrl(text)); }

}  // namespace engine
