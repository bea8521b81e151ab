#pragma once
// QamRiggedCharacterMotionRuntime: the persistent service that gives characters without a working animation state
// machine a procedural walk cycle in the match scene: thighs, knees and arms swing with a phase that advances with the
// character's planar speed (slowly while standing, 9 rad/s from 5.5 m/s), the upper body twists, the hips bob, and a
// fixed pose holds while the character moves fast vertically. Characters are found by QamRigDiscovery's rule every
// frame and stay registered until the next scene load. It runs in the late update, before the combat pose service,
// on unscaled frame time.
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/math/Vector3.h"
#include "presentation/characters/QamRigDiscovery.h"

namespace Zor::BattleRoyale {

class QamRiggedCharacterMotionRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamRiggedCharacterMotionRuntime)
  ZOR_EXECUTION_ORDER(10000)
 public:
  static constexpr std::string_view ObjectName = "QAM_RiggedCharacterMotionRuntime";

  /// The bones of one registered character.
  struct RigState {
    engine::Ref<engine::Transform> root, hips, spine, chest, leftUpperArm, rightUpperArm, leftLowerArm, rightLowerArm,
        leftUpperLeg, rightUpperLeg, leftLowerLeg, rightLowerLeg;
    engine::Vector3 previousPosition;  ///< the root's world position in the previous frame
    float phase = 0.0f;                ///< radians of the walk cycle
    float standingHipsHeight = 0.0f;   ///< the hips' local height at registration
  };

  /// Start-up hook (once per launch, after the first scene): creates the persistent service unless its instance
  /// exists and subscribes its scene-loaded handler.
  static void Bootstrap();
  static engine::Ref<QamRiggedCharacterMotionRuntime> Instance();

  /// The first transform under and including `root` named `name` (ignoring case), or null.
  static engine::Transform* FindBone(engine::Transform* root, std::string_view name);
  /// The first transform in hierarchy order named any of `names` (ignoring case), or null.
  static engine::Transform* FindAnyBone(engine::Transform* root, std::span<const std::string_view> names);

  /// Registers the characters of the active scene not registered yet.
  void DiscoverRigs();
  /// One frame of the walk cycle for every registered character.
  void AnimateRigs();
  /// The state of a registered character, or null.
  const RigState* Find(const engine::Transform* root) const;
  std::size_t RigCount() const { return rigs_.size(); }

  void OnDestroy() override;
  void LateUpdate() override;
  ZOR_FIELDS()

 private:
  /// Eases a bone towards local Euler angles at rate 12.
  static void ApplyLocalEuler(engine::Transform* bone, float x, float y, float z, float dt);
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

  std::unordered_map<std::int64_t, RigState> rigs_;  // by the root's instance id
  std::vector<QamRigDiscovery::CandidateSlot> candidates_;  // kept by place in QamRigDiscovery::CandidateRoots()
  engine::EventToken sceneLoadedToken_ = 0;
};

}  // namespace Zor::BattleRoyale
