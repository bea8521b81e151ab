/*
 * Turns the local player's input into bone rotations for all registered characters. Bootstrap sets
 * up one persistent component and subscribes it to scene loads, which empty its records. In the
 * match scene each late update first registers new characters and then poses them: the dead ease
 * into the death pose, the armed into the shouldered one, and the living without a weapon are left
 * alone. Controls, kick and reload phase are worked out once per frame and shared, so all rigs
 * move in step.
 */
#include "presentation/characters/QamRiggedCharacterCombatPoseRuntime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Singleton.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "match/MatchSceneAssembler.h"
#include "player/MobileInputBridge.h"
#include "player/PlayerInventory.h"
#include "presentation/characters/QamRigDiscovery.h"
#include "presentation/characters/RigSearch.h"

namespace Zor::BattleRoyale {

namespace {

using Service = engine::Singleton<QamRiggedCharacterCombatPoseRuntime>;
using engine::Input;
using engine::KeyCode;

/// The local player's controls of this frame, shared by every rig.
struct Controls {
  bool aim = false;
  bool fire = false;
  bool reload = false;
  bool crouch = false;
};

/// True while the local player's weapon in hand reloads: the touch reload control is a one-frame press, so the
/// reload motion follows the reload itself as long as it runs.
bool LocalWeaponReloading() {
  // Any missing link, be it the player, the inventory or a weapon in hand, gives false.
  MatchParticipant* local = MatchSceneAssembler::FindLocalPlayer();
  auto* inventory = local ? local->GetComponent<Inventory::PlayerInventory>() : nullptr;
  Combat::HitscanWeapon* weapon = inventory ? inventory->ActiveWeapon() : nullptr;
  return weapon && weapon->IsReloading();
}

Controls ReadControls() {
  // The touch bridge may be absent; mouse and keys then decide alone.
  const auto bridge = Zor::Input::MobileInputBridge::Instance();
  Controls c;
  c.aim = Input::GetMouseButton(1) || (bridge && bridge->AimHeld());
  c.fire = Input::GetMouseButton(0) || (bridge && bridge->FireHeld());
  // Holding R counts by itself, even when no weapon is reloading.
  c.reload = Input::GetKey(KeyCode::R) || (bridge && bridge->ReloadPressed()) || LocalWeaponReloading();
  c.crouch = Input::GetKey(KeyCode::C) || Input::GetKey(KeyCode::LeftControl);
  return c;
}

}  // namespace

engine::Ref<QamRiggedCharacterCombatPoseRuntime> QamRiggedCharacterCombatPoseRuntime::Instance() {
  return Service::Get();
}

void QamRiggedCharacterCombatPoseRuntime::Bootstrap() {
  // A repeated call keeps the existing instance, so there is never a second subscription from
  // here.
  if (Service::Get()) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  auto service = go->AddComponent<QamRiggedCharacterCombatPoseRuntime>();
  if (!service) return;
  Service::Claim(service.get());
  // The handler captures a raw pointer, so the token is kept for OnDestroy to remove it before the
  // component goes away.
  service->sceneLoadedToken_ = engine::SceneManager::sceneLoaded().Add(
      service.get(), [raw = service.get()](engine::Scene s, engine::LoadSceneMode m) { raw->OnSceneLoaded(s, m); });
}

void QamRiggedCharacterCombatPoseRuntime::OnDestroy() {
  // An instance that does not hold the service must neither unsubscribe nor release the one that
  // does.
  if (Service::Get().get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  Service::Release(this);
}

// Runs for any load mode. Both containers are emptied together, because the candidate slots
// describe progress that matches the registered rigs; clearing one alone would leave them
// disagreeing.
void QamRiggedCharacterCombatPoseRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  rigs_.clear();
  candidates_.clear();
}

engine::Transform* QamRiggedCharacterCombatPoseRuntime::Find(engine::Transform* root, std::string_view name) {
  return Presentation::FindFirstNamed(root, {name});
}

engine::Transform* QamRiggedCharacterCombatPoseRuntime::FindAny(engine::Transform* root,
                                                                std::span<const std::string_view> names) {
  return Presentation::FindFirstNamed(root, names);
}

bool QamRiggedCharacterCombatPoseRuntime::HasWeaponVisual(const engine::Transform* root) {
  return QamRigDiscovery::HasWeaponVisual(root);
}

// The pointer leads into the map: it survives later registrations but not the clearing on a scene
// load, so it should not be kept.
const QamRiggedCharacterCombatPoseRuntime::Rig* QamRiggedCharacterCombatPoseRuntime::FindRig(
    const engine::Transform* root) const {
  if (!root) return nullptr;
  const auto it = rigs_.find(root->GetInstanceID());
  return it == rigs_.end() ? nullptr : &it->second;
}

void QamRiggedCharacterCombatPoseRuntime::LateUpdate() {
  // Outside the match scene the kick and the reload phase stand still too, since Pose is what
  // advances them.
  if (!QamRigDiscovery::InMatchScene()) return;
  // Discovery comes first so that a character registered in this frame is also posed in it.
  Discover();
  Pose(engine::Time::unscaledDeltaTime());
}

void QamRiggedCharacterCombatPoseRuntime::Discover() {
  QamRigDiscovery::OfferUnregisteredCandidates(
      candidates_, [this](std::int64_t id) { return rigs_.count(id) > 0; },
      [this](engine::Transform* t) {
        // Hips are required because the standing height is read from them below; returning false
        // leaves the character unregistered. Other bones that are not found are stored as null.
        engine::Transform* hips = Find(t, "Hips");
        if (!hips) return false;
        using D = QamRigDiscovery;
        Rig rig;
        rig.root = t;
        rig.chest = Find(t, "Chest");
        rig.spine = Find(t, "Spine");
        rig.leftUpperArm = FindAny(t, D::LeftUpperArm);
        rig.rightUpperArm = FindAny(t, D::RightUpperArm);
        rig.leftLowerArm = FindAny(t, D::LeftLowerArm);
        rig.rightLowerArm = FindAny(t, D::RightLowerArm);
        rig.hips = hips;
        rig.leftUpperLeg = FindAny(t, D::LeftUpperLeg);
        rig.rightUpperLeg = FindAny(t, D::RightUpperLeg);
        rig.leftLowerLeg = FindAny(t, D::LeftLowerLeg);
        rig.rightLowerLeg = FindAny(t, D::RightLowerLeg);
        rig.vitals = t->GetComponentInParent<Player::PlayerVitals>(true);
        // The crouch target is derived from this height, so it is taken once and not re-read while
        // the hips move.
        rig.standingHipsHeight = hips->localPosition().y;
        rigs_.emplace(t->GetInstanceID(), std::move(rig));
        return true;
      });
}

// Callers pass bones that were never found, so null must be acceptable here. Rate times dt is the
// share of the way covered: rate 5 at 0.1 s gives 0.5, half of the remaining turn.
void QamRiggedCharacterCombatPoseRuntime::Blend(engine::Transform* bone, float x, float y, float z, float rate,
                                                float dt) {
  QamRigDiscovery::EaseEuler(bone, x, y, z, dt * rate);
}

void QamRiggedCharacterCombatPoseRuntime::ApplyDeathPose(const Rig& rig) {
  const float dt = engine::Time::unscaledDeltaTime();
  Blend(rig.hips.get(), 0, 0, 72, 5, dt);
  Blend(rig.spine.get(), 12, 0, 16, 5, dt);
  Blend(rig.chest.get(), 18, 0, 22, 5, dt);
  Blend(rig.leftUpperArm.get(), -20, -15, -62, 5, dt);
  Blend(rig.rightUpperArm.get(), -12, 18, 58, 5, dt);
  Blend(rig.leftLowerArm.get(), -28, 0, 0, 5, dt);
  Blend(rig.rightLowerArm.get(), -34, 0, 0, 5, dt);
  Blend(rig.leftUpperLeg.get(), 18, 0, -10, 5, dt);
  Blend(rig.rightUpperLeg.get(), -12, 0, 12, 5, dt);
  Blend(rig.leftLowerLeg.get(), 24, 0, 0, 5, dt);
  Blend(rig.rightLowerLeg.get(), 36, 0, 0, 5, dt);
}

void QamRiggedCharacterCombatPoseRuntime::Pose(float dt) {
  const Controls controls = ReadControls();
  // The kick is set before it decays, so a 0.1 s frame with fire held ends at 1 - 0.8 = 0.2, and a
  // full kick fades within 0.125 s.
  if (controls.fire) fireKick_ = 1.0f;
  fireKick_ = engine::Mathf::MoveTowards(fireKick_, 0.0f, 8.0f * dt);
  reloadPhase_ = controls.reload ? reloadPhase_ + 5.0f * dt : 0.0f;
  // The weight scales the easing rate and not the target: at 0.1 s an arm of rate 10 goes all the
  // way while aiming, but 0.45 of it otherwise.
  const float w = controls.aim || controls.fire ? 1.0f : 0.45f;
  const float k = 9.0f * fireKick_;

  for (auto& [id, rig] : rigs_) {
    if (!rig.root) continue;
    // Tested before the weapon, so unarmed characters get the death pose too. A rig without vitals
    // counts as alive.
    if (rig.vitals && !rig.vitals->IsAlive()) {
      ApplyDeathPose(rig);
      continue;
    }
    // The search starts at the parent so that a weapon placed beside the rig is found as well as
    // one below it; a rig without a parent is searched from its own root.
    engine::Transform* holder = rig.root->parent() ? rig.root->parent() : rig.root.get();
    if (!QamRigDiscovery::HasWeaponVisual(holder, rig.weaponVisual)) continue;
    Blend(rig.chest.get(), -5.0f - 0.15f * k, 0, 0, 8.0f * w, dt);
    Blend(rig.spine.get(), -2, 0, 0, 7.0f * w, dt);
    Blend(rig.rightUpperArm.get(), -58.0f - k, 8, 13, 10.0f * w, dt);
    Blend(rig.leftUpperArm.get(), -48, -10, -18, 10.0f * w, dt);
    Blend(rig.rightLowerArm.get(), -38, 0, 0, 10.0f * w, dt);
    Blend(rig.leftLowerArm.get(), -55, 0, 0, 10.0f * w, dt);
    if (controls.reload) {
      // These follow the shouldered blends on the same bones on purpose: the later, faster ease
      // prevails. The sine swings the middle angle between -36 and -8 degrees.
      Blend(rig.leftUpperArm.get(), -20, 14.0f * std::sin(reloadPhase_) - 22.0f, -35, 14, dt);
      Blend(rig.leftLowerArm.get(), -92, 0, 0, 14, dt);
    }
    if (controls.crouch && rig.hips) {
      // Crouching lowers the hips towards 0.08 m below their standing height.
      engine::Vector3 hips = rig.hips->localPosition();
      // The clamp stops a long frame from overshooting: 0.05 s covers 0.3 of the remaining
      // distance, while 0.2 s would give 1.2 and is cut to 1.
      hips.y += (rig.standingHipsHeight - 0.08f - hips.y) * std::clamp(6.0f * dt, 0.0f, 1.0f);
      rig.hips->SetLocalPosition(hips);
    }
  }
}

}  // namespace Zor::BattleRoyale
