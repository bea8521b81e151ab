/*
 * Fills buffers from OpenSSL's generator and turns its failure into an exception, so Bytes never
 * returns a partly filled vector.
 */
#include "engine/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <limits>
#include <stdexcept>

namespace engine {

void SecureRandom::Fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // RAND_bytes takes its length as an int, so a larger buffer is filled in several chunks.
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::numeric_limits<int>::max());
    if (RAND_bytes(out.data() + done, static_cast<int>(chunk)) != 1)
      throw std::runtime_error("The secure random generator failed.");
    done += chunk;
  }
}

std::vector<std::uint8_t> SecureRandom::Bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  Fill(bytes);
  return bytes;
}

}  // namespace engine
