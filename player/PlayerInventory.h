#pragma once
// PlayerInventory: what a player or bot carries: two weapon slots with one active weapon, five reserve ammunition
// pools, medical kits, three kinds of grenades and a carry weight limited by a capacity the backpack raises. Decides
// which loot may be taken, applies pickups (swapping the weapon in hand), switches weapons, feeds reloads, hands
// grenades to the throwable controller and runs the timed medical-kit heal. Sits on the player's root object next to
// the vitals and equipment. Refusals return false and change nothing; nothing is logged. Main thread only.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/AmmoClass.h"
#include "player/AttachmentSlot.h"
#include "player/HitscanWeapon.h"
#include "player/InventoryItem.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerVitals.h"
#include "player/ThrowableKind.h"

namespace Zor::Inventory {

class PlayerInventory : public engine::Behaviour {
  ZOR_COMPONENT(PlayerInventory)
 public:
  using Item = std::shared_ptr<InventoryItem>;
  using Weapon = Combat::HitscanWeapon;

  /// Weight of one reserve round, one medical kit and one grenade.
  static constexpr float kRoundWeight = 0.08f;
  static constexpr float kMedkitWeight = 10.0f;
  static constexpr float kThrowableWeight = 4.0f;
  /// A medical kit is refused at this much health or more (absolute points).
  static constexpr float kFullHealthForMedkit = 99.9f;

  // Slots and reserves.
  Weapon* PrimaryWeapon() const { return primaryWeapon.get(); }
  Weapon* SecondaryWeapon() const { return secondaryWeapon.get(); }
  /// The weapon in hand; null for empty hands.
  Weapon* ActiveWeapon() const { return activeWeapon_.get(); }
  Player::PlayerEquipment* Equipment() const { return equipment.get(); }
  int LightAmmo() const { return lightAmmo; }
  int MediumAmmo() const { return mediumAmmo; }
  int HeavyAmmo() const { return heavyAmmo; }
  int ShellAmmo() const { return shellAmmo; }
  int MagnumAmmo() const { return magnumAmmo; }
  /// Reserve of the slot's weapon (0 for an empty slot).
  int PrimaryAmmo() const { return GetReserveAmmoFor(PrimaryWeapon()); }
  int SecondaryAmmo() const { return GetReserveAmmoFor(SecondaryWeapon()); }
  int Medkits() const { return medkits_; }
  int FragGrenades() const { return fragGrenades_; }
  int SmokeGrenades() const { return smokeGrenades_; }
  int Flashbangs() const { return flashbangs_; }
  int Throwables() const { return fragGrenades_ + smokeGrenades_ + flashbangs_; }
  /// baseCarryCapacity plus the backpack bonus.
  float CarryCapacity() const;
  /// 0.08 per reserve round, 10 per medical kit, 4 per grenade.
  float CurrentCarryWeight() const;
  /// The item's weight when above 0, else by type: Ammo max(1, rounds) x 0.08, Medkit 10, Throwable max(1, count) x 4,
  /// other types 0.
  static float PickupWeight(const InventoryItem& item);

  // Heal state.
  bool IsHealing() const { return isHealing_; }
  float HealProgress01() const { return healProgress01_; }
  /// max(0, medkitUseSeconds x (1 - progress)) while healing, else 0.
  float HealSecondsRemaining() const;

  // Pickups.
  /// Whether the item may be taken now (see the per-type rules in the .cpp); false for none.
  bool CanPickup(const Item& item) const;
  /// Applies a pickup: InventoryChanged and ItemPickedUp on success. A weapon swap hands back the weapon that was in
  /// hand as a new item in `replacedWeapon` (none otherwise).
  bool TryPickup(const Item& item, Item& replacedWeapon);
  bool TryPickup(const Item& item);

  // Weapons and ammunition.
  /// Primary <-> secondary (an empty slot gives empty hands); nothing when both are empty or the weapon in hand
  /// reloads. InventoryChanged always, WeaponSwitched when the weapon in hand changed.
  void SwitchWeapon();
  /// The active weapon's BeginReload; false with empty hands.
  bool TryReloadActiveWeapon();
  /// The pool of the weapon's class (Medium without a configuration); 0 for no weapon.
  int GetReserveAmmoFor(const Weapon* weapon) const;
  int GetReserveAmmoForActiveWeapon() const { return GetReserveAmmoFor(ActiveWeapon()); }
  /// Takes up to `requested` rounds from the weapon's pool; returns how many (InventoryChanged when above 0).
  int ConsumeReserveAmmoFor(const Weapon* weapon, int requested);
  /// Grows a pool (no upper limit); nothing for amount <= 0.
  void AddAmmo(Combat::AmmoClass ammoClass, int amount);
  /// To the active weapon's pool; nothing with empty hands.
  void AddAmmo(int amount);
  int GetAmmoForClass(Combat::AmmoClass ammoClass) const;

  // Grenades.
  int GetThrowableCount(Combat::ThrowableKind kind) const;
  bool TryConsumeThrowable(Combat::ThrowableKind kind);
  /// Adds up to the room left under maxThrowables; the surplus is lost.
  void AddThrowables(Combat::ThrowableKind kind, int amount);

  /// Exchanges the attachments of one slot between the two weapons, rolling back on any refusal.
  bool TryToggleAttachmentBetweenWeapons(Combat::AttachmentSlot slot);

  // Timed heal.
  /// Starts the heal (the kit is used at completion); false while healing, without kits or vitals, dead, or at 99.9
  /// health or more.
  bool TryUseMedkit();
  /// Cancels a running heal (HealingCancelled, InventoryChanged); nothing otherwise.
  void CancelHealing();

  /// Sets both slots, the two reserves (everything else emptied), the medical kits (0..maxMedkits) and makes the
  /// primary (else the secondary) active. Grenades are kept.
  void ConfigureStarterLoadout(Weapon* primary, Weapon* secondary, int primaryReserve, int secondaryReserve,
                               int medkits);
  /// Sets the medical kit count (clamped to 0..maxMedkits) without raising an event; the caller raises one.
  void SetMedkitCount(int medkits);

  // Events.
  engine::Event<> InventoryChanged;
  engine::Event<Item> ItemPickedUp;
  engine::Event<> MedkitUsed;
  engine::Event<> WeaponSwitched;
  engine::Event<> HealingStarted;
  engine::Event<> HealingCancelled;
  engine::Event<> HealingCompleted;

  void Awake() override;
  void OnDisable() override;

  // Authored values.
  engine::Ref<Weapon> primaryWeapon;
  engine::Ref<Weapon> secondaryWeapon;
  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<Player::PlayerEquipment> equipment;
  float medkitHealAmount = 45.0f;
  float medkitUseSeconds = 5.0f;        ///< at least 0.5
  float healMovementTolerance = 0.08f;  ///< metres of horizontal drift while healing; at least 0.01
  int maxMedkits = 5;
  float baseCarryCapacity = 100.0f;  ///< at least 20
  int maxThrowables = 6;             ///< at least 0
  // Ammo reserves.
  int lightAmmo = 0;
  int mediumAmmo = 0;
  int heavyAmmo = 0;
  int shellAmmo = 0;
  int magnumAmmo = 0;

  ZOR_FIELDS(primaryWeapon, secondaryWeapon, vitals, equipment, medkitHealAmount, medkitUseSeconds,
             healMovementTolerance, maxMedkits, baseCarryCapacity, maxThrowables, lightAmmo, mediumAmmo, heavyAmmo,
             shellAmmo, magnumAmmo)

 private:
  int& Pool(Combat::AmmoClass ammoClass);
  int Pool(Combat::AmmoClass ammoClass) const;
  static Combat::AmmoClass ClassOf(const Weapon* weapon, Combat::AmmoClass fallback);
  int& ThrowableCount(Combat::ThrowableKind kind);
  bool Fits(const InventoryItem& item) const;
  int MaxThrowables() const;
  /// Makes `weapon` (or none) the weapon in hand, showing it and hiding the other slot's; InventoryChanged.
  void ActivateWeapon(Weapon* weapon);
  bool ApplyPickup(const InventoryItem& item, Item& replacedWeapon);
  bool SwapWeapon(const InventoryItem& item, Item& replacedWeapon);
  float HealDuration() const;
  void FinishHealingState();
  void CancelHealingFromRoutine();
  engine::Routine HealRoutine();

  engine::Ref<Weapon> activeWeapon_;
  int medkits_ = 0;
  int fragGrenades_ = 0;
  int smokeGrenades_ = 0;
  int flashbangs_ = 0;
  bool isHealing_ = false;
  float healProgress01_ = 0.0f;
  engine::RoutineHandle healRoutine_;
  engine::Vector3 healStartPosition_;
};

}  // namespace Zor::Inventory
