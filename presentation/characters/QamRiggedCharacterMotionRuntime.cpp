/*
 * Poses characters with sine curves written straight to their bones. A late update in the match
 * scene first offers the unregistered candidates for registration, which stores bone references,
 * position and hips height in rigs_, and then poses the stored rigs from the distance their roots
 * moved since the previous pass. Bootstrap claims the singleton and subscribes to scene loads,
 * which empty the map so that registration begins again. OnDestroy undoes both.
 */
#include "presentation/characters/QamRiggedCharacterMotionRuntime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "presentation/characters/QamRigDiscovery.h"
#include "presentation/characters/RigSearch.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

namespace {

using Service = engine::Singleton<QamRiggedCharacterMotionRuntime>;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

}  // namespace

engine::Ref<QamRiggedCharacterMotionRuntime> QamRiggedCharacterMotionRuntime::Instance() { return Service::Get(); }

void QamRiggedCharacterMotionRuntime::Bootstrap() {
  if (Service::Get()) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  auto service = go->AddComponent<QamRiggedCharacterMotionRuntime>();
  if (!service) return;
  Service::Claim(service.get());
  // The handler captures a raw pointer, so OnDestroy has to remove it by this token before the
  // object goes away.
  service->sceneLoadedToken_ = engine::SceneManager::sceneLoaded().Add(
      service.get(), [raw = service.get()](engine::Scene s, engine::LoadSceneMode m) { raw->OnSceneLoaded(s, m); });
}

void QamRiggedCharacterMotionRuntime::OnDestroy() {
  // An instance that never claimed the singleton has no subscription to remove and must not
  // release the slot of the one that did.
  if (Service::Get().get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  Service::Release(this);
}

void QamRiggedCharacterMotionRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  rigs_.clear();
  candidates_.clear();
}

engine::Transform* QamRiggedCharacterMotionRuntime::FindBone(engine::Transform* root, std::string_view name) {
  return Presentation::FindFirstNamed(root, {name});
}

engine::Transform* QamRiggedCharacterMotionRuntime::FindAnyBone(engine::Transform* root,
                                                                std::span<const std::string_view> names) {
  return Presentation::FindFirstNamed(root, names);
}

// The result points into rigs_. It survives later registrations, as unordered_map keeps element
// addresses when it grows, but not a scene load.
const QamRiggedCharacterMotionRuntime::RigState* QamRiggedCharacterMotionRuntime::Find(
    const engine::Transform* root) const {
  if (!root) return nullptr;
  const auto it = rigs_.find(root->GetInstanceID());
  return it == rigs_.end() ? nullptr : &it->second;
}

void QamRiggedCharacterMotionRuntime::LateUpdate() {
  if (!QamRigDiscovery::InMatchScene()) return;
  // Discovery comes first so that a new character is posed in the frame that registers it.
  DiscoverRigs();
  AnimateRigs();
}

void QamRiggedCharacterMotionRuntime::DiscoverRigs() {
  QamRigDiscovery::OfferUnregisteredCandidates(
      candidates_, [this](std::int64_t id) { return rigs_.count(id) > 0; },
      [this](engine::Transform* t) {
        engine::Transform* hips = FindBone(t, "Hips");
        // Hips is the one bone a rig cannot do without; the others are stored as found, null
        // included.
        if (!hips) return false;
        using D = QamRigDiscovery;
        RigState rig;
        rig.root = t;
        rig.hips = hips;
        rig.spine = FindBone(t, "Spine");
        rig.chest = FindBone(t, "Chest");
        rig.leftUpperArm = FindAnyBone(t, D::LeftUpperArm);
        rig.rightUpperArm = FindAnyBone(t, D::RightUpperArm);
        rig.leftLowerArm = FindAnyBone(t, D::LeftLowerArm);
        rig.rightLowerArm = FindAnyBone(t, D::RightLowerArm);
        rig.leftUpperLeg = FindAnyBone(t, D::LeftUpperLeg);
        rig.rightUpperLeg = FindAnyBone(t, D::RightUpperLeg);
        rig.leftLowerLeg = FindAnyBone(t, D::LeftLowerLeg);
        rig.rightLowerLeg = FindAnyBone(t, D::RightLowerLeg);
        // Starting from the present position makes the first measured speed zero instead of a jump
        // from the origin.
        rig.previousPosition = t->position();
        rig.phase = engine::Random::Range(0.0f, kTwoPi);  // so that characters do not walk in step
        // Read before AnimateRigs first moves the hips, so the bob has a fixed base and cannot add
        // up over frames.
        rig.standingHipsHeight = hips->localPosition().y;
        rigs_.emplace(t->GetInstanceID(), std::move(rig));
        return true;
      });
}

void QamRiggedCharacterMotionRuntime::ApplyLocalEuler(engine::Transform* bone, float x, float y, float z, float dt) {
  QamRigDiscovery::EaseEuler(bone, x, y, z, dt * 12.0f);
}

void QamRiggedCharacterMotionRuntime::AnimateRigs() {
  // The floor keeps the divisions by dt finite when a frame reports no elapsed time.
  const float dt = std::max(engine::Time::unscaledDeltaTime(), 0.0001f);
  for (auto& [id, rig] : rigs_) {
    // Destroyed characters keep their entry until the next scene load; their references read null
    // and are passed over here.
    if (!rig.root || !rig.hips) continue;
    const engine::Vector3 p = rig.root->position();
    const engine::Vector3 prev = rig.previousPosition;
    rig.previousPosition = p;
    const float v = Presentation::PlanarDistance(p, prev) / dt;
    // At 2.75 m/s c is 0.5, which gives a phase rate of 5.25 rad/s and an 18 degree swing.
    const float c = std::clamp(v / 5.5f, 0.0f, 1.0f);
    const float vy = std::fabs(p.y - prev.y) / dt;
    rig.phase += dt * (1.5f + 7.5f * c);
    const float amp = 2.0f + 32.0f * c;
    const float s = std::sin(rig.phase);
    const float s2 = std::sin(rig.phase + kPi);
    float leftThigh = amp * s;
    float rightThigh = amp * s2;
    float leftKnee = 26.0f * c * std::max(s, 0.0f);
    float rightKnee = 26.0f * c * std::max(s2, 0.0f);
    // Without planar movement a vertical move keeps the ordinary swing, since both speeds are
    // tested.
    if (vy > 1.4f && v > 0.05f) {  // falling or climbing fast: a fixed pose
      leftThigh = rightThigh = -16.0f;
      leftKnee = rightKnee = 20.0f;
    }
    ApplyLocalEuler(rig.leftUpperLeg.get(), leftThigh, 0.0f, 0.0f, dt);
    ApplyLocalEuler(rig.rightUpperLeg.get(), rightThigh, 0.0f, 0.0f, dt);
    ApplyLocalEuler(rig.leftLowerLeg.get(), leftKnee, 0.0f, 0.0f, dt);
    ApplyLocalEuler(rig.rightLowerLeg.get(), rightKnee, 0.0f, 0.0f, dt);
    // Arms follow the opposite thigh, so they swing against the leg on their own side. In the
    // fixed pose both get 0.72 x -16 = -11.52 degrees.
    ApplyLocalEuler(rig.leftUpperArm.get(), 0.72f * rightThigh, 0.0f, -4.0f, dt);
    ApplyLocalEuler(rig.rightUpperArm.get(), 0.72f * leftThigh, 0.0f, 4.0f, dt);
    ApplyLocalEuler(rig.leftLowerArm.get(), -12.0f - 0.18f * std::fabs(rightThigh), 0.0f, 0.0f, dt);
    ApplyLocalEuler(rig.rightLowerArm.get(), -12.0f - 0.18f * std::fabs(leftThigh), 0.0f, 0.0f, dt);
    // Half the phase makes one sway of the spine last two leg cycles, and the chest turns back by
    // 65 percent of it.
    const float twist = 2.5f * c * std::sin(rig.phase / 2.0f);
    ApplyLocalEuler(rig.spine.get(), 0.0f, twist, 0.0f, dt);
    ApplyLocalEuler(rig.chest.get(), 0.0f, -0.65f * twist, 0.0f, dt);

    // The hips bob above their standing height, a quarter of the way each frame (x and z stay).
    engine::Vector3 hips = rig.hips->localPosition();
    const float bob = rig.standingHipsHeight + 0.006f * c * std::fabs(std::sin(2.0f * rig.phase));
    hips.y += (bob - hips.y) * 0.25f;
    rig.hips->SetLocalPosition(hips);
  }
}

}  // namespace Zor::BattleRoyale
