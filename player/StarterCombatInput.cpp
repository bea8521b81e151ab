/*
 * Turns mouse and key state into inventory and weapon calls once per frame. Update checks first
 * whether combat is blocked, then passes each input to its action, which checks again because the
 * actions can also be called directly. The actions that use or change the weapon end a running
 * heal before they act.
 */
#include "player/StarterCombatInput.h"

#include "engine/input/Input.h"

namespace Zor::Combat {

void StarterCombatInput::ResolveReferences() {
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
  if (!passenger) passenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<BattleRoyale::ParachuteController>();
  if (!vehicleInput) vehicleInput = GetComponent<Vehicles::StarterVehicleInput>();
}

void StarterCombatInput::Awake() { ResolveReferences(); }

// References are looked up again first, so a seat, parachute or vehicle input added after creation
// still blocks combat.
bool StarterCombatInput::IsCombatBlocked() {
  ResolveReferences();
  if (passenger && passenger->IsAboard()) return true;
  if (parachute && parachute->IsActive()) return true;
  return vehicleInput && vehicleInput->IsDriving();
}

void StarterCombatInput::CancelHeal() {
  if (Inventory::PlayerInventory* inv = inventory.get(); inv && inv->IsHealing()) inv->CancelHealing();
}

// The heal ends even when there is no weapon in hand.
void StarterCombatInput::Fire() {
  if (IsCombatBlocked()) return;
  CancelHeal();
  Inventory::PlayerInventory* inv = inventory.get();
  if (HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr) weapon->TryFire();
}

void StarterCombatInput::Reload() {
  if (IsCombatBlocked()) return;
  CancelHeal();
  if (Inventory::PlayerInventory* inv = inventory.get()) inv->TryReloadActiveWeapon();
}

void StarterCombatInput::SwitchWeapon() {
  if (IsCombatBlocked()) return;
  CancelHeal();
  if (Inventory::PlayerInventory* inv = inventory.get()) inv->SwitchWeapon();
}

void StarterCombatInput::Heal() {
  if (IsCombatBlocked()) return;
  if (Inventory::PlayerInventory* inv = inventory.get()) inv->TryUseMedkit();
}

void StarterCombatInput::Update() {
  ResolveReferences();
  if (!inventory || IsCombatBlocked()) return;
  // Firing follows the held button while the other actions need a new key press, so holding fire
  // also cancels a heal begun with H on the next unblocked frame.
  if (engine::Input::GetMouseButton(0)) Fire();
  if (engine::Input::GetKeyDown(engine::KeyCode::R)) Reload();
  if (engine::Input::GetKeyDown(engine::KeyCode::Q)) SwitchWeapon();
  if (engine::Input::GetKeyDown(engine::KeyCode::H)) Heal();
}

}  // namespace Zor::Combat
