#pragma once
// StarterCombatInput: desktop combat keys for a player that authored content equips with it (no code adds it): the
// left mouse button held fires, R reloads, Q switches weapons, H uses a medical kit, each through the inventory and
// the weapon in hand. Nothing works aboard the plane, under an active parachute or while driving. The inventory,
// plane seat, parachute and vehicle input are taken from the same object at creation and before every use.
#include "engine/core/Engine.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "player/PlayerInventory.h"
#include "player/StarterVehicleInput.h"

namespace Zor::Combat {

class StarterCombatInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterCombatInput)
 public:
  /// True aboard the plane, while the parachute is active, or while driving.
  bool IsCombatBlocked();
  /// Unless blocked: cancels a heal in progress and asks the weapon in hand to fire.
  void Fire();
  /// Unless blocked: cancels a heal, then reloads the weapon in hand.
  void Reload();
  /// Unless blocked: cancels a heal, then switches weapons.
  void SwitchWeapon();
  /// Unless blocked: starts using a medical kit.
  void Heal();

  void Awake() override;
  void Update() override;

  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput;

  ZOR_FIELDS(inventory, passenger, parachute, vehicleInput)

 private:
  void ResolveReferences();
  void CancelHeal();
};

}  // namespace Zor::Combat
