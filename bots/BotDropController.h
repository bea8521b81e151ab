#pragma once
// BotDropController: flies a modular bot through the drop. It picks a landing point (a seeded choice among the
// authored drop targets, scattered 12 to 45 m round it; 320 m ahead without targets), jumps when the plane passes
// within jumpTriggerDistance of it horizontally, steers the parachute towards it, opens the canopy within
// parachuteOpenHeight of the ground, and once landed switches the brain and motor on, which it holds off until then,
// and itself off. Boarding is the match core's business: it only follows the passenger's and parachute's flags. Only
// authored bots carry it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "bots/BotBrain.h"
#include "bots/BotMotor.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"

namespace Zor::Bots {

class BotDropController : public engine::Behaviour {
  ZOR_COMPONENT(BotDropController)
 public:
  /// Start value of the seed hash.
  static constexpr std::int32_t kHashStart = 17;
  /// Scatter round a drop target, m: 12 to 45.
  static constexpr float kMinimumScatter = 12.0f;
  static constexpr float kScatterSpan = 33.0f;
  /// How far ahead the landing point lies without drop targets, m.
  static constexpr float kDefaultDropDistance = 320.0f;

  /// The match seeding hash: h = 17, then h = h * 31 + c for each UTF-16 code unit (wrapping at 32 bits).
  static std::int32_t StableHash(std::string_view value);
  /// The landing point that `seed` picks among `targets`; false (nothing chosen) when the picked entry is missing.
  static bool PickLandingPoint(std::int32_t seed, const std::vector<engine::Ref<engine::Transform>>& targets,
                               engine::Vector3& point);

  const engine::Vector3& Target() const { return target; }
  bool TargetChosen() const { return targetChosen; }
  bool Landed() const { return landed; }

  void Awake() override;
  void Start() override;
  void Update() override;

  // Companions, taken from the own object when not set.
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<BotMotor> motor;
  engine::Ref<BotBrain> brain;
  // Authored values.
  std::vector<engine::Ref<engine::Transform>> dropTargets;  ///< candidate landing areas
  float jumpTriggerDistance = 170.0f;                       ///< m horizontally
  float parachuteOpenHeight = 55.0f;                        ///< m above the ground
  engine::LayerMask groundMask = engine::LayerMask::Everything();

  ZOR_FIELDS(passenger, parachute, motor, brain, dropTargets, jumpTriggerDistance, parachuteOpenHeight, groundMask)

 private:
  void ChooseTarget();
  void FinishLanding();
  void SetHeldComponentsEnabled(bool enabled);

  engine::Vector3 target = engine::Vector3::zero();
  bool targetChosen = false;
  bool landed = false;
};

}  // namespace Zor::Bots
