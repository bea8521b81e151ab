/*
 * Builds a grenade, runs its fuse and carries out its detonation. Both spawn functions go through
 * Create, which sets up the body, configures the kind and only then applies the velocity. Update
 * counts the fuse down and ends in Detonate for a local grenade, while a replica stops at zero
 * until ForceAuthoritativeDetonation arrives. Detonate picks the effect by kind, and for a frag
 * that deals damage DetonateFrag tests each target's distance and cover. The `detonated` flag is
 * shared by these paths and lets just one of them through.
 */
#include "player/ThrowableProjectile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/IDamageable.h"
#include "player/LocalFlashEffectRuntime.h"
#include "player/SmokeCloudRuntime.h"

namespace Zor::Combat {
namespace {

// Applied once per frame, not per second: 60 waiting frames by themselves leave about 9 % of the
// speed (0.96 to the power of 60).
constexpr float kReplicaDamping = 0.96f;
constexpr float kOcclusionLift = 0.08f;

// The root itself counts as well as its descendants; a null on either side gives false.
bool IsAtOrBelow(const engine::GameObject* go, const engine::GameObject* root) {
  return go && root && (go == root || go->transform()->IsChildOf(root->transform()));
}

/// Scales `visual` so that the largest side of its renderers' world bounds becomes `targetSize`.
void FitVisual(engine::GameObject* visual, float targetSize) {
  bool any = false;
  engine::Bounds total;
  for (engine::Renderer* renderer : visual->GetComponentsInChildren<engine::Renderer>(true)) {
    if (!any) {
      // The first renderer seeds the box. Encapsulating into the default-constructed one could
      // pull in space no renderer occupies.
      total = renderer->bounds();
      any = true;
    } else {
      total.Encapsulate(renderer->bounds());
    }
  }
  if (!any) return;
  const engine::Vector3 size = total.size();
  const float largest = std::max({size.x, size.y, size.z});
  // A model with almost no extent keeps its scale, as the division would blow it up. Otherwise one
  // factor serves all axes and keeps the proportions: a largest side of 0.56 with a target of 0.28
  // halves the current scale.
  if (largest > 0.001f) {
    visual->transform()->SetLocalScale(visual->transform()->localScale() * (targetSize / largest));
  }
}

}  // namespace

std::string_view ThrowableProjectile::KindName(ThrowableKind value) {
  switch (value) {
    case ThrowableKind::Smoke:
      return "Smoke";
    case ThrowableKind::Flash:
      return "Flash";
    case ThrowableKind::Frag:
    default:
      return "Frag";
  }
}

std::string_view ThrowableProjectile::ModelPath(ThrowableKind value) {
  switch (value) {
    case ThrowableKind::Smoke:
      return "QAM/Throwables/Smoke_West";
    case ThrowableKind::Flash:
      return "QAM/Throwables/Flashbang_West";
    case ThrowableKind::Frag:
    default:
      return "QAM/Throwables/Frag_West";
  }
}

float ThrowableProjectile::BlastRadiusFor(ThrowableKind value) {
  switch (value) {
    case ThrowableKind::Frag:
      return 7.5f;
    case ThrowableKind::Flash:
      return 12.0f;
    default:
      return 0.0f;
  }
}

float ThrowableProjectile::MaxDamageFor(ThrowableKind value) { return value == ThrowableKind::Frag ? 105.0f : 0.0f; }

float ThrowableProjectile::FragDamageAt(float distance, float radius, float damage) {
  // At half the radius t is 0.5 and the falloff 0.25, so 105 becomes 105 x 0.3625, about 38. At
  // the edge 15 % remains (15.75), and because of the clamp the same holds for any greater
  // distance, so the caller must cut off at the radius itself. A radius of zero or less is treated
  // as the edge, which avoids the division.
  const float t = 1.0f - engine::Mathf::Clamp01(radius > 0.0f ? distance / radius : 1.0f);
  const float falloff = std::min(1.0f, t * t);
  return damage * (0.15f + 0.85f * falloff);
}

ThrowableProjectile* ThrowableProjectile::Spawn(ThrowableKind value, const engine::Vector3& position,
                                                const engine::Quaternion& rotation, const engine::Vector3& velocity,
                                                float remaining, engine::GameObject* source) {
  return Create("Throwable_" + std::string(KindName(value)), value, position, rotation, velocity, remaining, source,
                true, false);
}

ThrowableProjectile* ThrowableProjectile::SpawnReplica(ThrowableKind value, const engine::Vector3& position,
                                                       const engine::Quaternion& rotation,
                                                       const engine::Vector3& velocity, float remaining) {
  return Create("ThrowableReplica_" + std::string(KindName(value)), value, position, rotation, velocity, remaining,
                nullptr, false, true);
}

ThrowableProjectile* ThrowableProjectile::Create(std::string name, ThrowableKind value,
                                                 const engine::Vector3& position, const engine::Quaternion& rotation,
                                                 const engine::Vector3& velocity, float remaining,
                                                 engine::GameObject* source, bool damage, bool wait) {
  engine::GameObject* go = engine::GameObject::Create(std::move(name));
  go->transform()->SetPositionAndRotation(position, rotation);
  auto rb = go->AddComponent<engine::Rigidbody>();
  rb->SetMass(0.42f);
  rb->SetDrag(0.08f);
  rb->SetAngularDrag(0.12f);
  // At 17 m/s a physics step of 0.02 s, for example, covers 0.34 m, more than the sphere's 0.24 m
  // diameter; checks at the end points alone could miss a thin wall.
  rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
  rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  go->AddComponent<engine::SphereCollider>()->SetRadius(kColliderRadius);
  ThrowableProjectile* projectile = go->AddComponent<ThrowableProjectile>().get();
  if (!projectile) return nullptr;
  projectile->body = rb.get();
  // Has to precede the next two calls: ignoring colliders reads `owner`, and the visual is chosen
  // by `kind`. The sphere must exist by then too, since it is the collider that gets exempted.
  projectile->Configure(value, source, remaining, damage, wait);
  projectile->IgnoreOwnerColliders();
  projectile->CreateAuthoredVisual();
  rb->SetVelocity(velocity);
  rb->SetAngularVelocity({9.0f, 13.0f, 7.0f});
  return projectile;
}

void ThrowableProjectile::Awake() {
  if (!body) body = GetComponent<engine::Rigidbody>();
}

void ThrowableProjectile::Configure(ThrowableKind value, engine::GameObject* source, float remaining,
                                    bool damageEnabled, bool waitForAuthority) {
  kind = value;
  owner = source;
  applyLocalDamage = damageEnabled;
  awaitAuthoritativeDetonation = waitForAuthority;
  // The finite test keeps out positive infinity, which std::max would let through and which would
  // never count down.
  fuseRemaining = std::isfinite(remaining) ? std::max(kMinimumFuse, remaining) : kMinimumFuse;
  // Radius and damage follow from the kind here, replacing whatever the fields held before.
  blastRadius = BlastRadiusFor(value);
  maxDamage = MaxDamageFor(value);
}

void ThrowableProjectile::IgnoreOwnerColliders() {
  engine::GameObject* thrower = owner.get();
  auto* own = GetComponent<engine::Collider>();
  // A replica has no owner, so it returns here and can bump into its thrower's colliders.
  if (!thrower || !own) return;
  for (engine::Collider* collider : thrower->GetComponentsInChildren<engine::Collider>(true)) {
    engine::Physics::IgnoreCollision(own, collider, true);
  }
}

void ThrowableProjectile::CreateAuthoredVisual() {
  const std::string_view path = ModelPath(kind);
  const engine::TemplateRef model = engine::Resources::LoadTemplate(path);
  if (!model) {
    engine::Log::Warning("ZOR Throwable model missing: " + std::string(path));
    return;
  }
  engine::GameObject* visual = engine::Instantiate(model, transform());
  if (!visual) return;
  visual->SetName("Authored_" + std::string(KindName(kind)));
  // The pose is reset before fitting because FitVisual measures world bounds, which depend on how
  // the model is turned at that moment.
  visual->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  FitVisual(visual, kVisualSize);
}

void ThrowableProjectile::Update() {
  if (detonated) return;
  // Reached from the frame after a replica's fuse ends. The countdown is skipped from then on, and
  // the body is slowed in place until the detonation arrives.
  if (awaitAuthoritativeDetonation && fuseRemaining <= 0.0f) {
    if (engine::Rigidbody* rb = body.get()) {
      rb->SetVelocity(rb->velocity() * kReplicaDamping);
      rb->SetAngularVelocity(rb->angularVelocity() * kReplicaDamping);
    }
    return;
  }
  fuseRemaining -= engine::Time::deltaTime();
  // A 0.05 s fuse with frames of 0.02 s goes 0.03, 0.01, -0.01 and so detonates on the third
  // frame.
  if (fuseRemaining > 0.0f) return;
  if (awaitAuthoritativeDetonation) {
    fuseRemaining = 0.0f;
    return;
  }
  Detonate();
}

void ThrowableProjectile::OnCollisionEnter(const engine::Collision& collision) {
  engine::Rigidbody* rb = body.get();
  // Without contacts there is no normal to reflect about, and front() on an empty list is
  // undefined.
  if (!rb || detonated || collision.contactCount() == 0) return;
  // In the callback the solver has already stopped the grenade: reflect the velocity it arrived with (the other
  // body's velocity, zero for a static collider, minus the relative velocity taken before the solver).
  const engine::Vector3 other = collision.rigidbody ? collision.rigidbody->velocity() : engine::Vector3::zero();
  const engine::Vector3 incoming = other - collision.relativeVelocity;
  const engine::Vector3 normal = collision.contacts.front().normal;
  // A normal this short cannot be normalized reliably, so the solver's own result stands.
  if (normal.sqrMagnitude() < 1e-8f) return;
  // Arriving with (3, -4, 0) on a floor with normal (0, 1, 0), the grenade leaves with (3, 4, 0) x
  // 0.52 = (1.56, 2.08, 0): the speed along the surface shrinks by the same factor as the bounce.
  rb->SetVelocity(engine::Vector3::Reflect(incoming, normal.normalized()) * kBounceKeep);
}

void ThrowableProjectile::ForceAuthoritativeDetonation(const engine::Vector3& position) {
  if (detonated) return;
  // Moved first, since Detonate takes the place of every effect from the transform. This also
  // works while the replica's fuse is still running.
  transform()->SetPosition(position);
  awaitAuthoritativeDetonation = false;
  Detonate();
}

void ThrowableProjectile::Detonate() {
  if (detonated) return;
  // Set before any effect runs, so a damage or event handler that calls back into Detonate returns
  // at once instead of setting off a second blast.
  detonated = true;
  const engine::Vector3 position = transform()->position();
  switch (kind) {
    case ThrowableKind::Flash:
      LocalFlashEffectRuntime::ApplyFromWorld(position, blastRadius);
      SpawnBurst(true);
      break;
    case ThrowableKind::Smoke:
      SmokeCloudRuntime::Spawn(position);
      break;
    case ThrowableKind::Frag:
    default:
      // A replica's frag still shows its burst; only the damage is left out.
      if (applyLocalDamage) DetonateFrag();
      SpawnBurst(false);
      break;
  }
  // Raised while the object still exists, so handlers can read the projectile they are given.
  Detonated.Raise(this, position);
  engine::Destroy(gameObject());
}

void ThrowableProjectile::DetonateFrag() {
  const engine::Vector3 centre = transform()->position();
  const float radius = blastRadius;
  // A target with several colliders can appear in the overlap more than once; this list lets it
  // take damage at most once. It is entered before the distance and occlusion tests, so the first
  // collider met stands for the whole target.
  std::vector<const IDamageable*> met;
  for (engine::Collider* collider : engine::Physics::OverlapSphere(centre, radius, engine::LayerMask::Everything(),
                                                                   engine::QueryTriggerInteraction::Ignore)) {
    if (!collider || collider->IsDestroyed()) continue;
    auto* identity = collider->GetComponentInParent<Networking::NetworkPlayerIdentity>();
    if (identity && !identity->IsLocalPlayer()) continue;  // a remote player: its own client decides
    IDamageable* target = collider->GetComponentInParent<IDamageable>();
    if (!target || std::find(met.begin(), met.end(), target) != met.end()) continue;
    met.push_back(target);
    // IsOccluded needs the target's game object, which the interface does not provide here; a
    // damageable that is not a component is passed over.
    auto* targetComponent = dynamic_cast<engine::Component*>(target);
    if (!targetComponent) continue;
    const engine::Vector3 point = collider->bounds().center;
    const float distance = engine::Vector3::Distance(centre, point);
    // The overlap reports colliders that merely touch the sphere, while the distance goes to the
    // centre of their bounds. A large collider can therefore be found with its centre beyond 7.5 m
    // and is dropped here, which is the cut-off FragDamageAt relies on.
    if (distance > radius || IsOccluded(point, targetComponent->gameObject())) continue;
    const engine::Vector3 offset = point - centre;
    // With the target's centre on the blast there is no direction to normalize, so zero is passed
    // on.
    const engine::Vector3 direction = offset.magnitude() < 0.00001f ? engine::Vector3::zero() : offset.normalized();
    target->ApplyDamage(FragDamageAt(distance, radius, maxDamage), point, direction, owner.get());
  }
}

bool ThrowableProjectile::IsOccluded(const engine::Vector3& targetPoint, const engine::GameObject* target) const {
  const engine::Vector3 origin = transform()->position() + engine::Vector3::up() * kOcclusionLift;
  const engine::Vector3 offset = targetPoint - origin;
  const float distance = offset.magnitude();
  // So close a target counts as visible, and the division by `distance` below never meets a value
  // near zero.
  if (distance < 0.1f) return false;
  // The hits come sorted by distance, so the nearest hit that is neither the grenade nor below it decides.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(origin, offset / distance, distance,
                                                                   engine::LayerMask::Everything(),
                                                                   engine::QueryTriggerInteraction::Ignore)) {
    if (!hit.collider) continue;
    engine::GameObject* go = hit.collider->gameObject();
    // The ray starts 0.08 m above the centre, inside the grenade's own 0.12 m sphere, so its own
    // parts must not count as cover.
    if (IsAtOrBelow(go, gameObject())) continue;
    // With hits in the order grenade, wall, target the wall decides and the result is true; with
    // the target before the wall it is false.
    return !IsAtOrBelow(go, target);
  }
  return false;
}

void ThrowableProjectile::SpawnBurst(bool flash) const {
  // The burst gets an object of its own, not a child, because the grenade is destroyed at the end
  // of Detonate.
  engine::GameObject* go = engine::GameObject::Create(flash ? "FlashBurst" : "FragBurst");
  go->transform()->SetPosition(transform()->position());
  auto system = go->AddComponent<engine::ParticleSystem>();
  if (!system) return;
  // Stopped and cleared before the settings change, so that Play starts the burst from time zero
  // with the new values.
  system->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  engine::ParticleMainModule& main = system->main();
  main.duration = 0.35f;
  main.loop = false;
  // Leaves room for the larger of the two bursts, 34 particles; a lower cap than that would cut it
  // short.
  main.maxParticles = 40;
  main.startLifetime = engine::MinMaxCurve(flash ? 0.18f : 0.55f);
  main.startSpeed = engine::MinMaxCurve(flash ? 4.0f : 8.0f);
  main.startSize = engine::MinMaxCurve(flash ? 1.6f : 0.38f);
  engine::ParticleEmissionModule& emission = system->emission();
  // No steady emission: all particles come from the single burst at time zero.
  emission.rateOverTime = engine::MinMaxCurve(0.0f);
  emission.bursts = {engine::ParticleBurst(0.0f, flash ? 18.0f : 34.0f)};
  engine::ParticleShapeModule& shape = system->shape();
  shape.enabled = true;
  shape.shapeType = engine::ParticleSystemShapeType::Sphere;
  shape.radius = 0.2f;
  system->Play(true);
  // Two seconds outlast the longest case, 0.35 s of duration plus 0.55 s of particle life.
  engine::Destroy(go, 2.0f);
}

}  // namespace Zor::Combat
