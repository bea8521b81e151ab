/*
 * Runs the whole life of a shot: gate it, spend a round, spread the direction, then either cast a
 * ray or spawn a bullet. Both ways meet in ResolveHit, the ray at once and the bullet later
 * through ResolveBallisticHit. One timestamp, nextShotTime, gates shots and dry-fire clicks alike,
 * while Update lets bloom and recoil growth settle between shots. Bursts and reloads are routines
 * that keep their progress in burstRoutine and reloading, so code that stops them from outside has
 * to reset those members itself. Event handlers run in the middle of these steps and may change
 * the weapon, which is why configuration and collider are tested again after some events.
 */
#include "player/HitscanWeapon.h"

#include <algorithm>
#include <span>

#include "engine/core/Random.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/text/Text.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/BallisticBulletRuntime.h"
#include "player/HitRegionResolver.h"
#include "player/IDamageable.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Combat {

namespace {

/// Seconds between two shots at `roundsPerSecond` (the rate floor is 0.01).
float ShotInterval(float roundsPerSecond) { return 1.0f / std::max(0.01f, roundsPerSecond); }

}  // namespace

// ---- Properties ----

int HitscanWeapon::MagazineCapacity() const {
  if (!config) return 0;
  return std::max(1, config->magazineSize + attachments.ExtraMagazineCapacity());
}

engine::Vector3 HitscanWeapon::MuzzlePosition() const {
  if (muzzle) return muzzle->position();
  if (aimCamera) return aimCamera->transform()->position();
  return transform()->position();
}

engine::Vector3 HitscanWeapon::AimDirection() const {
  if (aimCamera) return aimCamera->transform()->forward();
  return transform()->forward();
}

float HitscanWeapon::CurrentVerticalRecoil() const {
  if (!config) return 0.0f;
  return config->verticalRecoil * recoilGrowth * attachments.VerticalRecoilMultiplier();
}

float HitscanWeapon::CurrentHorizontalRecoil() const {
  if (!config) return 0.0f;
  return config->horizontalRecoil * recoilGrowth * attachments.HorizontalRecoilMultiplier();
}

// ---- Lifecycle ----

void HitscanWeapon::Awake() {
  // Counts magazineSize alone; Configure later refills with the attachments' extra rounds
  // included.
  ammoInMagazine = config ? config->magazineSize : 0;
  if (!inventory) inventory = GetComponentInParent<Inventory::PlayerInventory>();
  ResolveDefaultFireMode();
}

void HitscanWeapon::Update() {
  if (!config) return;
  const float dt = engine::Time::deltaTime();
  // Both values move linearly to their rest points, 0 for bloom and 1 for recoil growth, and stop
  // there. With a recovery of 0.5 per second, a bloom of 0.25 is 0.125 after a quarter second.
  // Negative rates count as 0, so a bad configuration cannot make bloom grow over time.
  bloom = engine::Mathf::MoveTowards(bloom, 0.0f, std::max(0.0f, config->bloomRecoveryPerSecond) * dt);
  recoilGrowth = engine::Mathf::MoveTowards(recoilGrowth, 1.0f, std::max(0.0f, config->recoilRecoveryPerSecond) * dt);
}

void HitscanWeapon::OnDisable() {
  // Deactivating the object stops the weapon's routines without letting them finish; a reload or burst flag left set
  // would lock the weapon for good. Disabling only the component (a holstered weapon) keeps them running.
  if (!gameObject()->activeInHierarchy()) {
    reloading = false;
    burstRoutine = engine::RoutineHandle();
  }
}

// Picks the configured default if it is supported, then automatic, then burst; semi is the last
// resort and is taken without asking whether it is supported. It raises no event, so a caller that
// wants listeners told must raise FireModeChanged itself, as ReplaceConfig does.
void HitscanWeapon::ResolveDefaultFireMode() {
  if (!config) {
    fireMode = WeaponFireMode::Auto;
  } else if (config->Supports(config->defaultFireMode)) {
    fireMode = config->defaultFireMode;
  } else if (config->supportsAuto) {
    fireMode = WeaponFireMode::Auto;
  } else if (config->supportsBurst) {
    fireMode = WeaponFireMode::Burst;
  } else {
    fireMode = WeaponFireMode::Semi;
  }
}

// ---- Configuration ----

void HitscanWeapon::Configure(ConfigPtr weaponConfig, engine::Camera* camera, engine::Transform* muzzleTransform,
                              Inventory::PlayerInventory* ownerInventory) {
  config = std::move(weaponConfig);
  aimCamera = camera;
  muzzle = muzzleTransform;
  inventory = ownerInventory ? ownerInventory : GetComponentInParent<Inventory::PlayerInventory>();
  if (config) {
    reloadDuration = std::max(0.1f, config->reloadSeconds);
    ammoInMagazine = std::max(0, config->magazineSize + attachments.ExtraMagazineCapacity());
  } else {
    ammoInMagazine = 0;
  }
  // Growth rests at 1 because it is a factor on the configured recoil, while bloom rests at 0
  // because ApplySpread adds 1 to it.
  bloom = 0.0f;
  recoilGrowth = 1.0f;
  ResolveDefaultFireMode();
  AmmoChanged.Raise(ammoInMagazine);
}

bool HitscanWeapon::ReplaceConfig(ConfigPtr weaponConfig, bool clearAttachments) {
  // Null is refused before anything changes, so the old configuration, magazine and routines carry
  // on.
  if (!weaponConfig) return false;
  // A stopped routine does not reach the lines at its end that clear its own state, so the handle
  // and the reload flag are reset by hand here. ReloadFinished is not raised.
  StopAllCoroutines();
  burstRoutine = engine::RoutineHandle();
  reloading = false;
  aiming = false;
  triggerHeld = false;
  if (clearAttachments) attachments = WeaponAttachmentRuntime();
  config = std::move(weaponConfig);
  ammoInMagazine = std::max(0, config->magazineSize);
  // The old weapon's shot delay does not carry over; the new configuration may fire at once.
  nextShotTime = 0.0f;
  bloom = 0.0f;
  recoilGrowth = 1.0f;
  reloadDuration = std::max(0.1f, config->reloadSeconds);
  ResolveDefaultFireMode();
  // Events come last, when the new state is complete, because a handler may read the weapon or
  // call back into it.
  AmmoChanged.Raise(ammoInMagazine);
  FireModeChanged.Raise(fireMode);
  return true;
}

void HitscanWeapon::RestorePickupState(int magazineAmmo, Attachment optic, Attachment muzzleAttachment,
                                       Attachment magazine, Attachment grip) {
  if (!config) return;
  const std::pair<AttachmentSlot, Attachment*> fitted[] = {{AttachmentSlot::Optic, &optic},
                                                           {AttachmentSlot::Muzzle, &muzzleAttachment},
                                                           {AttachmentSlot::Magazine, &magazine},
                                                           {AttachmentSlot::Grip, &grip}};
  // Attachments go on before the capacity is read, since a fitted magazine changes it. A null
  // entry leaves whatever the slot already holds.
  for (const auto& [slot, definition] : fitted) {
    if (*definition && SupportsAttachment(slot)) attachments.Equip(*definition);
  }
  const int capacity = MagazineCapacity();
  // With a capacity of 40, a count of 12 stays 12, while -1 and 41 both give 40. Zero is a valid
  // count and leaves the magazine empty.
  ammoInMagazine = (magazineAmmo >= 0 && magazineAmmo < capacity) ? magazineAmmo : capacity;
  AmmoChanged.Raise(ammoInMagazine);
}

// ---- Input state ----

void HitscanWeapon::SetMovementState(float normalizedSpeed, bool isCrouching, bool isProne) {
  movement01 = engine::Mathf::Clamp01(normalizedSpeed);
  crouching = isCrouching;
  prone = isProne;
}

// Meant to be called repeatedly while the trigger is held: automatic fire tries a shot on each
// call, with TryFire keeping the rate, whereas semi and burst react only to the change from
// released to held.
void HitscanWeapon::SetTriggerState(bool held) {
  if (!held) {
    triggerHeld = false;
    return;
  }
  const bool wasHeld = triggerHeld;
  // Recorded before the reload check, so a press made during a reload is used up. In semi or burst
  // mode the player must release and press again afterwards.
  triggerHeld = true;
  if (reloading) return;
  switch (fireMode) {
    case WeaponFireMode::Semi:
      if (!wasHeld) TryFire();
      break;
    case WeaponFireMode::Burst:
      // A new press while a burst is still running is ignored, so two bursts cannot overlap.
      if (!wasHeld && !burstRoutine.running()) {
        engine::RoutineHandle handle = StartCoroutine(BurstRoutine());
        // A burst that ended at its first attempt leaves no handle behind.
        burstRoutine = handle.running() ? handle : engine::RoutineHandle();
      }
      break;
    case WeaponFireMode::Auto:
      TryFire();
      break;
  }
}

// Runs up to its first wait inside StartCoroutine, so the first shot leaves during the trigger
// call. Releasing the trigger does not cut a burst short.
engine::Routine HitscanWeapon::BurstRoutine() {
  const int shots = config ? std::max(2, config->burstCount) : 3;
  const float delay = config ? ShotInterval(config->roundsPerSecond) : 0.1f;
  for (int i = 0; i < shots; ++i) {
    // A refused attempt with rounds left uses up its turn but the burst goes on; an empty magazine
    // ends it. Three shots from two rounds give two shots, then one dry-fire click, then the
    // break.
    if (!TryFire() && ammoInMagazine < 1) break;
    // No wait follows the last shot, so the handle is released at once and a new press can start
    // another burst.
    if (i < shots - 1) co_await engine::WaitForSeconds(delay);
  }
  burstRoutine = engine::RoutineHandle();
}

WeaponFireMode HitscanWeapon::CycleFireMode() {
  if (!config) return fireMode;
  static constexpr WeaponFireMode kOrder[] = {WeaponFireMode::Auto, WeaponFireMode::Burst, WeaponFireMode::Semi};
  int current = 0;
  for (int i = 0; i < 3; ++i) {
    if (kOrder[i] == fireMode) current = i;
  }
  // The third step wraps round to the current mode. A weapon supporting just semi therefore finds
  // semi again and still raises FireModeChanged; one supporting no mode keeps its mode without an
  // event.
  for (int step = 1; step <= 3; ++step) {
    const WeaponFireMode candidate = kOrder[(current + step) % 3];
    if (config->Supports(candidate)) {
      fireMode = candidate;
      FireModeChanged.Raise(fireMode);
      return fireMode;
    }
  }
  return fireMode;
}

// ---- Firing ----

bool HitscanWeapon::TryFire() {
  // The camera is required even when a muzzle is set, because the shot's direction comes from it.
  if (!config || !aimCamera || reloading) return false;
  const float now = engine::Time::time();
  if (now < nextShotTime) return false;
  if (ammoInMagazine <= 0) {
    // Dry clicks push the same timestamp as shots, so holding the trigger on an empty automatic
    // weapon clicks at intervals instead of on each call.
    nextShotTime = now + kDryFireInterval;
    DryFired.Raise();
    return false;
  }
  --ammoInMagazine;
  AmmoChanged.Raise(ammoInMagazine);
  // Handlers may have replaced or removed the configuration.
  if (!config || !aimCamera) return true;
  // At 8 rounds per second the next shot is possible 0.125 s from now. Set before ShotFired, so a
  // handler that calls TryFire meets the rate gate.
  nextShotTime = now + ShotInterval(config->roundsPerSecond);

  const engine::Vector3 direction = ApplySpread(aimCamera->transform()->forward());
  // The shot starts at the muzzle but takes the camera's direction, so its path runs beside the
  // line of sight and does not converge on it.
  const engine::Vector3 origin = muzzle ? muzzle->position() : aimCamera->transform()->position();
  ShotFired.Raise(origin, direction);
  if (!config) return true;

  // Raised after the spread was drawn, so a shot is widened by the bloom of earlier shots and not
  // by its own.
  bloom = std::min(config->maxBloom, bloom + config->bloomPerShot);
  recoilGrowth = std::min(config->maxRecoilGrowth, recoilGrowth + config->recoilGrowthPerShot);

  if (config->UsesProjectileBallistics()) {
    // The bullet gets this weapon as its first argument; its hit comes back through
    // ResolveBallisticHit, so no damage is worked out here.
    BallisticBulletRuntime::Spawn(this, origin, direction, config->bulletVelocity, config->bulletGravityScale,
                                  config->bulletDrag, config->range, hitMask);
    return true;
  }
  engine::RaycastHit hit;
  if (TryGetNearestHit(origin, direction, hit)) ResolveHit(hit, hit.distance);
  return true;
}

// Needs a configuration; TryFire checks for one first. The angle is a product of factors: 2
// degrees with a 0.9 attachment and 0.48 for aiming gives 0.864 degrees. Crouching and prone
// multiply together if both flags are set.
engine::Vector3 HitscanWeapon::ApplySpread(const engine::Vector3& forward) const {
  float a = config->spreadDegrees * attachments.SpreadMultiplier();
  if (aiming) a *= config->adsSpreadMultiplier;
  // Blends from 1 at rest to the full moving multiplier at speed 1; a multiplier of 1.85 at half
  // speed gives 1.425.
  a *= 1.0f + (config->movingSpreadMultiplier - 1.0f) * engine::Mathf::Clamp01(movement01);
  if (crouching) a *= config->crouchSpreadMultiplier;
  if (prone) a *= config->proneSpreadMultiplier;
  a *= 1.0f + bloom;
  // Two separate draws, pitch first, give a square spread rather than a round one, so a corner
  // shot can stray about 1.41 times the angle. The order of the draws matters for repeatable
  // results from a fixed seed.
  const float pitch = engine::Random::Range(-a, a);
  const float yaw = engine::Random::Range(-a, a);
  // Pitch turns about the shot's own horizontal (right) axis and yaw about world up, so the spread is the same
  // whichever way the shooter faces; turning about the world axes would lose the vertical spread facing along x.
  const engine::Vector3 right = engine::Quaternion::LookRotation(forward) * engine::Vector3::right();
  // The right-hand factor acts first: pitch turns the shot about its original right axis, then yaw
  // swings the result about world up.
  const engine::Quaternion turn =
      engine::Quaternion::AngleAxis(yaw, engine::Vector3::up()) * engine::Quaternion::AngleAxis(pitch, right);
  return (turn * forward).normalized();
}

// Players and bots are root objects, except while aboard the drop plane, which parents them under its cabin; nobody
// fires from there, so the topmost parent is the shooter's own hierarchy.
engine::Transform* HitscanWeapon::OwnerRoot() const {
  if (inventory) return inventory->transform()->root();
  return transform()->root();
}

bool HitscanWeapon::TryGetNearestHit(const engine::Vector3& origin, const engine::Vector3& direction,
                                     engine::RaycastHit& nearestHit) {
  nearestHit = engine::RaycastHit();
  // Considers at most kHitBufferSize hits. The buffer is a member, reused by each ray shot, so its
  // contents are valid just until the next cast.
  const int count = engine::Physics::RaycastNonAlloc(engine::Ray(origin, direction), std::span(hitBuffer),
                                                     config->range, hitMask, engine::QueryTriggerInteraction::Ignore);
  const engine::Transform* ownerRoot = OwnerRoot();
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const engine::RaycastHit& candidate = hitBuffer[static_cast<std::size_t>(i)];
    if (!candidate.collider) continue;
    // The muzzle sits inside the shooter's own hierarchy, so the ray may meet the shooter's
    // colliders first; these are passed over and the search goes on behind them.
    if (ownerRoot && candidate.collider->transform()->IsChildOf(ownerRoot)) continue;
    // The nearest hit is searched for explicitly, so the order of the buffer does not matter. On
    // equal distances the first one found stays.
    if (!found || candidate.distance < nearestHit.distance) {
      nearestHit = candidate;
      found = true;
    }
  }
  return found;
}

void HitscanWeapon::ResolveBallisticHit(const engine::RaycastHit& hit, float travelledDistance) {
  ResolveHit(hit, std::max(0.0f, travelledDistance));
}

void HitscanWeapon::ResolveHit(const engine::RaycastHit& hit, float impactDistance) {
  // Copied before the first event, so later steps do not depend on the caller's hit once handlers
  // have run.
  const engine::Vector3 point = hit.point;
  const engine::Vector3 normal = hit.normal;
  // The collider may not outlive an event handler; keep a handle rather than the raw pointer.
  const engine::Ref<engine::Collider> collider(hit.collider);
  ImpactOccurred.Raise(point, normal);
  if (!config || !collider) return;

  const float baseDamage = config->EvaluateDamage(std::max(0.0f, impactDistance));
  engine::GameObject* target = collider->gameObject();
  auto* identity = target->GetComponentInParent<Networking::NetworkPlayerIdentity>();
  // The region is judged against the networked player's own object when there is one, otherwise
  // against the topmost parent of what was hit.
  const engine::Transform* targetRoot = identity ? identity->transform() : target->transform()->root();
  float multiplier = 1.0f;
  const HitRegion region = HitRegionResolver::Resolve(targetRoot, point, multiplier);
  // A base of 28 with a region multiplier of 2.15 gives 60.2; a base of 200 would give 430 and is
  // cut to 250.
  const float damage = std::clamp(baseDamage * multiplier, 0.0f, kMaxHitDamage);

  float reported = damage;
  bool killed = false;
  // A local player, or one with a blank id, falls through to the local branches below.
  if (identity && !identity->IsLocalPlayer() && !engine::IsBlank(identity->PlayerId())) {
    // A remote player is never damaged here; networking sends the hit on.
    NetworkPlayerHit.Raise(identity->PlayerId(), damage, point);
  } else if (auto* vitals = target->GetComponentInParent<Player::PlayerVitals>()) {
    const engine::Ref<Player::PlayerVitals> vitalsRef(vitals);
    // Health is read before and after so that the reported figure is what was really lost: a hit
    // of 60.2 of which armour absorbs 20 reports 40.2.
    const float before = vitals->Health();
    vitals->ApplyRegionalDamage(damage, region, point, normal, gameObject());
    // A target destroyed by its own death handling counts as killed with all its health lost.
    const float after = vitalsRef ? vitalsRef->Health() : 0.0f;
    reported = std::max(0.0f, before - after);
    killed = !vitalsRef || !vitalsRef->IsAlive();
    HitConfirmed.Raise(reported, point, killed);
  } else if (auto* damageable = target->GetComponentInParent<IDamageable>()) {
    damageable->ApplyDamage(damage, point, normal, gameObject());
    // This branch reads no health back, so it reports the full damage and no kill.
    HitConfirmed.Raise(damage, point, false);
  } else {
    // Plain scenery ends here; ImpactOccurred was its only event.
    return;
  }
  DetailedHitConfirmed.Raise(region, reported, point, killed);
}

// ---- Reload ----

bool HitscanWeapon::BeginReload() {
  if (reloading || !config || ammoInMagazine >= MagazineCapacity() || !inventory) return false;
  // The reserve that would feed this reload: this weapon's own pool.
  if (inventory->GetReserveAmmoFor(this) <= 0) return false;
  StartCoroutine(ReloadRoutine());
  // The routine has already run to its wait, so the flag is normally set. Returning it instead of
  // true also covers a ReloadStarted handler that ended the reload, for example through
  // ReplaceConfig.
  return reloading;
}

engine::Routine HitscanWeapon::ReloadRoutine() {
  reloading = true;
  ReloadStarted.Raise();
  // The multiplier is read once, at the start: 2 s at 1.05 waits 2.1 s, and later attachment
  // changes do not alter a running reload.
  co_await engine::WaitForSeconds(std::max(0.1f, attachments.ReloadMultiplier() * reloadDuration));
  // Rounds move only after the wait, so an interrupted reload costs no reserve. The result is
  // ignored, and ReloadFinished follows even when nothing was moved.
  ReloadInstant();
  reloading = false;
  ReloadFinished.Raise();
}

bool HitscanWeapon::ReloadInstant() {
  if (!config || ammoInMagazine >= MagazineCapacity() || !inventory) return false;
  // Asks for just the missing rounds and accepts fewer: 25 of 30 with a reserve of 3 ends at 28.
  const int taken = inventory->ConsumeReserveAmmoFor(this, MagazineCapacity() - ammoInMagazine);
  if (taken <= 0) return false;
  ammoInMagazine += taken;
  AmmoChanged.Raise(ammoInMagazine);
  return true;
}

// ---- Attachments ----

bool HitscanWeapon::SupportsAttachment(AttachmentSlot slot) const {
  if (!config) return false;
  switch (slot) {
    case AttachmentSlot::Optic:
      return config->supportsOptic;
    case AttachmentSlot::Muzzle:
      return config->supportsMuzzle;
    case AttachmentSlot::Magazine:
      return config->supportsMagazine;
    case AttachmentSlot::Grip:
      return config->supportsGrip;
  }
  return false;
}

// Raises no event; both callers raise AmmoChanged afterwards. Dropping from a capacity of 40 to 30
// with 40 loaded puts 10 rounds back.
void HitscanWeapon::TrimMagazineToCapacity() {
  const int capacity = MagazineCapacity();
  if (ammoInMagazine <= capacity) return;
  const int excess = ammoInMagazine - capacity;
  ammoInMagazine = capacity;
  if (inventory && config) inventory->AddAmmo(config->ammoClass, excess);
}

bool HitscanWeapon::TryEquipAttachment(Attachment definition) {
  // The slot is read here because the next line moves the definition away.
  if (!definition || !config || !SupportsAttachment(definition->slot)) return false;
  if (!attachments.Equip(std::move(definition))) return false;
  TrimMagazineToCapacity();
  AmmoChanged.Raise(ammoInMagazine);
  return true;
}

bool HitscanWeapon::TryDetachAttachment(AttachmentSlot slot, Attachment& removed) {
  // Fetched before Unequip so the caller still receives it. The configuration's slot support is
  // not asked, so an attachment can come off even where it could not be fitted.
  removed = attachments.Get(slot);
  if (!removed) return false;
  attachments.Unequip(slot);
  TrimMagazineToCapacity();
  AmmoChanged.Raise(ammoInMagazine);
  return true;
}

}  // namespace Zor::Combat
