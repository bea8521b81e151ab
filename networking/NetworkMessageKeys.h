#pragma once
// NetworkMessageKeys: the message keys of the relay envelope ("out" client to relay, "in" relay to client).
#include <string_view>

namespace Zor::Networking {

struct NetworkMessageKeys {
  static constexpr std::string_view Snapshot = "snapshot";                    ///< out, in
  static constexpr std::string_view SnapshotBatch = "snapshot_batch";         ///< in
  static constexpr std::string_view BotSnapshot = "bot_snapshot";             ///< out
  static constexpr std::string_view Fire = "fire";                            ///< out, in
  static constexpr std::string_view Damage = "damage";                        ///< out, in
  static constexpr std::string_view BotDamage = "bot_damage";                 ///< out
  static constexpr std::string_view Throwable = "throwable";                  ///< out, in
  static constexpr std::string_view ThrowableDetonate = "throwable_detonate"; ///< out, in
  static constexpr std::string_view Vehicle = "vehicle";                      ///< out, in
  static constexpr std::string_view Seat = "seat";                            ///< out, in
  static constexpr std::string_view LootClaim = "loot_claim";                 ///< out
  static constexpr std::string_view LootClaimed = "loot_claimed";             ///< in
  static constexpr std::string_view LootDrop = "loot_drop";                   ///< out, in
  static constexpr std::string_view Appearance = "appearance";                ///< out, in
  static constexpr std::string_view ZoneProbe = "zone_probe";                 ///< out
  static constexpr std::string_view MatchState = "match_state";               ///< in
  static constexpr std::string_view Elimination = "elimination";             ///< in
  static constexpr std::string_view BotAuthority = "bot_authority";           ///< in
  static constexpr std::string_view WorldState = "world_state";               ///< in
  static constexpr std::string_view CombatInput = "combat_input";             ///< out (trial ruleset)
  static constexpr std::string_view CombatRules = "combat_rules";             ///< in (trial ruleset)
  static constexpr std::string_view CombatState = "combat_state";             ///< in (trial ruleset)
  static constexpr std::string_view CombatShot = "combat_shot";               ///< in (trial ruleset)
  static constexpr std::string_view CombatRejected = "combat_rejected";       ///< in (trial ruleset)
};

}  // namespace Zor::Networking
