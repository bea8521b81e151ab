#pragma once
// QamWeaponHandFollower: on every weapon. After each frame's late update it places the weapon's production model (the
// direct child "QAM_PRODUCTION_WEAPON") in the owner's right hand while the weapon is the active one and on the
// owner's back otherwise, at a scale fitted once per model to a length by weapon class, and adds a visual recoil kick
// per shot of the active weapon that springs back. The owner is the first match participant above the weapon; its
// visual root is the participant's direct child "QAM_PRODUCTION_CHARACTER". Hand and back bones are looked up again at
// least every 0.75 s of unscaled time. Missing pieces leave the model where it is.
#include <cstdint>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/PlayerInventory.h"
#include "player/WeaponClass.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

class QamWeaponHandFollower : public engine::Behaviour {
  ZOR_COMPONENT(QamWeaponHandFollower)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr std::string_view WeaponMarker = "QAM_PRODUCTION_WEAPON";

  /// Target model length in metres for a weapon class (Assault 0.9, SMG 0.72, Marksman 1.02, Shotgun 0.82, Sniper
  /// 1.1, LMG 0.98, any other 0.82); 0.9 without a configuration.
  static float TargetWeaponLength(const Combat::WeaponConfig* config);
  /// The uniform scale that makes the node's renderers span `length` (at least 0.2 m) on their longest side,
  /// clamped to 0.03..2; 0.21 without a node or for a degenerate box; the node's own x scale (clamped) without
  /// renderers.
  static float CalculateVisualScale(const engine::Transform* node, float length);

  /// Follows `target` (the weapon on this object when null): subscribes to its shots and resolves at once.
  void Configure(Combat::HitscanWeapon* target);

  bool HasResolvedHand() const { return static_cast<bool>(rightHand_); }
  /// The weapon and inventory exist and the inventory's active weapon is this weapon.
  bool IsActiveWeapon() const;
  engine::Transform* Visual() const { return visual_.get(); }
  engine::Transform* RightHand() const { return rightHand_.get(); }
  engine::Transform* BackBone() const { return backBone_.get(); }
  /// clamp01(kick / max(3 x recoilPositionPerShot, 0.001)).
  float VisualRecoil01() const;
  float FittedScale() const { return fittedScale_; }
  float RecoilKick() const { return recoilKick_; }
  float RecoilPitch() const { return recoilPitch_; }
  float RecoilYaw() const { return recoilYaw_; }
  Combat::HitscanWeapon* Weapon() const { return weapon.get(); }

  void OnDisable() override;
  void LateUpdate() override;

  // Authored or bound by Configure.
  engine::Ref<Combat::HitscanWeapon> weapon;
  float recoilPositionPerShot = 0.022f;  ///< metres of kick per shot
  float recoilPitchPerShot = 1.8f;       ///< degrees per shot
  float recoilReturnSpeed = 16.0f;       ///< 1/s; at least 0.1 is used
  ZOR_FIELDS(weapon, recoilPositionPerShot, recoilPitchPerShot, recoilReturnSpeed)

 private:
  void Subscribe();
  void Unsubscribe();
  void Resolve(bool immediate);
  void PlaceInHand();
  void PlaceOnBack();
  /// Gives the visual its fitted scale unless it has it already.
  void ApplyFittedScale();
  void OnShotFired(engine::Vector3 origin, engine::Vector3 direction);
  /// Quaternion::Euler(pitch, yaw, -4): the model's turn in the hand, kept for the last angles asked.
  const engine::Quaternion& HandTilt(float pitch, float yaw);
  /// Places the visual at `position` and `rotation` (world), worked out by `place` from `bone`'s world pose, unless
  /// the last placement still holds: the same bone, visual and inputs, and the same local poses on the paths from
  /// `bone` and from the visual's parent up to their lowest common ancestor (above it only scales are compared, as
  /// its pose cancels out of the visual's local pose), and the visual still where it was put.
  template <class Place>
  void PlaceRelativeTo(const engine::Transform* bone, const float (&inputs)[4], Place place);

  engine::Ref<Combat::HitscanWeapon> subscribedWeapon_;
  engine::Ref<Inventory::PlayerInventory> inventory_;
  engine::Ref<engine::Transform> visual_;
  engine::Ref<engine::Transform> fittedVisual_;
  float fittedScale_ = 0.21f;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::Transform> rightHand_;
  engine::Ref<engine::Transform> backBone_;
  double nextResolveAt_ = 0.0;
  float recoilKick_ = 0.0f;
  float recoilPitch_ = 0.0f;
  float recoilYaw_ = 0.0f;
  bool handTiltKept_ = false;
  std::uint32_t handTiltPitchBits_ = 0;  // the angles handTilt_ belongs to, bit for bit
  std::uint32_t handTiltYawBits_ = 0;
  engine::Quaternion handTilt_;
  Presentation::KeptSmoothingFraction recoilReturn_;
  // The last placement: what it was worked out from and the local pose it gave the visual.
  bool placedKept_ = false;
  const engine::Transform* placedBone_ = nullptr;
  const engine::Transform* placedVisual_ = nullptr;
  engine::Ref<engine::Transform> placedTop_;  // the visual's top transform then, and its subtree stamp
  std::uint64_t placedTopStamp_ = 0;
  bool placedBoneInTop_ = false;  // the bone lay in the visual's tree then
  float placedInputs_[4] = {};
  std::vector<float> placedPaths_;  // the local values on the paths from the bone and the visual's parent
  struct PlacedNode {
    const engine::Transform* node;
    std::uint64_t version;  // its localVersion() when its values were last taken
    bool scaleOnly;  // at or above the paths' common ancestor: only its scale counts, as taken in `scale`
    float scale[3];
  };
  std::vector<PlacedNode> placedNodes_;  // the transforms on those paths
  float placedLocal_[7] = {};  // the visual's local position and rotation as placed
};

}  // namespace Zor::BattleRoyale
