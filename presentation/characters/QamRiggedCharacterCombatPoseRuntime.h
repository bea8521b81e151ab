#pragma once
// QamRiggedCharacterCombatPoseRuntime: the persistent service that holds armed characters without a working animation
// state machine in a shouldered-rifle pose in the match scene, eased harder while the local player aims or fires,
// kicked by firing and with a support-arm reload motion, and eases dead characters into a death pose. The controls are
// the local player's (mouse and keys, or the touch bridge), one value for every registered character. A character
// counts as armed when something under its root's parent is named like a weapon. Found by QamRigDiscovery's rule;
// late update after the motion service; unscaled frame time.
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "player/PlayerVitals.h"
#include "presentation/characters/QamRigDiscovery.h"

namespace Zor::BattleRoyale {

class QamRiggedCharacterCombatPoseRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamRiggedCharacterCombatPoseRuntime)
  ZOR_EXECUTION_ORDER(10010)
 public:
  static constexpr std::string_view ObjectName = "QAM_RiggedCharacterCombatPoseRuntime";

  /// The bones of one registered character (all but root and hips may be missing).
  struct Rig {
    engine::Ref<engine::Transform> root, chest, spine, leftUpperArm, rightUpperArm, leftLowerArm, rightLowerArm, hips,
        leftUpperLeg, rightUpperLeg, leftLowerLeg, rightLowerLeg;
    engine::Ref<Player::PlayerVitals> vitals;  ///< on the root or above; may be missing
    float standingHipsHeight = 0.0f;           ///< the hips' local height at registration
    QamRigDiscovery::WeaponVisualMemo weaponVisual;  ///< whether the root's holder carries a weapon visual
  };

  /// Start-up hook (once per launch, after the first scene): creates the persistent service unless its instance
  /// exists and subscribes its scene-loaded handler.
  static void Bootstrap();
  static engine::Ref<QamRiggedCharacterCombatPoseRuntime> Instance();

  /// The first transform under and including `root` named `name` (ignoring case), or null.
  static engine::Transform* Find(engine::Transform* root, std::string_view name);
  /// The first transform in hierarchy order named any of `names` (ignoring case), or null.
  static engine::Transform* FindAny(engine::Transform* root, std::span<const std::string_view> names);
  /// True when a transform under `root` (itself and inactive ones included) is named like a weapon.
  static bool HasWeaponVisual(const engine::Transform* root);

  /// Registers the characters of the active scene not registered yet.
  void Discover();
  /// Eases one rig towards the death pose for this frame.
  void ApplyDeathPose(const Rig& rig);
  /// The record of a registered character, or null.
  const Rig* FindRig(const engine::Transform* root) const;
  std::size_t RigCount() const { return rigs_.size(); }
  float FireKick() const { return fireKick_; }
  float ReloadPhase() const { return reloadPhase_; }

  void OnDestroy() override;
  void LateUpdate() override;
  ZOR_FIELDS()

 private:
  /// Eases a bone towards local Euler angles at `rate`.
  static void Blend(engine::Transform* bone, float x, float y, float z, float rate, float dt);
  void Pose(float dt);
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

  std::unordered_map<std::int64_t, Rig> rigs_;  // by the root's instance id
  std::vector<QamRigDiscovery::CandidateSlot> candidates_;  // kept by place in QamRigDiscovery::CandidateRoots()
  float fireKick_ = 0.0f;
  float reloadPhase_ = 0.0f;
  engine::EventToken sceneLoadedToken_ = 0;
};

}  // namespace Zor::BattleRoyale
