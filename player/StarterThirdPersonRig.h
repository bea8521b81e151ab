#pragma once
// StarterThirdPersonRig: desktop control of the local player without the touch controls. The keys move the character
// (W A S D or the arrows, diagonals of length 1), jump or vault (Space), crouch (C), go prone (Z) and sprint (Shift),
// and handle the drop: Space jumps from the plane and opens a closed parachute, the move keys steer it. In the late
// update a third-person camera follows the character's own heading, keeps out of walls and, when pushed closer than
// its minimum distance, falls back straight behind the character; it follows on unscaled time and never snaps. Runs
// after every other component in each phase.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Player {

class StarterThirdPersonRig : public engine::Behaviour {
  ZOR_COMPONENT(StarterThirdPersonRig)
  ZOR_EXECUTION_ORDER(10000)
 public:
  /// The move keys' vector, scaled to length 1 when longer.
  static engine::Vector2 ReadMoveKeys();
  /// The camera's collision test: a sphere swept from the look point (raised 0.12 m) toward `desired`; the nearest
  /// hit that is not the character's own stops it `cameraWallPadding` short (never nearer than 0.6 m to the start).
  engine::Vector3 ResolveCameraCollision(const engine::Vector3& lookPoint, const engine::Vector3& desired) const;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  engine::Ref<ThirdPersonMotor> motor;
  engine::Ref<engine::Transform> cameraTransform;         ///< the camera placed
  engine::Vector3 cameraOffset{0.68f, 2.02f, -2.92f};     ///< in the character's rotation
  float cameraFollow = 14.0f;                             ///< 1/s, real time
  float cameraRadius = 0.28f;                             ///< m; at least 0.01
  float cameraWallPadding = 0.18f;                        ///< m; at least 0
  float minCameraDistance = 1.15f;                        ///< m; at least 0
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput;

  ZOR_FIELDS(motor, cameraTransform, cameraOffset, cameraFollow, cameraRadius, cameraWallPadding, minCameraDistance,
             passenger, parachute, vehicleInput)

 private:
  void ResolveReferences();
};

}  // namespace Zor::Player
