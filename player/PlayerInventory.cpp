/*
 * Keeps what a player carries and enforces the limits on it: two weapon slots with one active,
 * five ammunition pools, medkits and three kinds of grenade, while armour and gear are passed on
 * to the vitals and the equipment. A pickup is first checked without side effects, then applied,
 * then announced. Weapons draw reserve rounds from the pool of their configured class. A medkit
 * heals through a coroutine that runs across frames and stops on movement, death or disabling.
 * InventoryChanged signals changes and can be raised more than once in one operation.
 */
#include "player/PlayerInventory.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Inventory {

using Combat::AmmoClass;
using Combat::ThrowableKind;

// ---- Pools and weights ----

int& PlayerInventory::Pool(AmmoClass ammoClass) {
  // Returned by reference so that callers add and take in place. Medium has no case of its own and
  // shares the default branch with any unlisted value.
  switch (ammoClass) {
    case AmmoClass::Light:
      return lightAmmo;
    case AmmoClass::Heavy:
      return heavyAmmo;
    case AmmoClass::Shell:
      return shellAmmo;
    case AmmoClass::Magnum:
      return magnumAmmo;
    default:
      return mediumAmmo;
  }
}

int PlayerInventory::Pool(AmmoClass ammoClass) const { return const_cast<PlayerInventory*>(this)->Pool(ammoClass); }

AmmoClass PlayerInventory::ClassOf(const Weapon* weapon, AmmoClass fallback) {
  return weapon && weapon->Config() ? weapon->Config()->ammoClass : fallback;
}

int& PlayerInventory::ThrowableCount(ThrowableKind kind) {
  switch (kind) {
    case ThrowableKind::Flash:
      return flashbangs_;
    case ThrowableKind::Smoke:
      return smokeGrenades_;
    default:
      return fragGrenades_;
  }
}

int PlayerInventory::MaxThrowables() const { return std::max(0, maxThrowables); }

float PlayerInventory::CarryCapacity() const {
  const float bonus = equipment ? equipment->CarryCapacityBonus() : 0.0f;
  // The base is raised to at least 20 before the bonus is added: a base of 5 with a level-2
  // backpack gives 20 + 100 = 120.
  return std::max(20.0f, baseCarryCapacity) + bonus;
}

float PlayerInventory::CurrentCarryWeight() const {
  const int rounds = lightAmmo + mediumAmmo + heavyAmmo + shellAmmo + magnumAmmo;
  return kRoundWeight * static_cast<float>(rounds) + kMedkitWeight * static_cast<float>(medkits_) +
         kThrowableWeight * static_cast<float>(Throwables());
}

float PlayerInventory::PickupWeight(const InventoryItem& item) {
  // A positive weight on the item replaces the computed one. Below, an amount under 1 counts as 1,
  // and types not listed weigh 0.
  if (item.weight > 0.0f) return item.weight;
  switch (item.type) {
    case InventoryItemType::Ammo:
      return static_cast<float>(std::max(1, item.ammoAmount)) * kRoundWeight;
    case InventoryItemType::Medkit:
      return kMedkitWeight;
    case InventoryItemType::Throwable:
      return static_cast<float>(std::max(1, item.throwableAmount)) * kThrowableWeight;
    default:
      return 0.0f;
  }
}

bool PlayerInventory::Fits(const InventoryItem& item) const {
  const float weight = PickupWeight(item);
  // A weightless item fits even when the player is over capacity. The 0.001 absorbs float rounding
  // when a load should reach the limit exactly.
  return weight <= 0.0f || CurrentCarryWeight() + weight <= CarryCapacity() + 0.001f;
}

float PlayerInventory::HealSecondsRemaining() const {
  return isHealing_ ? std::max(0.0f, medkitUseSeconds * (1.0f - healProgress01_)) : 0.0f;
}

// ---- Lifecycle ----

void PlayerInventory::Awake() {
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  if (!equipment) equipment = GetComponent<Player::PlayerEquipment>();
  if (!equipment) equipment = gameObject()->AddComponent<Player::PlayerEquipment>();
  ActivateWeapon(primaryWeapon ? primaryWeapon.get() : secondaryWeapon.get());
}

void PlayerInventory::OnDisable() {
  if (!isHealing_) return;
  // Ends the heal silently: unlike CancelHealing it raises no event. The medkit is kept, because
  // it is spent only at completion.
  StopCoroutine(healRoutine_);
  healRoutine_ = engine::RoutineHandle();
  isHealing_ = false;
  healProgress01_ = 0.0f;
}

void PlayerInventory::ActivateWeapon(Weapon* weapon) {
  activeWeapon_ = weapon;
  for (Weapon* slot : {primaryWeapon.get(), secondaryWeapon.get()}) {
    if (!slot) continue;
    // Both slots are visited, so the pass that shows the new weapon also hides the old one. A null
    // weapon hides both.
    const bool shown = slot == weapon;
    slot->SetEnabled(shown);
    for (engine::Renderer* renderer : slot->GetComponentsInChildren<engine::Renderer>(true))
      renderer->SetEnabled(shown);
  }
  InventoryChanged.Raise();
}

// ---- Pickups ----

bool PlayerInventory::CanPickup(const Item& item) const {
  if (!item) return false;
  switch (item->type) {
    case InventoryItemType::Weapon:
      return ActiveWeapon() && item->weaponConfig;
    case InventoryItemType::Ammo:
      return Fits(*item);
    case InventoryItemType::Medkit:
      return medkits_ < maxMedkits && Fits(*item);
    case InventoryItemType::Armor:
      return true;
    case InventoryItemType::Helmet:
      // An equal level passes because a picked-up helmet comes with full durability. The same
      // holds for vests; a backpack has no durability and must be strictly better.
      return equipment && item->equipmentLevel >= 1 && item->equipmentLevel >= equipment->HelmetLevel();
    case InventoryItemType::Vest:
      return equipment && item->equipmentLevel >= 1 && item->equipmentLevel >= equipment->VestLevel();
    case InventoryItemType::Backpack:
      return equipment && item->equipmentLevel > equipment->BackpackLevel();
    case InventoryItemType::Attachment:
      return ActiveWeapon() && item->attachment;
    case InventoryItemType::Throwable:
      return Throwables() < MaxThrowables() && Fits(*item);
  }
  return false;
}

bool PlayerInventory::TryPickup(const Item& item) {
  Item replaced;
  return TryPickup(item, replaced);
}

bool PlayerInventory::TryPickup(const Item& item, Item& replacedWeapon) {
  // Cleared up front so that a refusal does not leave the caller with an old value.
  replacedWeapon = nullptr;
  if (!CanPickup(item)) return false;
  // Passing CanPickup is no guarantee: the weapon, the attachment, the equipment or missing vitals
  // can still refuse here, and then nothing is announced.
  if (!ApplyPickup(*item, replacedWeapon)) {
    replacedWeapon = nullptr;
    return false;
  }
  InventoryChanged.Raise();
  ItemPickedUp.Raise(item);
  return true;
}

bool PlayerInventory::ApplyPickup(const InventoryItem& item, Item& replacedWeapon) {
  // Expects CanPickup to have passed, since the gear and attachment cases dereference equipment
  // and the active weapon without a check of their own.
  switch (item.type) {
    case InventoryItemType::Weapon:
      return SwapWeapon(item, replacedWeapon);
    case InventoryItemType::Ammo:
      AddAmmo(item.ammoClass, item.ammoAmount);
      return true;
    case InventoryItemType::Medkit:
      ++medkits_;
      return true;
    case InventoryItemType::Armor:
      // Without vitals the armour would be lost: refuse instead.
      if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
      if (!vitals) return false;
      vitals->AddArmor(item.armorAmount);
      return true;
    case InventoryItemType::Helmet:
      return equipment->EquipHelmet(item.equipmentLevel, -1.0f);
    case InventoryItemType::Vest:
      return equipment->EquipVest(item.equipmentLevel, -1.0f);
    case InventoryItemType::Backpack:
      return equipment->EquipBackpack(item.equipmentLevel);
    case InventoryItemType::Attachment:
      return ActiveWeapon()->TryEquipAttachment(item.attachment);
    case InventoryItemType::Throwable:
      AddThrowables(item.throwableKind, std::max(1, item.throwableAmount));
      return true;
  }
  return false;
}

bool PlayerInventory::SwapWeapon(const InventoryItem& item, Item& replacedWeapon) {
  Weapon* active = ActiveWeapon();
  if (!active || !item.weaponConfig) return false;
  // Captured before ReplaceConfig changes the weapon, since the replaced item has to describe the
  // old one. It is handed out at the end, so a failed replacement leaves the output untouched.
  Item captured = WeaponLootCodec::CaptureWeapon(active);
  if (!active->ReplaceConfig(item.weaponConfig, true)) return false;
  active->RestorePickupState(item.weaponMagazineAmmo, item.weaponOptic, item.weaponMuzzle, item.weaponMagazine,
                             item.weaponGrip);
  if (item.ammoAmount > 0) AddAmmo(item.weaponConfig->ammoClass, item.ammoAmount);
  replacedWeapon = std::move(captured);
  return true;
}

// ---- Weapons and ammunition ----

void PlayerInventory::SwitchWeapon() {
  Weapon* primary = PrimaryWeapon();
  Weapon* secondary = SecondaryWeapon();
  Weapon* active = ActiveWeapon();
  if (!primary && !secondary) return;
  if (active && active->IsReloading()) return;
  Weapon* next = active == primary ? secondary : primary;
  ActivateWeapon(next);
  if (next != active) WeaponSwitched.Raise();
}

bool PlayerInventory::TryReloadActiveWeapon() {
  Weapon* active = ActiveWeapon();
  return active && active->BeginReload();
}

int PlayerInventory::GetReserveAmmoFor(const Weapon* weapon) const {
  if (!weapon) return 0;
  // Medium stands in for a weapon without a config, here and in ConsumeReserveAmmoFor, so the
  // reported reserve is the one that gets drawn from.
  return Pool(ClassOf(weapon, AmmoClass::Medium));
}

int PlayerInventory::ConsumeReserveAmmoFor(const Weapon* weapon, int requested) {
  if (!weapon || requested <= 0) return 0;
  int& pool = Pool(ClassOf(weapon, AmmoClass::Medium));
  if (pool <= 0) return 0;
  // Hands out what is there: asking for 30 with 12 left returns 12 and empties the pool, so the
  // caller must load the result, not the request.
  const int taken = std::min(pool, requested);
  pool -= taken;
  InventoryChanged.Raise();
  return taken;
}

void PlayerInventory::AddAmmo(AmmoClass ammoClass, int amount) {
  if (amount <= 0) return;
  Pool(ammoClass) += amount;
  InventoryChanged.Raise();
}

void PlayerInventory::AddAmmo(int amount) {
  Weapon* active = ActiveWeapon();
  if (!active) return;
  AddAmmo(ClassOf(active, AmmoClass::Medium), amount);
}

int PlayerInventory::GetAmmoForClass(AmmoClass ammoClass) const { return Pool(ammoClass); }

// ---- Grenades ----

int PlayerInventory::GetThrowableCount(ThrowableKind kind) const {
  return const_cast<PlayerInventory*>(this)->ThrowableCount(kind);
}

bool PlayerInventory::TryConsumeThrowable(ThrowableKind kind) {
  int& count = ThrowableCount(kind);
  if (count <= 0) return false;
  --count;
  InventoryChanged.Raise();
  return true;
}

void PlayerInventory::AddThrowables(ThrowableKind kind, int amount) {
  // The room is shared by the three kinds: with a limit of 4 and 3 carried, adding 2 smoke
  // grenades stores 1 and discards the other.
  const int room = MaxThrowables() - Throwables();
  if (amount <= 0 || room <= 0) return;
  ThrowableCount(kind) += std::min(room, amount);
  InventoryChanged.Raise();
}

// ---- Attachment exchange ----

bool PlayerInventory::TryToggleAttachmentBetweenWeapons(Combat::AttachmentSlot slot) {
  Weapon* primary = PrimaryWeapon();
  Weapon* secondary = SecondaryWeapon();
  if (!primary || !secondary) return false;
  // If one weapon has the slot empty, the attachment moves over; if both have it filled, they are
  // exchanged.
  Weapon* source = ActiveWeapon() ? ActiveWeapon() : primary;
  Weapon* other = source == primary ? secondary : primary;

  const Weapon::Attachment sourceOwn = source->GetAttachment(slot);
  const Weapon::Attachment otherOwn = other->GetAttachment(slot);
  if (!sourceOwn && !otherOwn) return false;
  // Support is checked before anything is detached, so a mismatch changes nothing.
  if (sourceOwn && !other->SupportsAttachment(slot)) return false;
  if (otherOwn && !source->SupportsAttachment(slot)) return false;

  Weapon::Attachment fromSource;
  Weapon::Attachment fromOther;
  if (sourceOwn && !source->TryDetachAttachment(slot, fromSource)) return false;
  if (otherOwn && !other->TryDetachAttachment(slot, fromOther)) {
    if (fromSource) source->TryEquipAttachment(fromSource);
    return false;
  }

  const bool otherTook = fromSource && other->TryEquipAttachment(fromSource);
  const bool sourceTook = fromOther && source->TryEquipAttachment(fromOther);
  // A half-finished exchange is undone: accepted pieces come out first to free the slots, then
  // each original is offered back to the weapon it came from.
  if ((fromSource && !otherTook) || (fromOther && !sourceTook)) {
    Weapon::Attachment discarded;
    if (otherTook) other->TryDetachAttachment(slot, discarded);
    if (sourceTook) source->TryDetachAttachment(slot, discarded);
    if (fromSource) source->TryEquipAttachment(fromSource);
    if (fromOther) other->TryEquipAttachment(fromOther);
    return false;
  }
  InventoryChanged.Raise();
  return true;
}

// ---- Timed heal ----

float PlayerInventory::HealDuration() const { return std::max(0.5f, medkitUseSeconds); }

bool PlayerInventory::TryUseMedkit() {
  if (isHealing_ || medkits_ <= 0) return false;
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  if (!vitals || !vitals->IsAlive() || vitals->Health() >= kFullHealthForMedkit) return false;
  // Position, progress and flag are set before StartCoroutine because the routine measures
  // movement against this position from its first step.
  healStartPosition_ = transform()->localPosition();
  healProgress01_ = 0.0f;
  isHealing_ = true;
  engine::RoutineHandle handle = StartCoroutine(HealRoutine());
  if (!handle.running()) {
    // An inactive object runs no routine: nothing started.
    isHealing_ = false;
    return false;
  }
  healRoutine_ = handle;
  HealingStarted.Raise();
  InventoryChanged.Raise();
  return true;
}

void PlayerInventory::FinishHealingState() {
  healRoutine_ = engine::RoutineHandle();
  isHealing_ = false;
}

void PlayerInventory::CancelHealingFromRoutine() {
  // The state is reset before the events, so a listener that checks it or starts another heal
  // finds none running.
  FinishHealingState();
  healProgress01_ = 0.0f;
  HealingCancelled.Raise();
  InventoryChanged.Raise();
}

void PlayerInventory::CancelHealing() {
  if (!isHealing_) return;
  // Here the caller is outside the routine, which has to be stopped first; the routine itself does
  // the same cleanup and then ends with co_return.
  StopCoroutine(healRoutine_);
  CancelHealingFromRoutine();
}

engine::Routine PlayerInventory::HealRoutine() {
  const float duration = HealDuration();
  const float tolerance = std::max(0.01f, healMovementTolerance);
  float elapsed = 0.0f;
  while (true) {
    // Tested before movement, so a heal whose time is up completes even if the player moved in the
    // last frame.
    if (elapsed >= duration) {
      FinishHealingState();
      healProgress01_ = 1.0f;
      // Checked again because the medkit is not reserved at the start: if SetMedkitCount has
      // emptied the stock meanwhile, the heal ends without health, MedkitUsed or HealingCompleted.
      if (medkits_ > 0 && vitals && vitals->IsAlive()) {
        --medkits_;
        vitals->Heal(medkitHealAmount);
        MedkitUsed.Raise();
        HealingCompleted.Raise();
      }
      // The heal state changed either way.
      InventoryChanged.Raise();
      // Progress reads 1 while the listeners above run and falls back to 0 afterwards.
      healProgress01_ = 0.0f;
      co_return;
    }
    const engine::Vector3 now = transform()->localPosition();
    const float dx = now.x - healStartPosition_.x;
    const float dz = now.z - healStartPosition_.z;
    // Height is left out: dx 0.3 and dz 0.4 make a distance of 0.5 from the start, while moving
    // straight up counts for nothing.
    if (!vitals || !vitals->IsAlive() || std::sqrt(dx * dx + dz * dz) > tolerance) {
      CancelHealingFromRoutine();
      co_return;
    }
    elapsed += engine::Time::deltaTime();
    healProgress01_ = engine::Mathf::Clamp01(elapsed / duration);
    co_await engine::NextFrame();
  }
}

// ---- Starter loadout ----

void PlayerInventory::SetMedkitCount(int medkits) { medkits_ = std::clamp(medkits, 0, std::max(0, maxMedkits)); }

void PlayerInventory::ConfigureStarterLoadout(Weapon* primary, Weapon* secondary, int primaryReserve,
                                              int secondaryReserve, int medkits) {
  primaryWeapon = primary;
  secondaryWeapon = secondary;
  // Emptied first, then filled with += because both weapons may share a class: reserves of 30 and
  // 20 then give 50 in one pool.
  lightAmmo = mediumAmmo = heavyAmmo = shellAmmo = magnumAmmo = 0;
  Pool(ClassOf(primary, AmmoClass::Medium)) += std::max(0, primaryReserve);
  Pool(ClassOf(secondary, AmmoClass::Light)) += std::max(0, secondaryReserve);
  medkits_ = std::clamp(medkits, 0, std::max(0, maxMedkits));
  // Comes last because it raises InventoryChanged, and listeners should find the new counts.
  ActivateWeapon(primary ? primary : secondary);
}

}  // namespace Zor::Inventory
