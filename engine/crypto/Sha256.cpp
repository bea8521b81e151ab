/*
 * Computes digests in one OpenSSL call and prints bytes as hex; the text overloads all end in the
 * byte-span Hash.
 */
#include "engine/crypto/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace engine {

Sha256::Digest Sha256::Hash(std::span<const std::uint8_t> data) {
  Digest digest{};
  unsigned int length = 0;
  // Besides the status, the written length must be the full 32 bytes, or the digest is not
  // returned.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size())
    throw std::runtime_error("SHA-256 failed.");
  return digest;
}

Sha256::Digest Sha256::Hash(std::string_view text) {
  return Hash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Sha256::HexString(std::string_view text) { return ToHex(Hash(text)); }

std::string Sha256::ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first, so 0xBA prints as "ba" and leading zeros are kept.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

}  // namespace engine
