#include "match/MatchSeeding.h"

#include "backend/MatchRoomState.h"
#include "engine/text/Text.h"

namespace Zor::BattleRoyale {

std::string MatchSeeding::MatchKeyFor(const std::optional<std::string>& matchId) {
  if (matchId && !engine::IsBlank(*matchId)) return *matchId;
  return "offline";
}

std::string MatchSeeding::MatchKey() {
  if (!Backend::MatchRoomState::HasMatch()) return "offline";
  return MatchKeyFor(Backend::MatchRoomState::MatchId());
}

std::int32_t MatchSeeding::StableHash(std::string_view value, std::int32_t start) {
  std::uint32_t h = static_cast<std::uint32_t>(start);
  for (char16_t c : engine::ToUtf16(value)) h = h * 31u + static_cast<std::uint16_t>(c);
  return static_cast<std::int32_t>(h);
}

float MatchSeeding::Hash01(std::string_view value) {
  std::int32_t h = StableHash(value, kLootStart);
  float low = static_cast<float>(h & 16777215);
  return low / 16777215.0f;
}

std::int32_t MatchSeeding::PositiveMod(std::int32_t value, std::int32_t modulo) {
  if (modulo <= 0) return 0;
  std::int32_t r = value % modulo;
  return r < 0 ? r + modulo : r;
}

}  // namespace Zor::BattleRoyale
