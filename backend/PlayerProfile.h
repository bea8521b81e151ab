#pragma once
// PlayerProfile: the lobby's record of the player's profile (id, display name, soldier and progress). The display
// name follows the lobby's rule (blank: "Player", else trimmed and cut to 18 code units); a blank soldier is
// "soldier_02"; the level is always experience / 1000 + 1. Sums saturate at the 32-bit range, so hostile stored
// totals cannot overflow. It never fails.
#include <string>
#include <string_view>

namespace Zor::Lobby {

class PlayerProfile {
 public:
  /// The id unchanged; the cleaned display name; the character, or "soldier_02" when blank; level 1, the rest 0.
  PlayerProfile(std::string playerId, std::string_view displayName, std::string_view characterId);

  const std::string& PlayerId() const { return playerId_; }
  const std::string& DisplayName() const { return displayName_; }
  const std::string& CharacterId() const { return characterId_; }
  int Level() const { return level_; }
  int Xp() const { return xp_; }
  int RankPoints() const { return rankPoints_; }
  int MatchesPlayed() const { return matchesPlayed_; }
  int Wins() const { return wins_; }
  int Kills() const { return kills_; }

  /// Blank becomes "Player"; otherwise trimmed and cut to 18 code units.
  void SetDisplayName(std::string_view value);
  /// Ignores a blank id; otherwise stores it.
  void SetCharacter(std::string_view characterId);
  /// Rank points unchanged (may be negative); the other counts raised to 0; level = experience / 1000 + 1.
  void SetProgress(int newXp, int newRankPoints, int played, int totalWins, int totalKills);
  /// level = max(0, experience / 1000) + 1.
  void RecalculateLevel();
  /// One more match: kills (negative ones as 0) and a win are counted; experience grows by 40 + max(10, 124 - 4p)
  /// + 25 per kill + 200 for a win, rank points by 30 for a win (else max(-12, 12 - p)) + 2 per kill, where p is the
  /// placement, at least 1; then the level follows.
  void ApplyMatchResult(bool won, int matchKills, int placement);

 private:
  std::string playerId_;
  std::string displayName_;
  std::string characterId_;
  int level_ = 1;
  int xp_ = 0;
  int rankPoints_ = 0;
  int matchesPlayed_ = 0;
  int wins_ = 0;
  int kills_ = 0;
};

}  // namespace Zor::Lobby
