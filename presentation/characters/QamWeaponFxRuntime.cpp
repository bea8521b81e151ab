/*
 * Turns a weapon's shot and impact events into short particle bursts and a timed flash of light.
 * Enabling or configuring the component subscribes it; each event then recreates effect objects
 * that are gone, moves them to the event's place and emits particles with explicit positions and
 * velocities. The weapon actually subscribed to is remembered apart from the public `weapon`
 * field, so handlers can be taken off the old weapon after the field changes. Update ends the
 * flash, and disabling ends both the flash and the subscription.
 */
#include "presentation/characters/QamWeaponFxRuntime.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "player/HitscanWeapon.h"
#include "presentation/characters/RigSearch.h"

namespace Zor::BattleRoyale {

namespace {

using engine::Random;
using engine::Vector3;

double UnscaledNow() { return engine::Time::unscaledTimeAsDouble(); }

}  // namespace

void QamWeaponFxRuntime::Awake() {
  if (!weapon) weapon = GetComponent<Combat::HitscanWeapon>();
  BuildMissing();
}

void QamWeaponFxRuntime::OnEnable() { Subscribe(); }

void QamWeaponFxRuntime::OnDisable() {
  Unsubscribe();
  // Update does not run while the component is disabled, so a flash in progress would otherwise
  // stay lit.
  if (muzzleLight_) muzzleLight_->SetEnabled(false);
}

void QamWeaponFxRuntime::Configure(Combat::HitscanWeapon* target) {
  weapon = target ? target : GetComponent<Combat::HitscanWeapon>();
  BuildMissing();
  Subscribe();
}

bool QamWeaponFxRuntime::MuzzleLightActive() const { return muzzleLight_ && muzzleLight_->enabled(); }

void QamWeaponFxRuntime::Subscribe() {
  // Without this a repeated Configure, or Configure after OnEnable, would add the handlers twice
  // and double each burst.
  if (weapon.get() == subscribedWeapon_.get()) return;
  Unsubscribe();
  subscribedWeapon_ = weapon;
  if (weapon) {
    weapon->ShotFired.Add(this, &QamWeaponFxRuntime::OnShotFired);
    weapon->ImpactOccurred.Add(this, &QamWeaponFxRuntime::OnImpact);
  }
}

// Works on the remembered weapon, since `weapon` may already name another. Clearing the reference
// lets a later Subscribe attach to the same weapon again.
void QamWeaponFxRuntime::Unsubscribe() {
  if (subscribedWeapon_) {
    subscribedWeapon_->ShotFired.Remove(this, &QamWeaponFxRuntime::OnShotFired);
    subscribedWeapon_->ImpactOccurred.Remove(this, &QamWeaponFxRuntime::OnImpact);
  }
  subscribedWeapon_.reset();
}

engine::ParticleSystem* QamWeaponFxRuntime::BuildParticles(std::string_view name, float lifetime, float size,
                                                           const engine::Color& color, int maxParticles) {
  // The caller must have checked `weapon`; it is used here without a test.
  engine::Transform* parent = weapon->transform();
  engine::Transform* child = Presentation::FindDirectChild(parent, name);
  if (!child) child = engine::GameObject::Create(std::string(name), parent)->transform();
  auto* system = child->gameObject()->GetComponent<engine::ParticleSystem>();
  if (!system) system = child->gameObject()->AddComponent<engine::ParticleSystem>().get();
  if (!system) return nullptr;
  auto& main = system->main();
  main.startLifetime = lifetime;
  main.startSize = size;
  main.startColor = color;
  main.maxParticles = maxParticles;
  main.loop = false;
  main.playOnAwake = false;
  main.startSpeed = 0.0f;
  // Particles stay where the shot or impact happened instead of moving along with the weapon.
  main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
  system->emission().enabled = false;
  // A reused system may be playing or still hold particles, so it is stopped and emptied.
  system->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  system->Clear();
  return system;
}

void QamWeaponFxRuntime::BuildMissing() {
  if (!weapon) return;
  if (!muzzleFx_) muzzleFx_ = BuildParticles(MuzzleFxName, 0.055f, 0.095f, {1.0f, 0.58f, 0.12f, 0.95f}, 32);
  if (!impactFx_) impactFx_ = BuildParticles(ImpactFxName, 0.14f, 0.055f, {0.95f, 0.8f, 0.58f, 0.92f}, 48);
  if (!muzzleLight_) {
    auto* go = engine::GameObject::Create(std::string(MuzzleLightName), weapon->transform());
    muzzleLight_ = go->AddComponent<engine::Light>();
    if (muzzleLight_) {
      muzzleLight_->SetType(engine::LightType::Point);
      muzzleLight_->SetRange(4.2f);
      muzzleLight_->SetIntensity(1.45f);
      muzzleLight_->SetColor({1.0f, 0.55f, 0.22f, 1.0f});
      muzzleLight_->SetShadows(engine::LightShadows::None);
      muzzleLight_->SetEnabled(false);
    }
  }
}

void QamWeaponFxRuntime::Update() {
  // Unscaled time lets the flash end on time even when the game is slowed or paused.
  if (muzzleLight_ && muzzleLight_->enabled() && UnscaledNow() >= lightUntil_) muzzleLight_->SetEnabled(false);
}

void QamWeaponFxRuntime::OnShotFired(Vector3 origin, Vector3 direction) {
  BuildMissing();
  if (muzzleFx_) {
    // The limit is on the squared length, so a direction shorter than about 0.032 takes the
    // weapon's rotation, as a look rotation needs a usable direction.
    const engine::Quaternion rotation = direction.sqrMagnitude() > 0.001f
                                            ? engine::Quaternion::LookRotation(direction, Vector3::up())
                                            : weapon->transform()->rotation();
    muzzleFx_->transform()->SetPositionAndRotation(origin, rotation);
    // This limit is lower than the one above: a direction 0.01 long does not turn the system but
    // still drives the particles. A zero direction leaves only the random spread.
    const Vector3 unit = direction.magnitude() > 0.00001f ? direction.normalized() : Vector3::zero();
    for (int i = 0; i < 4; ++i) {
      engine::ParticleEmitParams p;
      p.SetPosition(origin);
      p.SetVelocity(unit * Random::Range(0.8f, 1.8f) + Random::insideUnitSphere() * 0.22f);
      p.SetStartLifetime(Random::Range(0.025f, 0.06f));
      p.SetStartSize(Random::Range(0.055f, 0.11f));
      muzzleFx_->Emit(p, 1);
    }
  }
  if (muzzleLight_) {
    muzzleLight_->transform()->SetPosition(origin);
    muzzleLight_->SetEnabled(true);
    // A setting of 0 still gives 0.01 s and a setting of 1 gives 0.12 s. Another shot during the
    // flash starts the time afresh.
    lightUntil_ = UnscaledNow() + std::clamp(flashSeconds, 0.01f, 0.12f);
  }
  ++shotFxCount_;
}

void QamWeaponFxRuntime::OnImpact(Vector3 point, Vector3 normal) {
  BuildMissing();
  const Vector3 n = normal.sqrMagnitude() > 0.001f ? normal.normalized() : Vector3::up();
  if (impactFx_) {
    impactFx_->transform()->SetPositionAndRotation(point + n * 0.01f,
                                                   engine::Quaternion::LookRotation(n, Vector3::up()));
    for (int i = 0; i < 6; ++i) {
      // The cross product lies in the surface, at right angles to the normal. A random vector
      // nearly parallel to the normal gives almost zero, and that particle gets no sideways speed.
      Vector3 t = Vector3::Cross(n, Random::onUnitSphere());
      t = t.magnitude() < 0.00001f ? Vector3::zero() : t.normalized();
      engine::ParticleEmitParams p;
      p.SetPosition(point + n * 0.012f);
      // The part along the normal is at least 0.45, so no particle starts into the surface.
      p.SetVelocity(n * Random::Range(0.45f, 1.15f) + t * Random::Range(-0.65f, 0.65f));
      p.SetStartLifetime(Random::Range(0.07f, 0.16f));
      p.SetStartSize(Random::Range(0.025f, 0.06f));
      impactFx_->Emit(p, 1);
    }
  }
  ++impactFxCount_;
}

}  // namespace Zor::BattleRoyale
