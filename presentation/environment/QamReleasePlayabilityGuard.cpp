/*
 * Keeps a running match playable: it hides the renderers of the old world, pulls a lost player
 * back onto the terrain and brings back a camera that has strayed. One object that outlives scene
 * loads does this each frame. Update hides first, then looks up the player and terrain every
 * quarter second, then corrects the player; LateUpdate handles the camera afterwards. A scene load
 * drops the references and the saved position, so nothing from the previous scene is used in the
 * next.
 */
#include "presentation/environment/QamReleasePlayabilityGuard.h"

#include <cmath>

#include "engine/core/Singleton.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "presentation/environment/PlayerTeleport.h"
#include "world/LegacyWorldRoots.h"

namespace Zor::Presentation {

using engine::Vector3;

namespace {

struct InstanceSlot {
  engine::Ref<QamReleasePlayabilityGuard> instance;
};

// The slot belongs to the running application rather than being a plain static, so one
// application's instance is not seen by the next.
InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

bool InMatch() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match"); }

// Names has to fill indices 0 to 15, because index 16 is written afterwards. A seventeenth name
// would be overwritten, and an eighteenth would stop the build, since the array is computed at
// compile time.
constexpr std::array<std::string_view, 17> BuildRoots() {
  std::array<std::string_view, 17> roots{};
  for (std::size_t i = 0; i < World::LegacyWorldRoots::Names.size(); ++i) roots[i] = World::LegacyWorldRoots::Names[i];
  roots[16] = "RuntimeSafetyGround";
  return roots;
}

constexpr std::array<std::string_view, 17> kRoots = BuildRoots();

}  // namespace

const std::array<std::string_view, 17>& QamReleasePlayabilityGuard::LegacyWorldRoots() { return kRoots; }

// Repeated calls do nothing while an instance lives, so the scene handler is added once.
void QamReleasePlayabilityGuard::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_ReleasePlayabilityGuard");
  engine::DontDestroyOnLoad(go);
  QamReleasePlayabilityGuard* guard = go->AddComponent<QamReleasePlayabilityGuard>().get();
  Slot().instance = guard;
  engine::SceneManager::sceneLoaded().Add(guard, &QamReleasePlayabilityGuard::OnSceneLoaded);
}

void QamReleasePlayabilityGuard::OnDestroy() {
  // Only the registered instance unsubscribes and clears the slot; another copy being destroyed
  // leaves it alone.
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamReleasePlayabilityGuard::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamReleasePlayabilityGuard::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  localPlayer = nullptr;
  terrain = nullptr;
  hasSafePosition = false;
  lastSafePosition = Vector3::zero();
  // Zero makes the next Update look up the player and terrain at once instead of waiting out the
  // quarter second.
  nextResolve = 0.0f;
  rootsKnown_ = false;
  hidden_ = false;
}

namespace {

void HideBelow(const engine::GameObject& object) {
  // Inactive children are included, so a part that is activated later does not appear.
  for (engine::Renderer* r : object.GetComponentsInChildren<engine::Renderer>(true)) {
    if (r->enabled()) r->SetEnabled(false);
  }
}

}  // namespace

void QamReleasePlayabilityGuard::HideLegacyRenderers() {
  // A name finds another object only after an object was created, renamed, destroyed or (de)activated; a root found
  // anew is walked whole.
  std::array<bool, kRoots.size()> walkWhole{};
  const std::uint64_t activity = engine::ObjectActivityVersion();
  const std::uint64_t listing = engine::ObjectListingVersion();
  const std::uint64_t renames = engine::ObjectRenameOrMoveVersion();
  if (!rootsKnown_ || activity != activitySeen_ || listing != listingSeen_ || renames != renamesSeen_) {
    for (std::size_t i = 0; i < kRoots.size(); ++i) {
      engine::GameObject* found = engine::GameObject::Find(kRoots[i]);
      // A root that differs from the remembered one may have visible renderers that no change list
      // mentions, so it needs a full walk.
      walkWhole[i] = !rootsKnown_ || found != roots_[i].get();
      roots_[i] = found;
    }
    activitySeen_ = activity;
    listingSeen_ = listing;
    renamesSeen_ = renames;
    rootsKnown_ = true;
  }
  // Below a root walked before, every renderer was off then: only one since attached, switched on or brought below
  // by a re-parenting can be on, and the engine names its object or the top of the subtree moved.
  changes_.clear();
  const std::uint64_t state = engine::ComponentStateVersion();
  // The first pass has no starting point, and the engine may be unable to list the changes; both
  // cases fall back to walking each root in full.
  const bool all = !hidden_ || !engine::ComponentStateChangesSince(stateSeen_, changes_);
  for (std::size_t i = 0; i < kRoots.size(); ++i) {
    if (engine::GameObject* root = roots_[i].get(); root && (all || walkWhole[i])) HideBelow(*root);
  }
  if (!all) {
    for (const engine::ComponentStateChange& change : changes_) {
      if (change.object && BelowARoot(*change.object)) HideBelow(*change.object);
    }
  }
  // The renderers switched off here are among the changes read next time; walking them again finds them off.
  stateSeen_ = state;
  hidden_ = true;
}

// The object itself counts as below a root, so a change on the root is caught too. Empty root
// entries match nothing.
bool QamReleasePlayabilityGuard::BelowARoot(const engine::GameObject& object) const {
  for (const engine::Transform* t = object.transform(); t; t = t->parent()) {
    const engine::GameObject* above = t->gameObject();
    for (const auto& root : roots_) {
      if (root.get() == above) return true;
    }
  }
  return false;
}

void QamReleasePlayabilityGuard::Update() {
  if (!InMatch()) {
    // Forgetting both flags outside a match forces a fresh lookup and a full walk on return.
    rootsKnown_ = false;
    hidden_ = false;
    return;
  }
  HideLegacyRenderers();
  // Unscaled time keeps the lookups going while game time is slowed or stopped.
  const float now = engine::Time::unscaledTime();
  if (now >= nextResolve) {
    nextResolve = now + 0.25f;
    RefreshReferences();
  }
  if (BattleRoyale::MatchParticipant* player = localPlayer.get(); player && !IsFlying()) {
    KeepPlayable(*player->transform());
  }
}

void QamReleasePlayabilityGuard::RefreshReferences() {
  // The scan over participants runs only while no local player is held, so it stops once one is
  // found.
  if (!localPlayer) {
    for (BattleRoyale::MatchParticipant* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (p->IsLocalPlayer()) {
        localPlayer = p;
        break;
      }
    }
  }
  if (!terrain) {
    engine::GameObject* root = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT");
    if (!root) root = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT_V2");
    if (root) {
      engine::Transform* child = root->transform()->Find("ENV_TERRAIN");
      // Without a terrain child the whole environment serves as ground, so its other colliders
      // then count as well.
      terrain = child ? child->gameObject() : root;
    }
  }
}

bool QamReleasePlayabilityGuard::IsFlying() const {
  const BattleRoyale::MatchParticipant* player = localPlayer.get();
  if (!player) return false;
  const auto* passenger = player->gameObject()->GetComponent<BattleRoyale::DropPlanePassenger>();
  if (passenger && passenger->IsAboard()) return true;
  const auto* parachute = player->gameObject()->GetComponent<BattleRoyale::ParachuteController>();
  return parachute && parachute->IsActive();
}

std::optional<float> QamReleasePlayabilityGuard::GroundHeight(float x, float z) const {
  engine::GameObject* ground = terrain.get();
  if (!ground) return std::nullopt;
  // The ray runs from height 120 down to -140; ground outside that span gives no height.
  const engine::Ray ray(Vector3(x, 120.0f, z), Vector3::down());
  if (auto* own = ground->GetComponent<engine::Collider>()) {
    engine::RaycastHit hit;
    if (own->Raycast(ray, hit, 260.0f)) return hit.point.y;
  }
  // Used when the ground object has no collider of its own or the ray misses it. Hits on players,
  // vehicles or other objects outside the terrain are skipped.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, 260.0f, engine::LayerMask::Everything(),
                                                                   engine::QueryTriggerInteraction::Ignore)) {
    if (hit.collider && hit.collider->transform()->IsChildOf(ground->transform())) return hit.point.y;
  }
  return std::nullopt;
}

void QamReleasePlayabilityGuard::KeepPlayable(engine::Transform& body) {
  Vector3 p = body.position();
  const float d = std::sqrt(p.x * p.x + p.z * p.z);
  // The player is put back 15 units inside the limit, so the next step does not trigger it again.
  // At (150, 200) the distance is 250, and the new place is (132, 176) at the same height.
  if (d > 235.0f) {
    p = Vector3(p.x / d * 220.0f, p.y, p.z / d * 220.0f);
    PlayerTeleport::MoveTo(body, p);
  }
  if (const std::optional<float> g = GroundHeight(p.x, p.z)) {
    const float above = p.y - *g;
    // Only a player standing on or slightly above the ground updates the safe spot. With ground at
    // 3 and the player at 4, the saved height is 4.15.
    if (above >= 0.15f && above < 8.0f) {
      lastSafePosition = Vector3(p.x, *g + 1.15f, p.z);
      hasSafePosition = true;
    }
    // With ground at 3, a player under -1 or over 143 is moved. If no safe spot is known, the map
    // centre is used with the ground height of the current place.
    if (p.y < *g - 4.0f || p.y > *g + 140.0f) {
      PlayerTeleport::MoveTo(body, hasSafePosition ? lastSafePosition : Vector3(0.0f, *g + 1.5f, 0.0f), true);
    }
  } else if (p.y < -15.0f && hasSafePosition) {
    PlayerTeleport::MoveTo(body, lastSafePosition, true);
  }
}

void QamReleasePlayabilityGuard::LateUpdate() {
  if (!InMatch()) return;
  BattleRoyale::MatchParticipant* player = localPlayer.get();
  // An eliminated player's camera belongs to the spectator view.
  if (!player || !player->IsAlive() || IsFlying()) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const Vector3 p = player->transform()->position();
  engine::Transform* cam = camera->transform();
  // The camera is left alone within 28 units of the player and no more than 8 below, so ordinary
  // camera movement is not disturbed.
  if ((cam->position() - p).magnitude() <= 28.0f && cam->position().y >= p.y - 8.0f) return;
  Vector3 forward = player->transform()->forward();
  forward.y = 0.0f;
  // A player facing almost straight up or down has no usable flat direction, so a fixed one is
  // used. Facing along z, the camera lands 4.6 behind and 2.25 above.
  const Vector3 back = forward.sqrMagnitude() < 0.01f ? Vector3::back() : -forward.normalized();
  cam->SetPosition(p + Vector3(0, 2.25f, 0) + back * 4.6f);
  cam->LookAt(p + Vector3(0, 1.35f, 0), Vector3::up());
}

}  // namespace Zor::Presentation
