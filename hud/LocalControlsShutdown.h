#pragma once
// LocalControlsShutdown: switches off the local player's gameplay input when it is eliminated or the match has
// ended: the desktop combat input, the desktop rig, the vehicle input, the touch gameplay adapter and the movement
// motor (each where present, on the player or a child), the touch controls canvas "MobileCombatHUD" (deactivated)
// and every touch input held on the bridge.
namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class LocalControlsShutdown {
 public:
  /// Does all of the above; the components only when `local` is given.
  static void Apply(BattleRoyale::MatchParticipant* local);

  LocalControlsShutdown() = delete;
};

}  // namespace Zor::Hud
