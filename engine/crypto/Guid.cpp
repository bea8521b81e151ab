/*
 * Creates, parses and prints 16-byte identifiers. Parsing and printing both walk the bytes in
 * array order, two hex digits each, so text survives a round trip apart from letter case.
 */
#include "engine/crypto/Guid.h"

#include "engine/crypto/SecureRandom.h"

namespace engine {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex(const Guid& g, bool dashes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < g.bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, the places Parse
    // checks.
    if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) out.push_back('-');
    out.push_back(kDigits[g.bytes[i] >> 4]);
    out.push_back(kDigits[g.bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace

Guid Guid::NewGuid() {
  Guid g;
  SecureRandom::Fill(g.bytes);
  // The low half stays random: 0xAB becomes 0x4B.
  g.bytes[6] = static_cast<std::uint8_t>((g.bytes[6] & 0x0F) | 0x40);  // version 4
  // Six bits stay random: 0xFF becomes 0xBF, so this digit is 8, 9, a or b.
  g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // RFC variant
  return g;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  std::string digits;
  if (text.size() == 36) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
      // Fails on a missing dash and on a stray one, which leaves exactly 32 characters for the
      // loop below.
      if (dashPlace != (text[i] == '-')) return std::nullopt;
      if (!dashPlace) digits.push_back(text[i]);
    }
  } else if (text.size() == 32) {
    digits = std::string(text);
  } else {
    return std::nullopt;
  }
  Guid g;
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = HexValue(digits[2 * i]), lo = HexValue(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    g.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return g;
}

std::string Guid::ToStringN() const { return Hex(*this, false); }
std::string Guid::ToString() const { return Hex(*this, true); }

}  // namespace engine
