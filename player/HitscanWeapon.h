#pragma once
// HitscanWeapon: the weapon of a player or bot, on its own object below the owner with a "Muzzle" child. Holds the
// magazine, gates the fire rate and the fire mode, computes spread, bloom and recoil growth, fires an instant ray or a
// simulated bullet, reloads from the owner's inventory, keeps the fitted attachments and turns each hit into damage
// on the target, or, for a remote networked player, into a NetworkPlayerHit for networking to send. Callers drive
// it; its events are its output. The game clock is the engine's scaled time. Main thread only.
#include <array>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "player/AttachmentSlot.h"
#include "player/HitRegion.h"
#include "player/WeaponAttachmentRuntime.h"
#include "player/WeaponConfig.h"
#include "player/WeaponFireMode.h"

namespace Zor::Inventory {
class PlayerInventory;
}

namespace Zor::Combat {

class HitscanWeapon : public engine::Behaviour {
  ZOR_COMPONENT(HitscanWeapon)
 public:
  using ConfigPtr = std::shared_ptr<const WeaponConfig>;
  using Attachment = std::shared_ptr<const WeaponAttachmentDefinition>;

  static constexpr int kHitBufferSize = 64;
  /// Shortest interval between two dry-fire clicks, seconds.
  static constexpr float kDryFireInterval = 0.22f;
  /// Damage of one hit after the region multiplier is clamped to 0..this.
  static constexpr float kMaxHitDamage = 250.0f;

  // Properties.
  int AmmoInMagazine() const { return ammoInMagazine; }
  bool IsReloading() const { return reloading; }
  bool IsAiming() const { return aiming; }
  bool IsTriggerHeld() const { return triggerHeld; }
  const ConfigPtr& Config() const { return config; }
  WeaponFireMode FireMode() const { return fireMode; }
  /// 0 without a configuration, else max(1, magazineSize + the attachments' extra capacity).
  int MagazineCapacity() const;
  /// The muzzle's position, else the aim camera's, else this object's.
  engine::Vector3 MuzzlePosition() const;
  /// The aim camera's forward direction, else this object's.
  engine::Vector3 AimDirection() const;
  /// Configured recoil x recoil growth x the attachments' multiplier; 0 without a configuration.
  float CurrentVerticalRecoil() const;
  float CurrentHorizontalRecoil() const;
  /// The current bloom and recoil growth factor.
  float Bloom() const { return bloom; }
  float RecoilGrowth() const { return recoilGrowth; }
  const WeaponAttachmentRuntime& Attachments() const { return attachments; }

  // Operations.
  /// Binds the configuration, camera, muzzle and inventory (found among the parents when null); fills the magazine
  /// (attachment extras included), resets bloom and recoil and the fire mode, then AmmoChanged.
  void Configure(ConfigPtr weaponConfig, engine::Camera* camera, engine::Transform* muzzleTransform,
                 Inventory::PlayerInventory* ownerInventory);
  /// Swaps the configuration (false for none): stops a burst or reload silently, optionally clears the attachments,
  /// fills the magazine to magazineSize, resets the weapon state, then AmmoChanged and FireModeChanged.
  bool ReplaceConfig(ConfigPtr weaponConfig, bool clearAttachments);
  /// Fits the given attachments whose slots the configuration supports and sets the magazine (a negative or too large
  /// count gives a full one), then AmmoChanged. Nothing without a configuration.
  void RestorePickupState(int magazineAmmo, Attachment optic, Attachment muzzleAttachment, Attachment magazine,
                          Attachment grip);
  void SetAimState(bool value) { aiming = value; }
  /// Stance flags and the normalised movement speed (clamped to 0..1), for spread.
  void SetMovementState(float normalizedSpeed, bool isCrouching, bool isProne);
  /// Trigger press (held) or release; fires according to the fire mode.
  void SetTriggerState(bool held);
  /// The next supported mode in the order Auto, Burst, Semi; FireModeChanged.
  WeaponFireMode CycleFireMode();
  /// One shot if ready; true exactly when a shot left the weapon.
  bool TryFire();
  /// Starts a timed reload; false without side effects when one cannot start.
  bool BeginReload();
  /// Moves reserve rounds into the magazine at once.
  bool ReloadInstant();
  /// The configuration's support flag for the slot; false without one or for a value outside 0 to 3.
  bool SupportsAttachment(AttachmentSlot slot) const;
  /// Fits an attachment; a shrunken magazine returns its excess rounds to the inventory. AmmoChanged on success.
  bool TryEquipAttachment(Attachment definition);
  /// Removes the attachment of a slot into `removed` (always set; none on failure).
  bool TryDetachAttachment(AttachmentSlot slot, Attachment& removed);
  /// The attachment in the slot, or none.
  Attachment GetAttachment(AttachmentSlot slot) const { return attachments.Get(slot); }
  /// Called by a simulated bullet on its hit: resolved as a ray hit at the path length flown (at least 0).
  void ResolveBallisticHit(const engine::RaycastHit& hit, float travelledDistance);

  // Events (arguments in order).
  engine::Event<int> AmmoChanged;                                               ///< rounds in the magazine
  engine::Event<engine::Vector3, engine::Vector3> ShotFired;                    ///< origin, unit direction
  engine::Event<std::string, float, engine::Vector3> NetworkPlayerHit;          ///< player id, damage, point
  engine::Event<float, engine::Vector3, bool> HitConfirmed;                     ///< damage dealt, point, killed
  engine::Event<engine::Vector3, engine::Vector3> ImpactOccurred;               ///< point, surface normal
  engine::Event<HitRegion, float, engine::Vector3, bool> DetailedHitConfirmed;  ///< region, damage, point, killed
  engine::Event<> ReloadStarted;
  engine::Event<> ReloadFinished;
  engine::Event<> DryFired;
  engine::Event<WeaponFireMode> FireModeChanged;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  // Authored or bound by Configure.
  ConfigPtr config;
  engine::Ref<engine::Transform> muzzle;
  engine::Ref<engine::Camera> aimCamera;
  engine::LayerMask hitMask = engine::LayerMask::Everything();
  engine::Ref<Inventory::PlayerInventory> inventory;
  float reloadDuration = 1.65f;  ///< at least 0.1; overwritten from the configuration
  WeaponAttachmentRuntime attachments;

  // The inventory is not in the table: a copy finds its own among its parents at creation (the inventory's header
  // includes this one, so its type is incomplete here).
  ZOR_FIELDS(config, muzzle, aimCamera, hitMask, reloadDuration, attachments)

 private:
  void ResolveDefaultFireMode();
  engine::Vector3 ApplySpread(const engine::Vector3& forward) const;
  bool TryGetNearestHit(const engine::Vector3& origin, const engine::Vector3& direction,
                        engine::RaycastHit& nearestHit);
  void ResolveHit(const engine::RaycastHit& hit, float impactDistance);
  /// Cuts the magazine to the capacity, returning the excess to the inventory's pool.
  void TrimMagazineToCapacity();
  engine::Transform* OwnerRoot() const;
  engine::Routine BurstRoutine();
  engine::Routine ReloadRoutine();

  std::array<engine::RaycastHit, kHitBufferSize> hitBuffer{};
  int ammoInMagazine = 0;
  float nextShotTime = 0.0f;
  bool reloading = false;
  bool aiming = false;
  bool crouching = false;
  bool prone = false;
  float movement01 = 0.0f;
  float bloom = 0.0f;
  float recoilGrowth = 1.0f;
  bool triggerHeld = false;
  engine::RoutineHandle burstRoutine;
  WeaponFireMode fireMode = WeaponFireMode::Semi;
};

}  // namespace Zor::Combat
