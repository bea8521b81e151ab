#include "presentation/environment/QamMatchPlayableSafety.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/ObjectListing.h"
#include "engine/core/Singleton.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "player/ThirdPersonMotor.h"
#include "presentation/environment/PlayerTeleport.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::BattleRoyale {

using engine::Vector3;

namespace {

struct InstanceSlot {
  engine::Ref<QamMatchPlayableSafety> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

constexpr std::array<std::string_view, 6> kProductionMarkers = {
    "qam_production_character", "qam_production_weapon", "qam_production_parachute",
    "qam_production_vehicle",   "qam_production_plane",  "qam_safe_zone_"};
constexpr std::array<std::string_view, 3> kSkyShells = {"skydome", "backgroundsphere", "panorama"};

bool InMatch() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match"); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

constexpr std::array<std::string_view, 1> kHorizonShell = {"horizon_shell"};

// Which needle lists the object's full path ("root/.../name", ignoring ASCII case) holds. No needle holds a '/', so a
// match lies within one name of the chain: one walk up the chain, each name scanned once, without building the path.
struct PathMarks {
  bool production = false;
  bool sky = false;
  bool horizon = false;
};

enum class MarkKind : std::uint8_t { Production, Sky, Horizon };

struct Needle {
  std::string_view text;
  MarkKind kind;
};

constexpr std::array<Needle, kProductionMarkers.size() + kSkyShells.size() + kHorizonShell.size()> kNeedles = [] {
  std::array<Needle, kProductionMarkers.size() + kSkyShells.size() + kHorizonShell.size()> all{};
  std::size_t n = 0;
  for (std::string_view t : kProductionMarkers) all[n++] = {t, MarkKind::Production};
  for (std::string_view t : kSkyShells) all[n++] = {t, MarkKind::Sky};
  for (std::string_view t : kHorizonShell) all[n++] = {t, MarkKind::Horizon};
  return all;
}();

// The first letters of the needles: a position whose letter is none of them starts no match.
constexpr std::array<bool, 256> kFirstLetters = [] {
  std::array<bool, 256> first{};
  for (const Needle& needle : kNeedles) first[static_cast<unsigned char>(needle.text[0])] = true;
  return first;
}();

void MarkName(std::string_view name, PathMarks& marks) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = Lower(name[i]);
    if (!kFirstLetters[static_cast<unsigned char>(c)]) continue;
    for (const Needle& needle : kNeedles) {
      if (needle.text[0] != c || i + needle.text.size() > name.size()) continue;
      std::size_t k = 1;
      while (k < needle.text.size() && Lower(name[i + k]) == needle.text[k]) ++k;
      if (k < needle.text.size()) continue;
      switch (needle.kind) {
        case MarkKind::Production: marks.production = true; break;
        case MarkKind::Sky: marks.sky = true; break;
        case MarkKind::Horizon: marks.horizon = true; break;
      }
    }
  }
}

PathMarks MarksOf(const engine::Transform* t) {
  PathMarks marks;
  for (; t && !marks.production; t = t->parent()) MarkName(t->gameObject()->name(), marks);
  return marks;
}

// The point `distance` from the world origin on the horizontal bearing of `p`, at `p`'s height.
Vector3 OnBearing(const Vector3& p, float distance) {
  const float d = std::sqrt(p.x * p.x + p.z * p.z);
  if (d < 1e-4f) return {0.0f, p.y, 0.0f};
  return {p.x / d * distance, p.y, p.z / d * distance};
}

bool Oversized(const engine::Renderer& r) {
  const Vector3 size = r.bounds().size();
  return std::max(size.x, size.z) > 330.0f || size.y > 95.0f;
}

// What the stray scan keeps between passes: the renderers outside production pieces (sky and horizon shells
// flagged), in creation order, and what they were gathered from.
struct StrayCandidate {
  engine::Ref<engine::Renderer> renderer;
  bool shell = false;
};

struct StrayScan {
  std::vector<StrayCandidate> candidates;
  std::int64_t newestRenderer = 0;  // the newest renderer's instance id at the last pass
  std::int64_t newestObject = 0;    // the newest game object's instance id at the last pass
  std::uint64_t pathVersion = 0;
  bool built = false;
};

StrayScan& StrayScanState() { return engine::PerApplication<StrayScan>(); }

// The newest game object's instance id (over every scene), found from the one seen last.
std::int64_t NewestObjectId(std::int64_t seen) {
  return engine::SceneManager::GetActiveScene().ForEachGameObjectCreatedAfter(seen, [](engine::GameObject*) {});
}

MatchParticipant* FirstLocalPlayer() {
  return engine::FindFirstObjectOfType<MatchParticipant>([](MatchParticipant* p) { return p->IsLocalPlayer(); });
}

}  // namespace

void QamMatchPlayableSafety::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_MatchPlayableSafety");
  engine::DontDestroyOnLoad(go);
  QamMatchPlayableSafety* safety = go->AddComponent<QamMatchPlayableSafety>().get();
  Slot().instance = safety;
  engine::SceneManager::sceneLoaded().Add(safety, &QamMatchPlayableSafety::OnSceneLoaded);
  safety->StartCoroutine(safety->Loop());
}

void QamMatchPlayableSafety::OnDestroy() {
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamMatchPlayableSafety::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamMatchPlayableSafety::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(Loop()); }

engine::Routine QamMatchPlayableSafety::Loop() {
  while (InMatch()) {
    RescueLocalPlayers();
    HideStrayWorldChunks();
    co_await engine::WaitForSecondsRealtime(0.1f);
  }
}

bool QamMatchPlayableSafety::IsWaterBelow(const Vector3& point, const engine::Transform* ignore) {
  const auto hits = engine::Physics::RaycastAll(point + Vector3(0, 3, 0), Vector3::down(), 14.0f,
                                                engine::LayerMask::Everything(),
                                                engine::QueryTriggerInteraction::Ignore);
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider) continue;
    if (ignore && hit.collider->transform()->IsChildOf(ignore)) continue;  // the player's own capsule
    const std::string path = engine::ToLowerInvariant(hit.collider->gameObject()->GetFullPath());
    if (engine::Contains(path, "water") || engine::Contains(path, "ocean") || engine::Contains(path, "sea")) {
      return true;
    }
    if (hit.normal.y > 0.62f) return false;
  }
  return false;
}

void QamMatchPlayableSafety::RescueLocalPlayers() {
  for (MatchParticipant* player : engine::FindObjectsOfType<MatchParticipant>()) {
    if (!player->IsLocalPlayer()) continue;
    engine::Transform* t = player->transform();
    const Vector3 p = t->position();
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    if (p.y <= AirborneThresholdY || p.y < HardFallY) {
      const auto* motor = player->gameObject()->GetComponent<Player::ThirdPersonMotor>();
      const bool swimming = motor && motor->IsSwimming();
      if (swimming && p.y >= HardFallY) continue;
      const bool trouble = d > GroundRescueRadius || p.y < HardFallY ||
                           (p.y <= WaterCheckMaxY && !swimming && IsWaterBelow(p, t));
      if (!trouble) continue;
      Vector3 column = p;
      if (d * d > 2304.0f) column = OnBearing(p, 38.0f);
      Vector3 target(0.0f, 2.2f, 0.0f);
      if (auto* resolver = engine::FindObjectOfType<World::SafeSpawnResolver>()) {
        Vector3 resolved;
        if (resolver->TryResolve({column.x, 10.0f, column.z}, resolved)) target = resolved + Vector3(0, 0.08f, 0);
      }
      Presentation::PlayerTeleport::MoveTo(*t, target);
    } else {
      // Aboard the plane a passenger rides the cabin from far out; only a free fall or a canopy is clamped.
      const auto* passenger = player->gameObject()->GetComponent<DropPlanePassenger>();
      if (passenger && passenger->IsAboard()) continue;
      if (d > AirborneClampRadius) Presentation::PlayerTeleport::MoveTo(*t, OnBearing(p, AirborneClampRadius));
    }
  }
}

bool QamMatchPlayableSafety::IsStrayChunk(const engine::Renderer& renderer) {
  const PathMarks marks = MarksOf(renderer.transform());
  if (marks.production) return false;
  if (marks.sky || marks.horizon) return true;
  return Oversized(renderer);
}

void QamMatchPlayableSafety::HideStrayWorldChunks() {
  StrayScan& scan = StrayScanState();
  const std::uint64_t pathVersion = engine::ObjectPathVersion();
  // A renamed or re-parented object among those seen may change the marks of renderers below it: all are marked
  // anew then. Path changes of objects created since come with them, as do renderers added to older objects.
  const bool whole = !scan.built || (pathVersion != scan.pathVersion &&
                                     engine::OldestObjectRepathedSince(scan.pathVersion) <= scan.newestObject);
  if (whole) {
    scan.candidates.clear();
    scan.newestRenderer = 0;
  } else {
    std::erase_if(scan.candidates, [](const StrayCandidate& c) { return !c.renderer; });
  }
  scan.pathVersion = pathVersion;
  scan.newestObject = NewestObjectId(scan.newestObject);
  scan.built = true;
  for (engine::Renderer* r : engine::FindObjectsOfTypeCreatedAfter<engine::Renderer>(scan.newestRenderer,
                                                                                      scan.newestRenderer, true)) {
    const PathMarks marks = MarksOf(r->transform());
    if (!marks.production) scan.candidates.push_back({engine::Ref<engine::Renderer>(r), marks.sky || marks.horizon});
  }
  for (const StrayCandidate& c : scan.candidates) {
    engine::Renderer* r = c.renderer.get();
    if (r && r->enabled() && (c.shell || Oversized(*r))) r->SetEnabled(false);
  }
}

void QamMatchPlayableSafety::LateUpdate() {
  if (InMatch()) RepairCamera();
}

void QamMatchPlayableSafety::RepairCamera() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  MatchParticipant* player = FirstLocalPlayer();
  // An eliminated player's camera belongs to the spectator view.
  if (!player || !player->IsAlive()) return;
  engine::Transform* body = player->transform();
  const Vector3 head = body->position() + Vector3(0, 1.35f, 0);
  engine::Transform* cam = camera->transform();
  const float distance = (cam->position() - head).magnitude();
  if (distance >= 1.15f && distance <= 24.0f && cam->position().y >= body->position().y - 0.5f) return;
  Vector3 direction = body->forward();
  if (direction.sqrMagnitude() < 0.01f) direction = Vector3::forward();
  direction = direction.normalized();
  Vector3 desired = head - direction * 5.2f + Vector3(0, 1.15f, 0);
  const Vector3 origin = head + Vector3(0, 0.25f, 0);
  const Vector3 towards = desired - origin;
  const float length = towards.magnitude();
  if (length > 0.01f) {
    const Vector3 castDirection = towards / length;
    const auto hits = engine::Physics::SphereCastAll(engine::Ray(origin, castDirection), 0.22f, length,
                                                     engine::LayerMask::Everything(),
                                                     engine::QueryTriggerInteraction::Ignore);
    for (const engine::RaycastHit& hit : hits) {
      // The cast starts inside the player's own capsule; that is no obstacle.
      if (!hit.collider || hit.collider->transform()->IsChildOf(body)) continue;
      desired = hit.point - castDirection * 0.28f;
      break;
    }
  }
  cam->SetPosition(desired);
  cam->LookAt(head, Vector3::up());
}

}  // namespace Zor::BattleRoyale
