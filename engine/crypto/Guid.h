#pragma once
// A 128-bit globally unique identifier. NewGuid makes a random (version 4, RFC 9562) GUID from secure random bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Guid {
  /// The 16 bytes in text order (the first byte gives the first two hex digits).
  std::array<std::uint8_t, 16> bytes{};

  /// A new random version-4 GUID.
  static Guid NewGuid();
  /// The all-zero GUID.
  static Guid Empty() { return {}; }
  /// Parses 32 hex digits or the dashed 8-4-4-4-12 form (either case); none when malformed.
  static std::optional<Guid> Parse(std::string_view text);

  /// 32 lower-case hex digits, no dashes ("N" form).
  std::string ToStringN() const;
  /// The dashed lower-case form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx ("D" form).
  std::string ToString() const;
  bool IsEmpty() const { return *this == Guid{}; }

  friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace engine
