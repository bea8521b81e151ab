#pragma once
// AuthoritativeWorldClockSync: turns the relay's world state (when the match started, the relay's time, the countdown
// length) into a running local clock, and every frame drives from it the match manager's countdown and the replays of
// the safe zone, the drop plane and the airdrops. Every accepted state re-anchors the clock (no smoothing, no allowance
// for transit time). It takes no world state while the match is offline (not signed in, or no match room), not even
// the cached one; once the room is gone (an offline fallback cleared it) it stops handing the clock to the match
// manager, which then runs its own rules, and keeps driving the zone, plane and airdrops from its last anchor.
#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkWorldState.h"

namespace Zor::BattleRoyale {
class AirdropController;
class DropPlaneController;
class MatchManager;
class SafeZoneController;
}  // namespace Zor::BattleRoyale

namespace Zor::Networking {

class AuthoritativeWorldClockSync : public engine::Behaviour {
  ZOR_COMPONENT(AuthoritativeWorldClockSync)
 public:
  /// The object the installer and the match scene give it.
  static constexpr const char* kObjectName = "AuthoritativeWorldClockSync";

  /// Applies one world state: ignored while offline, with non-finite times, without a start (startedAt 0 or less) or
  /// with the relay's time before the start.
  void HandleWorldState(const NetworkWorldState& state);

  /// A valid world state has been applied.
  bool HasClock() const { return hasClock; }
  /// The countdown length of the last applied state (8 until one arrives).
  float CountdownSeconds() const { return countdownSeconds; }
  /// Seconds the match (countdown included) has run on the relay's clock, now (0 without a clock).
  float WorldElapsed() const;

  /// Finds the match manager, zone, plane and airdrops once, binds the transport and applies the cached state.
  void Start() override;
  /// Retries the transport, then drives the match from the clock.
  void Update() override;
  /// Stops listening.
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void TryBind();

  engine::Ref<INetworkTransport> transport;
  engine::EventToken worldStateToken{};
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  engine::Ref<BattleRoyale::DropPlaneController> dropPlane;
  engine::Ref<BattleRoyale::AirdropController> airdrops;
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  bool hasClock = false;
  double elapsedAtSync = 0.0;
  double localRealtimeAtSync = 0.0;
  float countdownSeconds = 8.0f;
};

}  // namespace Zor::Networking
