#pragma once
// QamSupportHandIkDriver: on a production character's animator object. In the animator's IK pass it pulls the left
// hand onto a grip point of the active weapon's model (found through the weapon's hand follower) with a position
// weight that blends towards a target chosen by the combat animation state (aimed states 0.98, locomotion-like
// states 0.86, anything else 0), and rolls the upper chest (or the chest) for the player's lean. The grip is looked up
// again every 0.35 s of unscaled time and whenever the active weapon changes; a failed look-up records why. The
// weapon model's renderers are searched for again only when the model, the model's subtree or the set of components
// in it may have changed (or one of them was destroyed); their bounds are read anew at each look-up.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "presentation/characters/MissingLookupMemo.h"
#include "presentation/common/PresentationMath.h"

namespace engine {
class Renderer;
}
namespace Zor::Combat {
class HitscanWeapon;
}
namespace Zor::Inventory {
class PlayerInventory;
}
namespace Zor::Input {
class MobileGameplayAdapter;
}

namespace Zor::BattleRoyale {

class QamCombatAnimationDriver;

class QamSupportHandIkDriver : public engine::Behaviour {
  ZOR_COMPONENT(QamSupportHandIkDriver)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// True when bound to exactly this animator and gameplay root.
  bool IsConfiguredFor(const engine::Animator* target, const engine::Transform* root) const;
  /// Binds an animator and a gameplay root (its own node when none) and forgets the grip, weight and lean.
  void Configure(engine::Animator* target, engine::Transform* root);

  float CurrentWeight() const { return currentWeight_; }
  float PoseLean() const { return poseLean_; }
  int IkCallbackCount() const { return ikCallbackCount_; }
  /// Why the last grip look-up failed ("active_weapon_missing", "humanoid_animator_missing",
  /// "weapon_follower_missing", "weapon_visual_missing", "humanoid_hand_bone_missing", "weapon_renderer_missing",
  /// "weapon_renderer_disabled"); empty after a success.
  const std::string& LastResolveFailure() const { return lastResolveFailure_; }
  /// A grip was found and its model still exists.
  bool HasGripTarget() const;
  /// The grip point in world space (zero without a grip target).
  engine::Vector3 GripTargetWorld() const;

  /// The renderers below `model` (inactive ones included), as a fresh search finds them; the last list is kept while
  /// `model` and its subtreeStamp() stay the same and none of it was destroyed.
  const std::vector<engine::Renderer*>& RenderersOf(engine::Transform* model);

  void Awake() override;
  void OnAnimatorIK(int layer) override;

  // Authored or bound by Configure.
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> gameplayRoot;
  float locomotionWeight = 0.86f;    ///< 0..1
  float aimWeight = 0.98f;           ///< 0..1
  float blendSpeed = 12.0f;          ///< 1/s; at least 0.1 is used
  float leanChestRoll = 8.0f;        ///< degrees at full lean, 0..14
  float leanPoseBlendSpeed = 12.0f;  ///< 1/s; at least 1 is used
  ZOR_FIELDS(animator, gameplayRoot, locomotionWeight, aimWeight, blendSpeed, leanChestRoll, leanPoseBlendSpeed)

 private:
  void ResolveCompanions();
  void ResolveGrip(Combat::HitscanWeapon* active);
  bool FailGrip(const char* reason);
  float TargetWeight() const;

  engine::Ref<Inventory::PlayerInventory> inventory_;
  engine::Ref<Input::MobileGameplayAdapter> gameplayAdapter_;
  engine::Ref<QamCombatAnimationDriver> stateDriver_;
  Presentation::MissingLookupMemo companionLookups_;
  engine::Ref<Combat::HitscanWeapon> cachedWeapon_;
  engine::Ref<engine::Transform> cachedVisual_;
  engine::Vector3 cachedLocalGrip_;
  engine::Ref<engine::Transform> renderersModel_;
  std::vector<engine::Renderer*> renderers_;
  std::vector<engine::Ref<engine::Renderer>> renderersAlive_;
  std::uint64_t renderersStamp_ = 0;  // the model's subtreeStamp() when listed
  bool gripValid_ = false;
  float currentWeight_ = 0.0f;
  float poseLean_ = 0.0f;
  double nextResolveAt_ = 0.0;
  int ikCallbackCount_ = 0;
  std::string lastResolveFailure_;
  Presentation::KeptSmoothingFraction weightBlend_;
  Presentation::KeptSmoothingFraction leanBlend_;
};

}  // namespace Zor::BattleRoyale
