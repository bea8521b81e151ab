#pragma once
// SquadDropFollowController: lets the local player follow a squad teammate through the drop: it jumps when the
// teammate jumps and steers the parachute towards the teammate until the landing. Runs after the default components.
#include "engine/core/Engine.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"

namespace Zor::BattleRoyale {

class SquadDropFollowController : public engine::Behaviour {
  ZOR_COMPONENT(SquadDropFollowController)
  ZOR_EXECUTION_ORDER(1200)
 public:
  /// Follows `teammate` when it is a live reference to another participant of this player's team that carries a
  /// DropPlanePassenger; false (nothing changed) otherwise.
  bool Follow(MatchParticipant* teammate);
  /// Stops following and zeroes the parachute's steering.
  void CancelFollow();

  bool IsFollowing() const { return target.valid(); }
  MatchParticipant* Target() const { return target.get(); }
  /// 0 without target, else the distance between the two objects on the horizontal plane.
  float HorizontalDistanceToTarget() const;

  void LateUpdate() override;

  float stopDistance = 2.5f;  ///< metres; authored at least 0.5
  engine::Ref<MatchParticipant> local;
  engine::Ref<MatchParticipant> target;
  engine::Ref<DropPlanePassenger> passenger;
  engine::Ref<ParachuteController> parachute;

  ZOR_FIELDS(stopDistance, local, target, passenger, parachute)

 private:
  void FindCompanions();
};

}  // namespace Zor::BattleRoyale
