/*
 * Puts a humanoid's left hand on the weapon held in the right one and rolls the chest with the
 * player's lean, both during the animator's IK pass. Awake or Configure settles the animator and
 * the root. OnAnimatorIK then finds the companions, renews the cached grip when it is out of date,
 * blends the hand's weight by the animation state and writes the results to the animator. The grip
 * is kept in the weapon model's local space, so it follows the moving model between renewals.
 */
#include "presentation/characters/QamSupportHandIkDriver.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/ObjectListing.h"
#include "engine/render/Renderer.h"
#include "player/HitscanWeapon.h"
#include "player/MobileGameplayAdapter.h"
#include "player/PlayerInventory.h"
#include "presentation/characters/QamCombatAnimationDriver.h"
#include "presentation/characters/QamWeaponHandFollower.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

bool QamSupportHandIkDriver::IsConfiguredFor(const engine::Animator* target, const engine::Transform* root) const {
  return animator.get() == target && gameplayRoot.get() == root;
}

void QamSupportHandIkDriver::Awake() {
  // Values set before Awake are kept; the searches only fill what is empty.
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (!gameplayRoot) gameplayRoot = transform()->parent() ? transform()->parent() : transform();
  ResolveCompanions();
}

// Starts afresh: weight and lean return to zero, so the hand blends in again, and the empty visual
// makes the next IK call resolve a grip.
void QamSupportHandIkDriver::Configure(engine::Animator* target, engine::Transform* root) {
  animator = target;
  gameplayRoot = root ? root : transform();
  ResolveCompanions();
  cachedWeapon_.reset();
  cachedVisual_.reset();
  renderersModel_.reset();
  lastResolveFailure_.clear();
  gripValid_ = false;
  currentWeight_ = 0.0f;
  poseLean_ = 0.0f;
  ikCallbackCount_ = 0;
  nextResolveAt_ = 0.0;
}

void QamSupportHandIkDriver::ResolveCompanions() {
  engine::Transform* root = gameplayRoot.get();
  const auto missing = [this] {
    // One bit for each companion still missing: 5 means that the inventory and the state driver
    // are missing while the adapter is known.
    return (inventory_ ? 0u : 1u) | (gameplayAdapter_ ? 0u : 2u) | (stateDriver_ ? 0u : 4u);
  };
  if (!companionLookups_.Stale(root, missing(), transform())) return;
  if (root) {
    if (!inventory_) inventory_ = root->GetComponentInParent<Inventory::PlayerInventory>(true);
    if (!gameplayAdapter_) gameplayAdapter_ = root->GetComponentInParent<Input::MobileGameplayAdapter>(true);
  }
  // Searched from this component upwards and not from the root, so it can be found without a root.
  if (!stateDriver_) stateDriver_ = GetComponentInParent<QamCombatAnimationDriver>(true);
  // The mask is computed again here, after the search, so what is remembered is what remained
  // missing.
  companionLookups_.Remember(root, missing(), transform());
}

bool QamSupportHandIkDriver::HasGripTarget() const { return gripValid_ && cachedVisual_; }

engine::Vector3 QamSupportHandIkDriver::GripTargetWorld() const {
  return HasGripTarget() ? cachedVisual_->TransformPoint(cachedLocalGrip_) : engine::Vector3::zero();
}

const std::vector<engine::Renderer*>& QamSupportHandIkDriver::RenderersOf(engine::Transform* model) {
  // The list depends on the model's subtree alone: its shape and the components attached in it.
  bool holds = model && renderersModel_.get() == model && !model->gameObject()->IsDestroyed() &&
               renderersStamp_ == model->subtreeStamp();
  // Destroying marks the whole subtree (a reference to a marked renderer reads null), so a kept renderer that is
  // still referenced is still found.
  for (std::size_t i = 0; holds && i < renderersAlive_.size(); ++i) holds = renderersAlive_[i].valid();
  if (holds) return renderers_;
  renderers_ = model ? model->gameObject()->GetComponentsInChildren<engine::Renderer>(true)
                     : std::vector<engine::Renderer*>{};
  renderersAlive_.assign(renderers_.begin(), renderers_.end());
  renderersModel_ = model;
  renderersStamp_ = model ? model->subtreeStamp() : 0;
  return renderers_;
}

bool QamSupportHandIkDriver::FailGrip(const char* reason) {
  lastResolveFailure_ = reason;
  return false;
}

// Clears the old grip before any check, so a failure leaves no stale target behind, just a reason
// in lastResolveFailure_.
void QamSupportHandIkDriver::ResolveGrip(Combat::HitscanWeapon* active) {
  cachedWeapon_ = active;
  nextResolveAt_ = engine::Time::unscaledTimeAsDouble() + 0.35;
  cachedVisual_.reset();
  gripValid_ = false;
  lastResolveFailure_.clear();

  if (!active) return (void)FailGrip("active_weapon_missing");
  if (!animator || !animator->isHuman()) return (void)FailGrip("humanoid_animator_missing");
  auto* follower = active->GetComponent<QamWeaponHandFollower>();
  if (!follower) return (void)FailGrip("weapon_follower_missing");
  engine::Transform* model = follower->Visual();
  if (!model) return (void)FailGrip("weapon_visual_missing");
  // Stored ahead of the remaining checks. A failure after this point waits for the 0.35 second
  // timer, while an earlier one leaves the visual empty and is tried again at the next IK call.
  cachedVisual_ = model;
  engine::Transform* rightHand = animator->GetBoneTransform(engine::HumanBodyBones::RightHand);
  if (!animator->GetBoneTransform(engine::HumanBodyBones::LeftHand) || !rightHand) {
    return (void)FailGrip("humanoid_hand_bone_missing");
  }
  const std::vector<engine::Renderer*>& renderers = RenderersOf(model);
  if (renderers.empty()) return (void)FailGrip("weapon_renderer_missing");

  // The enabled renderers' world boxes, merged in the model's local space.
  bool any = false;
  engine::Vector3 lo, hi;
  for (engine::Renderer* renderer : renderers) {
    // Tested at each resolve because the kept list follows the model's subtree, not whether a
    // renderer is switched on.
    if (!renderer->enabled()) continue;
    const engine::Bounds b = renderer->bounds();
    const engine::Vector3 mn = b.min(), mx = b.max();
    // The three bits choose minimum or maximum per axis: corner 5 is max x, min y, max z. All
    // eight are needed, as the model may be turned against the world axes.
    for (int corner = 0; corner < 8; ++corner) {
      const engine::Vector3 world((corner & 1) ? mx.x : mn.x, (corner & 2) ? mx.y : mn.y, (corner & 4) ? mx.z : mn.z);
      const engine::Vector3 local = model->InverseTransformPoint(world);
      // The first corner starts the box, so the model's origin is not drawn into it.
      if (!any) {
        lo = hi = local;
        any = true;
      } else {
        lo = engine::Vector3::Min(lo, local);
        hi = engine::Vector3::Max(hi, local);
      }
    }
  }
  if (!any) return (void)FailGrip("weapon_renderer_disabled");

  const engine::Vector3 centre = (lo + hi) * 0.5f;
  const engine::Vector3 half = (hi - lo) * 0.5f;
  const engine::Vector3 hand = model->InverseTransformPoint(rightHand->position());
  engine::Vector3 grip = centre;
  const engine::Vector3 size = hi - lo;
  // Moves the grip from the centre, away from the right hand, by 22 percent of the half size. With
  // centre 0.1, hand -0.2 and half size 0.5 the result is 0.1 + 0.11 = 0.21. A hand level with the
  // centre gives the positive direction.
  auto moveAway = [](float c, float h, float halfSize) {
    return c + (c - h >= 0.0f ? 1.0f : -1.0f) * 0.22f * halfSize;
  };
  // The grip shifts along the longest axis alone and stays central on the others; equal lengths
  // favour x, then y.
  if (size.x >= size.y && size.x >= size.z) {
    grip.x = moveAway(centre.x, hand.x, half.x);
  } else if (size.y >= size.z) {
    grip.y = moveAway(centre.y, hand.y, half.y);
  } else {
    grip.z = moveAway(centre.z, hand.z, half.z);
  }
  cachedLocalGrip_ = grip;
  gripValid_ = true;
}

float QamSupportHandIkDriver::TargetWeight() const {
  if (!gripValid_) return 0.0f;
  // Views compare lengths first: most names are told apart without looking at a character.
  using namespace std::string_view_literals;
  const std::string_view state = stateDriver_ ? std::string_view(stateDriver_->CurrentState()) : std::string_view();
  if (state == "AimLocomotion"sv || state == "AimCrouch"sv) return aimWeight;
  if (state == "Locomotion"sv || state == "Crouch"sv || state == "Prone"sv || state == "Shoot"sv) {
    return locomotionWeight;
  }
  // Any other state, or no state driver at all, lets the hand fade back to the animation.
  return 0.0f;
}

void QamSupportHandIkDriver::OnAnimatorIK(int) {
  ++ikCallbackCount_;
  if (!animator || !animator->isHuman() || !animator->isActiveAndEnabled()) return;
  ResolveCompanions();
  Combat::HitscanWeapon* active = inventory_ ? inventory_->ActiveWeapon() : nullptr;
  // A new weapon, a lost visual or the elapsed timer each call for a new grip; otherwise the
  // cached one serves.
  if (active != cachedWeapon_.get() || !cachedVisual_ || engine::Time::unscaledTimeAsDouble() >= nextResolveAt_) {
    ResolveGrip(active);
  }

  const float dt = std::max(engine::Time::deltaTime(), 0.0001f);
  currentWeight_ = weightBlend_.Towards(currentWeight_, TargetWeight(), std::max(blendSpeed, 0.1f), dt);
  animator->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, currentWeight_);
  // With no rotation weight the hand keeps the animated rotation and is moved by position alone.
  animator->SetIKRotationWeight(engine::AvatarIKGoal::LeftHand, 0.0f);

  const float lean = gameplayAdapter_ ? gameplayAdapter_->Lean01() : 0.0f;
  poseLean_ = leanBlend_.Towards(poseLean_, lean, std::max(leanPoseBlendSpeed, 1.0f), dt);
  if (std::fabs(poseLean_) > 0.001f) {
    engine::HumanBodyBones bone = engine::HumanBodyBones::UpperChest;
    engine::Transform* chest = animator->GetBoneTransform(bone);
    // Where the avatar has no UpperChest bone, Chest takes the roll instead.
    if (!chest) {
      bone = engine::HumanBodyBones::Chest;
      chest = animator->GetBoneTransform(bone);
    }
    if (chest) {
      // With leanChestRoll 10 and a blended lean of 0.5 this is -5 degrees, multiplied onto the
      // chest's present local rotation.
      const float roll = -std::clamp(leanChestRoll, 0.0f, 14.0f) * poseLean_;
      animator->SetBoneLocalRotation(bone, chest->localRotation() * engine::Quaternion::AngleAxis(roll, {0, 0, 1}));
    }
  }

  // The world position is worked out anew at each call, so the hand stays on a weapon that moves
  // between resolves.
  if (currentWeight_ > 0.001f && gripValid_ && cachedVisual_) {
    animator->SetIKPosition(engine::AvatarIKGoal::LeftHand, cachedVisual_->TransformPoint(cachedLocalGrip_));
  }
}

}  // namespace Zor::BattleRoyale
