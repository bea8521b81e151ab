#pragma once
// The match key and the pure hash helpers every client of a match computes alike (the helpers are inline: the match
// relay, which links nothing else of the match core, computes the same hashes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text/Text.h"

namespace Zor::BattleRoyale {

class MatchSeeding {
 public:
  /// The start values of the string hash by use.
  static constexpr std::int32_t kLootStart = 23;
  static constexpr std::int32_t kHotZoneStart = 17;
  static constexpr std::int32_t kVehicleStart = 29;

  /// The match key for a stored match id: the id exactly as stored when it is not blank, else "offline".
  static std::string MatchKeyFor(const std::optional<std::string>& matchId);
  /// The current match key: the room's match id when MatchRoomState.HasMatch, else "offline".
  static std::string MatchKey();
  /// h = start; h = h * 31 + c for every UTF-16 code unit c (wrapping at 32 bits).
  static std::int32_t StableHash(std::string_view value, std::int32_t start) {
    std::uint32_t h = static_cast<std::uint32_t>(start);
    for (char16_t c : engine::ToUtf16(value)) h = h * 31u + static_cast<std::uint16_t>(c);
    return static_cast<std::int32_t>(h);
  }
  /// The low 24 bits of StableHash(value, 23), divided by 16777215 in single precision.
  static float Hash01(std::string_view value) {
    const std::int32_t h = StableHash(value, kLootStart);
    const float low = static_cast<float>(h & 16777215);
    return low / 16777215.0f;
  }
  /// A remainder that is never negative (0 when modulo <= 0).
  static std::int32_t PositiveMod(std::int32_t value, std::int32_t modulo) {
    if (modulo <= 0) return 0;
    const std::int32_t r = value % modulo;
    return r < 0 ? r + modulo : r;
  }
};

}  // namespace Zor::BattleRoyale
