#pragma once
// SafeZoneDamageApplier: on a participant's object (the local player's and every bot's). While the match is Active
// and the participant is alive and not aboard the drop plane, it ticks every tickSeconds: offline it damages the
// participant outside the zone; online it sends the relay a zone probe for the local player (the relay decides on
// zone damage) and applies nothing.
#include <cstdint>

#include "engine/core/Engine.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "networking/INetworkTransport.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

class SafeZoneDamageApplier : public engine::Behaviour {
  ZOR_COMPONENT(SafeZoneDamageApplier)
 public:
  /// max(0, damagePerSecond) x min(max(0, elapsedSeconds), max(0.1, maxElapsedSeconds)).
  static float ComputeOfflineTickDamage(float damagePerSecond, float elapsedSeconds, float maxElapsedSeconds);

  void Update() override;

  // Authored or found before use.
  engine::Ref<SafeZoneController> zone;
  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<MatchManager> matchManager;
  engine::Ref<DropPlanePassenger> planePassenger;
  float tickSeconds = 0.5f;  ///< at least 0.1 in use
  engine::Ref<Networking::INetworkTransport> transport;

  ZOR_FIELDS(zone, vitals, matchManager, planePassenger, tickSeconds, transport)

 private:
  void FindReferences();
  /// True when this object's participant is the local player.
  bool IsLocalParticipant() const;

  /// DropPlanePassenger::CreatedCount() when the own object was last found without a passenger.
  std::uint64_t passengersWhenMissing_ = ~std::uint64_t{0};
  float nextTick_ = 0.0f;
  float lastOfflineTickAt_ = -1.0f;
};

}  // namespace Zor::BattleRoyale
