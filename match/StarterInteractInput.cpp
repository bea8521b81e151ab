/*
 * Turns one button into whichever action applies first. Interact walks a fixed list of checks and
 * stops at the first that takes the press, while TryGetActionLabel walks the same list only to
 * name it. Both look up missing companion components first and share the same nearest-object
 * searches, so their order has to be changed together.
 */
#include "match/StarterInteractInput.h"

#include <cmath>

#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "player/DeathLootCrate.h"
#include "player/LootPickup.h"
#include "player/PlayerReviveInteractor.h"
#include "player/StarterVehicleInput.h"
#include "world/LightweightDoor.h"

namespace Zor::Core {
namespace {

// NaN, infinity and negative values fall back to 2.6, while 0 is kept and then matches only an
// object at the very same position.
float Reach(float authored) { return std::isfinite(authored) && authored >= 0.0f ? authored : 2.6f; }

// The nearest live component of `T` within `reach` of `origin` that `accept` takes: distances compared squared, of
// equal ones the one listed later wins.
template <class T, class Accept>
T* Nearest(const engine::Vector3& origin, float reach, Accept&& accept) {
  T* best = nullptr;
  // Starting from the squared reach makes it the limit as well as the first distance to beat. For
  // 2.6 that is 6.76, and a candidate exactly on the limit still counts.
  float bestDistance = reach * reach;
  for (T* candidate : engine::FindObjectsOfType<T>()) {
    // The order matters: `accept` gets a reference, so null and destroyed candidates must be
    // dropped before it runs.
    if (!candidate || candidate->IsDestroyed() || !accept(*candidate)) continue;
    // Height counts too, so an object on the floor above can be out of reach.
    const float d = (candidate->transform()->position() - origin).sqrMagnitude();
    if (d <= bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

}  // namespace

void StarterInteractInput::Awake() { ResolveReferences(); }

void StarterInteractInput::ResolveReferences() {
  if (!passenger) passenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<BattleRoyale::ParachuteController>();
  if (!vehicleInput) vehicleInput = GetComponent<Vehicles::StarterVehicleInput>();
  if (!reviveInteractor) reviveInteractor = GetComponent<Player::PlayerReviveInteractor>();
}

float StarterInteractInput::DoorReach() const { return Reach(doorInteractDistance); }
float StarterInteractInput::LootReach() const { return Reach(lootInteractDistance); }

Inventory::LootPickup* StarterInteractInput::FindNearestPickup() const {
  return Nearest<Inventory::LootPickup>(transform()->position(), LootReach(), [](Inventory::LootPickup& pickup) {
    return pickup.RequiresInteraction() && pickup.Item() != nullptr;
  });
}

Inventory::DeathLootCrate* StarterInteractInput::FindNearestCrate() const {
  return Nearest<Inventory::DeathLootCrate>(transform()->position(), LootReach(),
                                            [](Inventory::DeathLootCrate& crate) { return crate.HasWeaponLoot(); });
}

World::LightweightDoor* StarterInteractInput::FindNearestDoor() const {
  return Nearest<World::LightweightDoor>(transform()->position(), DoorReach(), [](World::LightweightDoor&) {
    return true;
  });
}

void StarterInteractInput::Interact() {
  ResolveReferences();
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  if (seat && seat->IsAboard()) {
    seat->Jump();
    return;
  }
  BattleRoyale::ParachuteController* chute = parachute.get();
  // An open canopy no longer holds the press, which then goes on to the actions below.
  if (chute && chute->IsActive() && !chute->IsOpen()) {
    chute->OpenParachute();
    return;
  }
  Player::PlayerReviveInteractor* revive = reviveInteractor.get();
  // A revive target in range uses up the press whatever TryStartNearest achieves.
  if (revive && revive->HasReviveTargetInRange()) {
    revive->TryStartNearest();
    return;
  }
  // Only the nearest pickup is tried. If it refuses, the press goes on to the crate, not to a
  // pickup farther away.
  if (Inventory::LootPickup* pickup = FindNearestPickup(); pickup && pickup->TryGiveTo(this)) return;
  if (Inventory::DeathLootCrate* crate = FindNearestCrate(); crate && crate->TryTakeNextWeapon(this)) return;
  if (World::LightweightDoor* door = FindNearestDoor()) {
    door->Toggle();
    return;
  }
  // The last resort is passed on without a range check here; the label does ask HasVehicleInRange.
  if (Vehicles::StarterVehicleInput* vehicles = vehicleInput.get()) vehicles->ToggleVehicleInteraction();
}

void StarterInteractInput::SetHeld(bool held) {
  ResolveReferences();
  if (Player::PlayerReviveInteractor* revive = reviveInteractor.get()) revive->SetHeld(held);
}

bool StarterInteractInput::TryGetActionLabel(std::string& label) {
  ResolveReferences();
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  if (seat && seat->IsAboard()) {
    label = "JUMP";
    return true;
  }
  BattleRoyale::ParachuteController* chute = parachute.get();
  if (chute && chute->IsActive() && !chute->IsOpen()) {
    label = "PARACHUTE";
    return true;
  }
  Player::PlayerReviveInteractor* revive = reviveInteractor.get();
  if (revive && revive->HasReviveTargetInRange()) {
    label = "REVIVE";
    return true;
  }
  if (Inventory::LootPickup* pickup = FindNearestPickup()) {
    label = "PICK UP " + engine::ToUpperInvariant(pickup->DisplayName());
    return true;
  }
  // The name comes from the weapon the crate would give next, so it can change after each press.
  if (Inventory::DeathLootCrate* crate = FindNearestCrate()) {
    label = "LOOT " + engine::ToUpperInvariant(crate->NextWeaponDisplayName());
    return true;
  }
  if (FindNearestDoor()) {
    label = "OPEN DOOR";
    return true;
  }
  Vehicles::StarterVehicleInput* vehicles = vehicleInput.get();
  if (vehicles && vehicles->HasVehicleInRange()) {
    label = vehicles->IsDriving() ? "EXIT VEHICLE" : "ENTER VEHICLE";
    return true;
  }
  // Written on failure too, so the caller never keeps an earlier caption.
  label = kNoActionLabel;
  return false;
}

bool StarterInteractInput::IsAvailable() {
  // Runs the same scene searches as the label, so it costs as much to ask.
  std::string label;
  return TryGetActionLabel(label);
}

}  // namespace Zor::Core
