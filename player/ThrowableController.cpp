/*
 * Turns key edges and held-state calls into thrown grenades. SetHeld starts a cook and, on
 * release, hands the fuse that is left to ReleaseThrow; Update calls it with the minimum fuse when
 * the time in hand runs out. ReleaseThrow takes one grenade from the inventory, spawns the
 * projectile and raises the events. DrawArc gets its start and velocity from the same helpers as a
 * throw, so both follow the same tuning. `cookStartedAt` has meaning only while `cooking` is true.
 */
#include "player/ThrowableController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace Zor::Combat {
namespace {

// The finite test has to come first: std::max(floor, NaN) would yield the floor, and positive
// infinity would pass through. With floor 0.5 and fallback 2.2, 0.1 gives 0.5 and NaN gives 2.2.
float AtLeast(float value, float floor, float fallback) { return std::isfinite(value) ? std::max(floor, value) : fallback; }

ThrowableKind Next(ThrowableKind kind) {
  switch (kind) {
    case ThrowableKind::Frag:
      return ThrowableKind::Smoke;
    case ThrowableKind::Smoke:
      return ThrowableKind::Flash;
    default:
      return ThrowableKind::Frag;
  }
}

}  // namespace

void ThrowableController::Awake() {
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
  EnsureArc();
}

void ThrowableController::EnsureArc() {
  if (arc) return;
  if (engine::Transform* existing = transform()->Find("ThrowableArc")) {
    if (auto* line = existing->gameObject()->GetComponent<engine::LineRenderer>()) {
      arc = line;
      return;
    }
  }
  engine::GameObject* go = engine::GameObject::Create("ThrowableArc", transform());
  auto line = go->AddComponent<engine::LineRenderer>();
  if (!line) return;
  // DrawArc writes world positions; in local space the player's own transform, which the line
  // hangs under, would shift them again.
  line->SetUseWorldSpace(true);
  line->SetPositionCount(kArcPoints);
  line->SetStartWidth(0.025f);
  line->SetEndWidth(0.025f);
  line->SetNumCornerVertices(2);
  line->SetNumCapVertices(2);
  if (auto shader = engine::Shader::Find(engine::Shader::kSpriteDefault)) {
    line->SetSharedMaterial(std::make_shared<engine::Material>(shader, "ThrowableArc"));
  }
  line->SetStartColor(engine::Color(1.0f, 0.75f, 0.18f, 0.85f));
  line->SetEndColor(engine::Color(1.0f, 0.3f, 0.08f, 0.28f));
  line->SetEnabled(false);
  arc = line.get();
}

void ThrowableController::SetArcVisible(bool visible) {
  if (!arc) EnsureArc();
  if (engine::LineRenderer* line = arc.get()) line->SetEnabled(visible);
}

float ThrowableController::FuseFor(ThrowableKind kind) const {
  switch (kind) {
    case ThrowableKind::Flash:
      return AtLeast(flashFuse, 0.5f, 2.2f);
    case ThrowableKind::Smoke:
      return AtLeast(smokeFuse, 0.5f, 2.5f);
    default:
      return AtLeast(fragFuse, 0.5f, 4.0f);
  }
}

float ThrowableController::ThrowSpeed() const { return AtLeast(throwSpeed, 1.0f, 17.0f); }
float ThrowableController::UpwardBoost() const { return AtLeast(upwardBoost, 0.0f, 2.6f); }

float ThrowableController::CookSeconds() const { return cooking ? engine::Time::time() - cookStartedAt : 0.0f; }

bool ThrowableController::HasStock(ThrowableKind kind) const {
  const Inventory::PlayerInventory* inv = inventory.get();
  return inv && inv->GetThrowableCount(kind) > 0;
}

ThrowableKind ThrowableController::CycleKind() {
  // Three steps make a full round, so with every kind empty the selection ends where it began.
  // From Frag with only Flash in stock, Smoke is passed over and the second step stops.
  for (int step = 0; step < 3; ++step) {
    selectedKind = Next(selectedKind);
    if (!inventory || HasStock(selectedKind)) break;
  }
  return selectedKind;
}

void ThrowableController::SetHeld(bool value) {
  // Only a change counts, so a call repeated every frame does not restart the cook. A press
  // without stock still sets `held`, so a grenade picked up later needs a release and a new press.
  if (value == held) return;
  held = value;
  if (value) {
    if (HasStock(selectedKind)) {
      cooking = true;
      cookStartedAt = engine::Time::time();
      SetArcVisible(true);
    }
    return;
  }
  if (cooking) {
    // The fuse is that of the kind selected now, not at the press: after 1 s of cooking a Frag, a
    // switch to Smoke leaves 2.5 - 1 = 1.5 s.
    const float remaining = FuseFor(selectedKind) - (engine::Time::time() - cookStartedAt);
    ReleaseThrow(std::max(ThrowableProjectile::kMinimumFuse, remaining), false);
  }
}

void ThrowableController::CancelCook() {
  held = false;
  cooking = false;
  SetArcVisible(false);
}

engine::Vector3 ThrowableController::AimForward() {
  engine::Camera* camera = aimCamera.get();
  if (!camera) camera = engine::Camera::main();
  return camera ? camera->transform()->forward() : transform()->forward();
}

engine::Vector3 ThrowableController::SpawnPosition(const engine::Vector3& forward) const {
  return transform()->position() + engine::Vector3::up() * 1.35f + forward * 0.55f;
}

void ThrowableController::ReleaseThrow(float fuseRemaining, bool inHand) {
  // Cleared before the stock test, so a throw that finds no grenade also ends the cook.
  cooking = false;
  SetArcVisible(false);
  Inventory::PlayerInventory* inv = inventory.get();
  if (!inv || !inv->TryConsumeThrowable(selectedKind)) return;
  const engine::Vector3 forward = AimForward();
  const engine::Vector3 velocity = inHand ? engine::Vector3::up() * 0.25f
                                          : forward * ThrowSpeed() + engine::Vector3::up() * UpwardBoost();
  const engine::Quaternion rotation = engine::Quaternion::LookRotation(forward, engine::Vector3::up());
  const engine::Vector3 spawn = SpawnPosition(forward);
  // Copied so that a ProjectileThrown handler that changes the selection cannot alter the kind
  // ThrowReleased reports.
  const ThrowableKind kind = selectedKind;
  ThrowableProjectile* projectile = ThrowableProjectile::Spawn(kind, spawn, rotation, velocity, fuseRemaining,
                                                               gameObject());
  ProjectileThrown.Raise(projectile, kind, spawn, velocity, fuseRemaining);
  ++releaseSequence;
  ThrowReleased.Raise(kind);
}

void ThrowableController::DrawArc() {
  engine::LineRenderer* line = arc.get();
  if (!line) return;
  const engine::Vector3 forward = AimForward();
  engine::Vector3 position = SpawnPosition(forward);
  engine::Vector3 velocity = forward * ThrowSpeed() + engine::Vector3::up() * UpwardBoost();
  const engine::Vector3 gravity = engine::Physics::gravity();
  if (line->positionCount() != kArcPoints) line->SetPositionCount(kArcPoints);
  for (int i = 0; i < kArcPoints; ++i) {
    line->SetPosition(i, position);
    const engine::Vector3 next = position + velocity * kArcStep + gravity * (0.5f * kArcStep * kArcStep);
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(position, next, hit, engine::LayerMask::Everything(),
                                  engine::QueryTriggerInteraction::Ignore)) {
      // The line keeps its full point count, so the points from i on collapse onto the hit;
      // otherwise the previous frame's tail would stay visible.
      for (int k = i; k < kArcPoints; ++k) line->SetPosition(k, hit.point);
      return;
    }
    velocity += gravity * kArcStep;
    position = next;
  }
}

void ThrowableController::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Q)) CycleKind();
  if (engine::Input::GetKeyDown(engine::KeyCode::G)) SetHeld(true);
  if (engine::Input::GetKeyUp(engine::KeyCode::G)) SetHeld(false);
  if (!cooking) return;
  DrawArc();
  // For a 4 s frag this is 3.94 s. A key release in the same frame was handled above and throws
  // instead.
  if (engine::Time::time() - cookStartedAt >= FuseFor(selectedKind) - kInHandMargin) {
    ReleaseThrow(ThrowableProjectile::kMinimumFuse, true);
    // Lets the next SetHeld(true) count as a new press.
    held = false;
  }
}

}  // namespace Zor::Combat
