#include "player/BallisticBulletRuntime.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/Singleton.h"
#include "engine/math/Color.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/TrailRenderer.h"
#include "player/HitscanWeapon.h"

namespace Zor::Combat {

namespace {

/// The idle bullets, one stack per application: it outlives scenes, the bullets in it may not.
struct BulletPool {
  std::vector<engine::Ref<BallisticBulletRuntime>> bullets;
};

}  // namespace

std::vector<engine::Ref<BallisticBulletRuntime>>& BallisticBulletRuntime::Pool() {
  return engine::PerApplication<BulletPool>().bullets;
}

BallisticBulletRuntime* BallisticBulletRuntime::Spawn(HitscanWeapon* weapon, const engine::Vector3& origin,
                                                      const engine::Vector3& direction, float speed, float gravityScale,
                                                      float drag, float maxRange, engine::LayerMask hitMask) {
  auto& pool = Pool();
  BallisticBulletRuntime* bullet = nullptr;
  while (!pool.empty() && !bullet) {
    // Entries whose objects were destroyed with their scene are dropped here.
    bullet = pool.back().get();
    pool.pop_back();
  }
  if (bullet) {
    bullet->pooled_ = false;
  } else {
    bullet = Create();
  }
  bullet->gameObject()->SetActive(true);
  bullet->Activate(weapon, origin, direction, speed, gravityScale, drag, maxRange, hitMask);
  return bullet;
}

BallisticBulletRuntime* BallisticBulletRuntime::Create() {
  engine::GameObject* go = engine::GameObject::Create("BallisticBullet");
  go->SetActive(false);
  engine::TrailRenderer* trail = go->AddComponent<engine::TrailRenderer>();
  trail->SetTime(0.075f);
  trail->SetMinVertexDistance(0.18f);
  trail->SetStartWidth(0.018f);
  trail->SetEndWidth(0.004f);
  trail->SetStartColor(engine::Color(1.0f, 0.88f, 0.58f, 0.85f));
  trail->SetEndColor(engine::Color(1.0f, 0.45f, 0.12f, 0.0f));
  if (auto shader = engine::Shader::Find(engine::Shader::kSpriteDefault)) {
    trail->SetSharedMaterial(std::make_shared<engine::Material>(shader, "BallisticBulletTrail"));
  } else {
    engine::Log::Warning("ZOR Combat: default sprite shader missing; bullet trail keeps the default line material.");
  }
  trail->SetShadowCastingMode(engine::ShadowCastingMode::Off);
  trail->SetReceiveShadows(false);
  BallisticBulletRuntime* bullet = go->AddComponent<BallisticBulletRuntime>();
  bullet->tracer = trail;
  return bullet;
}

void BallisticBulletRuntime::Awake() {
  if (!tracer) tracer = GetComponent<engine::TrailRenderer>();
}

void BallisticBulletRuntime::Activate(HitscanWeapon* source, const engine::Vector3& origin,
                                      const engine::Vector3& direction, float speed, float gravityMultiplier,
                                      float dragCoefficient, float range, engine::LayerMask mask) {
  weapon = source;
  // The shooter's hierarchy (players and bots are root objects except aboard the drop plane, where nobody fires).
  ownerRoot = source ? source->transform()->root() : nullptr;
  transform()->SetPosition(origin);
  const float length = direction.magnitude();
  const engine::Vector3 unit = length > 0.00001f ? direction / length : engine::Vector3::zero();
  travelled = 0.0f;
  hitMask = mask;
  activeBullet = true;
  velocity = unit * std::max(1.0f, speed);
  gravityScale = std::max(0.0f, gravityMultiplier);
  drag = std::max(0.0f, dragCoefficient);
  maxRange = std::max(1.0f, range);
  if (!tracer) tracer = GetComponent<engine::TrailRenderer>();
  if (tracer) tracer->Clear();
}

void BallisticBulletRuntime::Update() {
  if (!activeBullet || !weapon) {
    Recycle();
    return;
  }
  float remaining = std::min(engine::Time::deltaTime(), kMaxFrameTime);
  // The sub-steps fly a local copy of the position and the transform is written once at the end: every transform
  // change makes the next physics query re-check the scene's colliders, so one write per frame keeps that to one
  // re-check per bullet and frame. A hit or the range end writes the position at once.
  engine::Vector3 position = transform()->position();
  bool pending = false;
  // The small tolerance keeps rounding from adding a fifth, empty sub-step to a capped frame.
  while (remaining > 1e-6f && activeBullet) {
    const float step = std::min(remaining, kSubStep);
    pending = Advance(step, position);
    remaining -= step;
  }
  if (pending) transform()->SetPosition(position);
}

void BallisticBulletRuntime::SimulateStep(float dt) {
  engine::Vector3 position = transform()->position();
  if (Advance(dt, position)) transform()->SetPosition(position);
}

bool BallisticBulletRuntime::Advance(float dt, engine::Vector3& position) {
  if (!activeBullet) return false;
  const engine::Vector3 p = position;
  const engine::Vector3 g = engine::Physics::gravity() * gravityScale;
  const engine::Vector3 next = p + velocity * dt + g * (0.5f * dt * dt);
  const engine::Vector3 segment = next - p;
  const float length = segment.magnitude();
  if (length > 0.0001f) {
    engine::RaycastHit hit;
    if (TryNearestHit(p, segment / length, length, hit)) {
      travelled += hit.distance;
      position = hit.point;
      transform()->SetPosition(hit.point);
      if (HitscanWeapon* source = weapon.get()) source->ResolveBallisticHit(hit, travelled);
      Recycle();
      return false;
    }
  }
  position = next;
  velocity += g * dt;
  if (drag > 0.0f) velocity *= std::exp(-drag * dt);
  travelled += length;
  if (travelled >= maxRange) {
    transform()->SetPosition(position);
    Recycle();
    return false;
  }
  return true;
}

bool BallisticBulletRuntime::TryNearestHit(const engine::Vector3& origin, const engine::Vector3& direction,
                                           float distance, engine::RaycastHit& nearest) {
  nearest = engine::RaycastHit();
  const int count = engine::Physics::RaycastNonAlloc(engine::Ray(origin, direction), std::span(hits), distance, hitMask,
                                                     engine::QueryTriggerInteraction::Ignore);
  const engine::Transform* root = ownerRoot.get();
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const engine::RaycastHit& candidate = hits[static_cast<std::size_t>(i)];
    if (!candidate.collider) continue;
    if (root && candidate.collider->transform()->IsChildOf(root)) continue;
    if (!found || candidate.distance < nearest.distance) {
      nearest = candidate;
      found = true;
    }
  }
  return found;
}

void BallisticBulletRuntime::Recycle() {
  if (!activeBullet && !gameObject()->activeSelf()) return;
  activeBullet = false;
  weapon = nullptr;
  ownerRoot = nullptr;
  velocity = engine::Vector3::zero();
  drag = 0.0f;
  travelled = 0.0f;
  if (tracer) tracer->Clear();
  recycling_ = true;
  gameObject()->SetActive(false);
  recycling_ = false;
  if (!pooled_) {
    pooled_ = true;
    Pool().push_back(this);
  }
}

void BallisticBulletRuntime::OnDisable() {
  // Disabled from outside (its scene unloading, say): leave flight without going back to the pool.
  if (!recycling_) activeBullet = false;
}

}  // namespace Zor::Combat
