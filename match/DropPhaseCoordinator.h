#pragma once
// DropPhaseCoordinator: boards the local passenger at the start of an online match and forces its jump when the
// plane's route finishes. Offline, boarding happens in the passenger's Configure while the plane flies.
#include "engine/core/Engine.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"

namespace Zor::BattleRoyale {

class DropPhaseCoordinator : public engine::Behaviour {
  ZOR_COMPONENT(DropPhaseCoordinator)
 public:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // Authored or found at creation.
  engine::Ref<DropPlaneController> plane;
  engine::Ref<DropPlanePassenger> localPassenger;
  bool autoBoardOnStart = true;
  bool forceJumpAtRouteEnd = true;

  ZOR_FIELDS(plane, localPassenger, autoBoardOnStart, forceJumpAtRouteEnd)

 private:
  void OnRouteFinished();

  engine::Ref<DropPlaneController> subscribedPlane_;
};

}  // namespace Zor::BattleRoyale
