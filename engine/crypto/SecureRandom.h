#pragma once
// Cryptographically secure random bytes from the operating system's generator (through OpenSSL). Thread-safe.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class SecureRandom {
 public:
  /// Fills `out` with secure random bytes; throws std::runtime_error when the generator fails (never silently weak).
  static void Fill(std::span<std::uint8_t> out);
  /// `count` secure random bytes.
  static std::vector<std::uint8_t> Bytes(std::size_t count);
};

}  // namespace engine
