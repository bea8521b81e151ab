#pragma once
// StarterInteractInput: the local player's one context button. A press performs the first action that applies, in
// this order: jump from the plane, open the parachute, revive a team mate in range, pick up the nearest loot that
// needs an explicit interaction, take the next weapon of the nearest death crate, toggle the nearest door, and last
// enter or leave a vehicle; a pickup or crate that refuses passes the press down the list. TryGetActionLabel names
// the action a press would try first, for the HUD's button. The plane seat, parachute, vehicle input and revive
// interactor are looked up on the same object whenever missing. Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "player/PlayerReviveInteractor.h"
#include "player/StarterVehicleInput.h"

namespace Zor::Inventory {
class DeathLootCrate;
class LootPickup;
}  // namespace Zor::Inventory
namespace Zor::World {
class LightweightDoor;
}

namespace Zor::Core {

class StarterInteractInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterInteractInput)
 public:
  /// The label shown when nothing applies (the result is then false).
  static constexpr const char* kNoActionLabel = "INTERACT";

  /// Performs the highest-priority action available now.
  void Interact();
  /// Passes the interact control's held state to the revive interactor (nothing without one).
  void SetHeld(bool held);
  /// The caption of the action Interact would try first: "JUMP", "PARACHUTE", "REVIVE", "PICK UP " or "LOOT "
  /// followed by an upper-case name, "OPEN DOOR", "EXIT VEHICLE" or "ENTER VEHICLE"; false with "INTERACT" when
  /// nothing applies.
  bool TryGetActionLabel(std::string& label);
  /// TryGetActionLabel without the label.
  bool IsAvailable();

  /// The nearest loot pickup that needs an explicit interaction and carries an item, within the loot reach.
  Inventory::LootPickup* FindNearestPickup() const;
  /// The nearest death crate that still holds weapon loot, within the loot reach.
  Inventory::DeathLootCrate* FindNearestCrate() const;
  /// The nearest door within the door reach.
  World::LightweightDoor* FindNearestDoor() const;
  /// The reaches as used: finite and at least 0 (2.6 m otherwise).
  float DoorReach() const;
  float LootReach() const;

  void Awake() override;

  float doorInteractDistance = 2.6f;  ///< metres
  float lootInteractDistance = 2.6f;  ///< metres
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput;
  engine::Ref<Player::PlayerReviveInteractor> reviveInteractor;

  ZOR_FIELDS(doorInteractDistance, lootInteractDistance, passenger, parachute, vehicleInput, reviveInteractor)

 private:
  void ResolveReferences();
};

}  // namespace Zor::Core
