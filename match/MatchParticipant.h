#pragma once
// MatchParticipant: makes a player or bot part of the match: its identity (bot or local player, display name,
// team) and its placement. Its alive state comes from the PlayerVitals on the same object.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

class MatchParticipant : public engine::Behaviour {
  ZOR_COMPONENT(MatchParticipant)
  ZOR_REQUIRE(Player::PlayerVitals)
 public:
  /// Team prefix of a bot; the participant's instance id follows, so every bot is a team of its own.
  static constexpr std::string_view kBotTeamPrefix = "enemy:";

  bool IsBot() const { return isBot; }
  bool IsLocalPlayer() const { return isLocalPlayer; }
  const std::string& DisplayName() const { return displayName; }
  const std::string& TeamId() const { return teamId; }
  /// Final placement, 1 = winner; 0 while not placed.
  int Placement() const { return placement_; }
  /// True when the vitals exist and report alive.
  bool IsAlive() const;

  /// Marks this participant a bot named `name` (trimmed; "Bot" when blank) on a team of its own; registers it.
  void ConfigureAsBot(std::string_view name);
  /// Marks this participant the local player named `name` (trimmed; "Player" when blank) on the squad's team when
  /// there is a squad; registers it.
  void ConfigureAsLocalPlayer(std::string_view name);
  /// Placement = max(value, 1).
  void SetPlacement(int value);
  void SetTeamId(std::string_view value);
  /// False for null, for this participant itself and when this team id is blank; else ordinal equality of the ids.
  bool IsSameTeam(const MatchParticipant* other) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // Authored identity.
  bool isBot = false;
  bool isLocalPlayer = false;
  std::string displayName = "Player";
  std::string teamId;

  ZOR_FIELDS(isBot, isLocalPlayer, displayName, teamId)

 private:
  void FindVitals();
  /// Finds the vitals and listens to their death once.
  void SubscribeDeath();
  void UnsubscribeDeath();
  void OnVitalsDied();

  engine::Ref<Player::PlayerVitals> vitals_;
  bool deathSubscribed_ = false;
  int placement_ = 0;
};

}  // namespace Zor::BattleRoyale
