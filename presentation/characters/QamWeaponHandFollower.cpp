#include "presentation/characters/QamWeaponHandFollower.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/Random.h"
#include "engine/math/Bounds.h"
#include "engine/render/Renderer.h"
#include "match/MatchParticipant.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"
#include "presentation/characters/RigSearch.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

namespace {

double UnscaledNow() { return engine::Time::unscaledTimeAsDouble(); }

}  // namespace

float QamWeaponHandFollower::TargetWeaponLength(const Combat::WeaponConfig* config) {
  if (!config) return 0.9f;
  switch (config->weaponClass) {
    case Combat::WeaponClass::Assault:
      return 0.9f;
    case Combat::WeaponClass::SMG:
      return 0.72f;
    case Combat::WeaponClass::Marksman:
      return 1.02f;
    case Combat::WeaponClass::Shotgun:
      return 0.82f;
    case Combat::WeaponClass::Sniper:
      return 1.1f;
    case Combat::WeaponClass::LMG:
      return 0.98f;
    default:
      return 0.82f;
  }
}

float QamWeaponHandFollower::CalculateVisualScale(const engine::Transform* node, float length) {
  if (!node) return 0.21f;
  const auto renderers = node->gameObject()->GetComponentsInChildren<engine::Renderer>(true);
  if (renderers.empty()) return std::clamp(node->localScale().x, 0.03f, 2.0f);
  engine::Bounds merged = renderers.front()->bounds();
  for (std::size_t i = 1; i < renderers.size(); ++i) merged.Encapsulate(renderers[i]->bounds());
  const engine::Vector3 size = merged.size();
  const float longest = std::max({size.x, size.y, size.z});
  if (longest <= 0.0001f) return 0.21f;
  float s = std::fabs(node->localScale().x);
  if (s <= 0.0001f) s = 1.0f;
  return std::clamp(std::max(length, 0.2f) * s / longest, 0.03f, 2.0f);
}

void QamWeaponHandFollower::Configure(Combat::HitscanWeapon* target) {
  weapon = target ? target : GetComponent<Combat::HitscanWeapon>();
  Subscribe();
  Resolve(true);
}

bool QamWeaponHandFollower::IsActiveWeapon() const {
  return weapon && inventory_ && inventory_->ActiveWeapon() == weapon.get();
}

float QamWeaponHandFollower::VisualRecoil01() const {
  return engine::Mathf::Clamp01(recoilKick_ / std::max(3.0f * recoilPositionPerShot, 0.001f));
}

void QamWeaponHandFollower::Subscribe() {
  if (weapon.get() == subscribedWeapon_.get()) return;
  Unsubscribe();
  subscribedWeapon_ = weapon;
  if (weapon) weapon->ShotFired.Add(this, &QamWeaponHandFollower::OnShotFired);
}

void QamWeaponHandFollower::Unsubscribe() {
  if (subscribedWeapon_) subscribedWeapon_->ShotFired.Remove(this, &QamWeaponHandFollower::OnShotFired);
  subscribedWeapon_.reset();
}

void QamWeaponHandFollower::OnDisable() { Unsubscribe(); }

void QamWeaponHandFollower::Resolve(bool immediate) {
  nextResolveAt_ = UnscaledNow() + (immediate ? 0.05 : 0.75);
  if (!weapon) weapon = GetComponent<Combat::HitscanWeapon>();
  if (!weapon) return;

  visual_ = Presentation::FindDirectChild(weapon->transform(), WeaponMarker);
  if (visual_ && visual_.get() != fittedVisual_.get()) {
    fittedScale_ = CalculateVisualScale(visual_.get(), TargetWeaponLength(weapon->Config().get()));
    fittedVisual_ = visual_;
  }

  auto* owner = weapon->GetComponentInParent<MatchParticipant>(true);
  if (!owner) return;
  inventory_ = owner->GetComponent<Inventory::PlayerInventory>();

  engine::Transform* character =
      Presentation::FindDirectChild(owner->transform(), QamCharacterAnimationRuntimeBootstrap::CharacterMarker);
  if (!character) return;
  animator_ = character->gameObject()->GetComponentInChildren<engine::Animator>(true);
  if (animator_ && animator_->isHuman()) {
    rightHand_ = animator_->GetBoneTransform(engine::HumanBodyBones::RightHand);
    backBone_ = animator_->GetBoneTransform(engine::HumanBodyBones::Chest);
  } else {
    rightHand_.reset();
    backBone_.reset();
  }
  if (!rightHand_) {
    rightHand_ =
        Presentation::FindFirstNamed(character, {"R_Hand", "RightHand", "Hand_R", "hand.R", "RightWrist", "Wrist_R"});
  }
  if (!backBone_) backBone_ = Presentation::FindFirstNamed(character, {"Chest", "Spine2", "UpperChest", "Spine"});
}

void QamWeaponHandFollower::LateUpdate() {
  if (!weapon) return;
  if (weapon.get() != subscribedWeapon_.get()) Subscribe();
  const float a = recoilReturn_(std::max(recoilReturnSpeed, 0.1f), std::max(engine::Time::deltaTime(), 0.0001f));
  recoilKick_ -= recoilKick_ * a;
  recoilPitch_ -= recoilPitch_ * a;
  recoilYaw_ -= recoilYaw_ * a;

  if (!visual_ || !rightHand_ || !backBone_ || UnscaledNow() >= nextResolveAt_) Resolve(false);
  if (!visual_ || !inventory_) return;
  if (inventory_->ActiveWeapon() == weapon.get()) {
    PlaceInHand();
  } else {
    PlaceOnBack();
  }
}

namespace {

int Depth(const engine::Transform* t) {
  int d = 0;
  for (; t; t = t->parent()) ++d;
  return d;
}

/// Calls `visit(node, values, count)` with the local values that decide where a model below `from` sits when placed from
/// `bone`'s world pose: position, rotation and scale of each transform below their lowest common ancestor on both
/// paths, then the scales from the ancestor up (its pose and those above cancel out of the model's local pose).
template <class Visit>
void WalkPlacementPaths(const engine::Transform* bone, const engine::Transform* from, Visit&& visit) {
  const engine::Transform* a = bone;
  const engine::Transform* b = from;
  int da = Depth(a), db = Depth(b);
  for (; da > db; --da) a = a->parent();
  for (; db > da; --db) b = b->parent();
  while (a != b) a = a->parent(), b = b->parent();
  const engine::Transform* ancestor = a;
  const auto pose = [&visit](const engine::Transform* t) {
    const engine::Vector3 p = t->localPosition(), s = t->localScale();
    const engine::Quaternion q = t->localRotation();
    const float values[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
    visit(t, values, 10);
  };
  for (const engine::Transform* t = bone; t != ancestor; t = t->parent()) pose(t);
  const float separator = -1.0f;  // the paths' lengths are part of what is compared
  visit(nullptr, &separator, 1);
  for (const engine::Transform* t = from; t != ancestor; t = t->parent()) pose(t);
  visit(nullptr, &separator, 1);
  for (const engine::Transform* t = ancestor; t; t = t->parent()) {
    const engine::Vector3 s = t->localScale();
    const float values[3] = {s.x, s.y, s.z};
    visit(t, values, 3);
  }
}

bool SameBits(const float* a, const float* b, std::size_t n) {
  // Bit for bit, as memcmp compares them, without a call for a handful of values.
  for (std::size_t i = 0; i < n; ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

}  // namespace

template <class Place>
void QamWeaponHandFollower::PlaceRelativeTo(const engine::Transform* bone, const float (&inputs)[4], Place place) {
  // The visual's local pose is its parent's world pose undone from the bone's: a pose shared by both paths (the
  // moving character above them) cancels out of it, so the placement holds while the paths below stay the same.
  engine::Transform* visual = visual_.get();
  const engine::Transform* from = visual->parent();
  const engine::Vector3 lp = visual->localPosition();
  const engine::Quaternion lq = visual->localRotation();
  const float now[7] = {lp.x, lp.y, lp.z, lq.x, lq.y, lq.z, lq.w};
  // With the bone and the visual in one tree, both paths lie in it. While that tree's top is still a root with the
  // subtree stamp it had, the tree has its shape: the visual and the bone lie in it still and the paths hold the same
  // transforms, with no walk up to tell. Across two trees nothing is kept.
  const engine::Transform* top = placedTop_.get();
  bool holds = placedKept_ && placedBoneInTop_ && top && !top->parent() && top->subtreeStamp() == placedTopStamp_ &&
               placedBone_ == bone && placedVisual_ == visual && SameBits(inputs, placedInputs_, 4) &&
               SameBits(now, placedLocal_, 7);
  // With the tree's shape unchanged the paths hold the same transforms: below the common ancestor, while none of them
  // had its local values written, the values are the same (after a write they are compared); from the ancestor up
  // only the scales count, compared at once (the character above moves every frame).
  bool written = false;
  if (holds) {
    for (const PlacedNode& n : placedNodes_) {
      if (n.scaleOnly) {
        const engine::Vector3 sc = n.node->localScale();
        const float now3[3] = {sc.x, sc.y, sc.z};
        holds = holds && SameBits(now3, n.scale, 3);
      } else {
        written = written || n.node->localVersion() != n.version;
      }
    }
  }
  if (holds && written) {
    std::size_t at = 0;
    WalkPlacementPaths(bone, from, [&](const engine::Transform*, const float* values, std::size_t count) {
      if (!holds) return;
      holds = at + count <= placedPaths_.size() && SameBits(values, placedPaths_.data() + at, count);
      at += count;
    });
    holds = holds && at == placedPaths_.size();
    if (holds) {
      for (PlacedNode& n : placedNodes_) n.version = n.node->localVersion();  // the scales were the same
    }
  }
  if (!holds) {
    engine::Vector3 position;
    engine::Quaternion rotation;
    place(position, rotation);
    visual->SetPositionAndRotation(position, rotation);
    placedKept_ = true;
    placedBone_ = bone;
    placedVisual_ = visual;
    engine::Transform* newTop = visual->root();
    placedTop_ = newTop;
    placedTopStamp_ = newTop->subtreeStamp();
    placedBoneInTop_ = bone->root() == newTop;
    std::memcpy(placedInputs_, inputs, sizeof placedInputs_);
    placedPaths_.clear();
    placedNodes_.clear();
    WalkPlacementPaths(bone, from, [this](const engine::Transform* node, const float* values, std::size_t count) {
      placedPaths_.insert(placedPaths_.end(), values, values + count);
      if (!node) return;
      PlacedNode n{node, node->localVersion(), count == 3, {}};
      if (n.scaleOnly) std::memcpy(n.scale, values, sizeof n.scale);
      placedNodes_.push_back(n);
    });
    const engine::Vector3 p = visual->localPosition();
    const engine::Quaternion q = visual->localRotation();
    const float placed[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    std::memcpy(placedLocal_, placed, sizeof placedLocal_);
  }
  ApplyFittedScale();
}

void QamWeaponHandFollower::PlaceInHand() {
  if (!visual_ || !rightHand_) return;
  const float c = weapon->IsAiming() ? 0.82f : 1.0f;
  const engine::Transform* hand = rightHand_.get();
  const float pitch = 2.0f - c * recoilPitch_, yaw = 88.0f + c * recoilYaw_;
  const float key[4] = {yaw, c, recoilKick_, pitch};  // a yaw first: 86.6..89.4, never a back key's -1
  PlaceRelativeTo(hand, key, [&](engine::Vector3& position, engine::Quaternion& rotation) {
    const engine::Quaternion handRotation = hand->rotation();
    position = hand->position() + handRotation * engine::Vector3::right() * 0.025f +
               handRotation * engine::Vector3::forward() * (0.11f - c * recoilKick_) -
               handRotation * engine::Vector3::up() * 0.01f;
    rotation = handRotation * HandTilt(pitch, yaw);
  });
}

const engine::Quaternion& QamWeaponHandFollower::HandTilt(float pitch, float yaw) {
  // Once the recoil has sprung back the angles stay the same frame after frame.
  const auto pitchBits = std::bit_cast<std::uint32_t>(pitch);
  const auto yawBits = std::bit_cast<std::uint32_t>(yaw);
  if (!handTiltKept_ || pitchBits != handTiltPitchBits_ || yawBits != handTiltYawBits_) {
    handTilt_ = engine::Quaternion::Euler(pitch, yaw, -4.0f);
    handTiltPitchBits_ = pitchBits;
    handTiltYawBits_ = yawBits;
    handTiltKept_ = true;
  }
  return handTilt_;
}

void QamWeaponHandFollower::ApplyFittedScale() {
  // Setting the scale it already has would only mark the visual changed a second time.
  const engine::Vector3 s = visual_->localScale();
  if (s.x == fittedScale_ && s.y == fittedScale_ && s.z == fittedScale_) return;
  visual_->SetLocalScale({fittedScale_, fittedScale_, fittedScale_});
}

void QamWeaponHandFollower::PlaceOnBack() {
  if (!visual_ || !backBone_) return;
  const bool primary = inventory_ && inventory_->PrimaryWeapon() == weapon.get();
  const engine::Transform* back = backBone_.get();
  const float side = primary ? -0.14f : 0.14f;
  const float key[4] = {-1.0f, side, 0.0f, 0.0f};
  PlaceRelativeTo(back, key, [&](engine::Vector3& position, engine::Quaternion& rotation) {
    const engine::Quaternion backRotation = back->rotation();
    position = back->position() - backRotation * engine::Vector3::forward() * 0.13f +
               backRotation * engine::Vector3::right() * side + backRotation * engine::Vector3::up() * 0.02f;
    static const engine::Quaternion kPrimaryOnBack = engine::Quaternion::Euler(8.0f, 18.0f, 42.0f);
    static const engine::Quaternion kSecondaryOnBack = engine::Quaternion::Euler(-6.0f, -20.0f, -38.0f);
    rotation = backRotation * (primary ? kPrimaryOnBack : kSecondaryOnBack);
  });
}

void QamWeaponHandFollower::OnShotFired(engine::Vector3, engine::Vector3) {
  if (!IsActiveWeapon()) return;
  recoilKick_ = std::min(recoilKick_ + recoilPositionPerShot, 0.066f);
  recoilPitch_ = std::min(recoilPitch_ + recoilPitchPerShot, 6.0f);
  recoilYaw_ = std::clamp(recoilYaw_ + engine::Random::Range(-0.55f, 0.55f), -1.4f, 1.4f);
}

}  // namespace Zor::BattleRoyale
