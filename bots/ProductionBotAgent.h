#pragma once
// ProductionBotAgent: the behaviour of every bot the spawner creates: a chase-and-shoot loop on the character
// controller. Once the release gate is open, the bot picks the nearest living target within detectionRange (another
// bot, the local player or a remote player) every 0.45 to 0.63 s, turns towards it, runs straight at it until it is
// within attackRange horizontally, then rolls an attack shotsPerSecond times a second. A hit lands only on a target
// the bot can see (a clear line from 1 m above the bot to 1 m above the target) that is on the ground (not aboard
// the drop plane, no active parachute). A hit on a networked player goes to NetworkPlayerHit when somebody listens;
// otherwise the damage is applied locally through the target's PlayerDamageable, crediting this bot.
//
// The release gate is shared by all agents of the application: every bot stays frozen (no turning, moving or
// falling) until the match is Active and the local player has left the drop plane and landed; then it opens for
// the rest of the match. One throttled check (every 0.25 s of unscaled time) serves all bots, and the scene-wide
// lists of possible targets are refreshed at most every 0.35 s for all bots together.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "match/MatchManager.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}
namespace Zor::Networking {
class RemotePlayerProxy;
}

namespace Zor::Bots {

class ProductionBotAgent : public engine::Behaviour {
  ZOR_COMPONENT(ProductionBotAgent)
  ZOR_REQUIRE(engine::CharacterController)
 public:
  /// Attack rolls at or below this value hit.
  static constexpr float kHitChance = 0.56f;
  /// Lowest attempt rate used as the divisor of the shot interval.
  static constexpr float kMinimumShotsPerSecond = 0.1f;
  /// Gravity of the bot's own vertical integration, m/s².
  static constexpr float kGravity = -22.0f;
  /// Vertical speed a grounded bot keeps pressing into the ground with, m/s.
  static constexpr float kGroundedVerticalVelocity = -2.0f;
  /// Targets this close horizontally (or closer) are not turned towards.
  static constexpr float kMinimumTurnDistance = 0.1f;
  /// Height above the bot and above the victim between which the line of sight is tested, m.
  static constexpr float kSightHeight = 1.0f;
  /// Seconds of unscaled time between drop checks of the release gate.
  static constexpr float kDropCheckInterval = 0.25f;
  /// Seconds of unscaled time between refreshes of the shared target lists.
  static constexpr float kSharedTargetRefreshInterval = 0.35f;
  /// A scan waits this long plus up to kScanJitter seconds of scaled time.
  static constexpr float kScanInterval = 0.45f;
  static constexpr float kScanJitter = 0.18f;

  // ---- the release gate (shared by every agent of the application) ----

  /// Before the first scene: ResetForNewMatch.
  static void ResetStartupGate();
  /// Closes the gate, zeroes both check times and empties both shared lists.
  static void ResetForNewMatch();
  /// Refreshes the shared participant and remote-player lists when 0.35 s of unscaled time have passed since the
  /// last refresh.
  static void RefreshSharedTargetsIfNeeded();
  /// Whether the gate has opened for this match.
  static bool LocalDropReleased();
  /// The shared lists as last refreshed (entries may since have been destroyed).
  static const std::vector<engine::Ref<BattleRoyale::MatchParticipant>>& SharedParticipants();
  static const std::vector<engine::Ref<Networking::RemotePlayerProxy>>& SharedRemotes();

  /// The gate test: false without a match manager or before the match is Active; true once the gate is open;
  /// otherwise, at most every 0.25 s of unscaled time, opens the gate when the local player is neither aboard the
  /// drop plane nor under an active parachute.
  bool CombatMayStart();

  // ---- the agent ----

  /// The current target, or null.
  engine::Transform* Target() const { return target.get(); }
  /// The vertical speed of the bot's own gravity integration.
  float VerticalVelocity() const { return verticalVelocity; }
  /// True when nothing but the two hierarchies lies between 1 m above this bot and 1 m above `victim`; otherwise
  /// false with `blocker` set to the centre of the first thing in the way.
  bool LineOfFireClear(const engine::Transform& victim, engine::Vector3& blocker) const;
  /// Whether the last attack attempt found the line of fire to the current target blocked (the bot then steps aside).
  bool LineOfFireBlocked() const { return lineOfFireBlocked; }

  /// (agent, victim player id, damage, hit point): a hit on a networked player, raised instead of local damage
  /// when it has a subscriber.
  engine::Event<ProductionBotAgent*, std::string, float, engine::Vector3> NetworkPlayerHit;

  void Awake() override;
  void Update() override;

  // Authored values.
  float moveSpeed = 3.8f;         ///< m/s while chasing
  float attackRange = 15.0f;      ///< m horizontally at or below which the bot stops (line of fire clear) and shoots
  float detectionRange = 210.0f;  ///< m, radius of the target search (3D)
  float damage = 7.0f;            ///< per hit
  float shotsPerSecond = 1.15f;   ///< attack rolls per second (at least 0.1 in use)
  float turnSpeed = 8.0f;         ///< interpolation rate of turning, per second
  // Companions, cached at creation.
  engine::Ref<engine::CharacterController> controller;
  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<BattleRoyale::MatchManager> matchManager;

  ZOR_FIELDS(moveSpeed, attackRange, detectionRange, damage, shotsPerSecond, turnSpeed, controller, vitals)

 private:
  /// The nearest living participant (other than this bot) or remote player within detectionRange; participants
  /// first, ties keep the first found.
  void AcquireTarget();
  static bool TargetIsAlive(const engine::Transform* candidate);
  void ApplyAttack(engine::Transform* victim);
  void FindMatchManager();

  engine::Ref<engine::Transform> target;
  float nextShot = 0.0f;          ///< scaled s
  float nextScan = 0.0f;          ///< scaled s
  float verticalVelocity = 0.0f;  ///< m/s
  bool lineOfFireBlocked = false;  ///< as found by the last attack attempt on the current target
  engine::Vector3 blockerCentre;   ///< centre of what blocked it
};

}  // namespace Zor::Bots
