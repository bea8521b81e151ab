/*
 * Moves two weapons between hand and back sockets when the active weapon changes. LateUpdate
 * compares the active weapon with the last one seen, and on a difference Refresh runs Attach for
 * the primary and the secondary.
 */
#include "presentation/characters/WeaponSocketRig.h"

#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"

namespace Zor::Presentation {

void WeaponSocketRig::Awake() {
  if (!inventory) inventory = GetComponentInParent<Inventory::PlayerInventory>(true);
}

void WeaponSocketRig::LateUpdate() {
  if (!inventory) return;
  // The remembered weapon starts as null, so the first active weapon counts as a change. Sockets
  // or angles edited later show only after the next change.
  if (inventory->ActiveWeapon() == lastActive_.get()) return;
  lastActive_ = inventory->ActiveWeapon();
  Refresh();
}

void WeaponSocketRig::Refresh() {
  Combat::HitscanWeapon* active = inventory->ActiveWeapon();
  Attach(inventory->PrimaryWeapon(), inventory->PrimaryWeapon() == active, backPrimarySocket.get(), primaryBackEuler);
  Attach(inventory->SecondaryWeapon(), inventory->SecondaryWeapon() == active, backSecondarySocket.get(),
         secondaryBackEuler);
}

void WeaponSocketRig::Attach(Combat::HitscanWeapon* weapon, bool active, engine::Transform* backSocket,
                             const engine::Vector3& backEuler) {
  if (!weapon) return;
  // Comes before the socket checks, so a weapon whose socket is not set is still switched on but
  // keeps its parent and pose.
  weapon->gameObject()->SetActive(true);
  engine::Transform* t = weapon->transform();
  if (active) {
    if (!rightHandSocket) return;
    t->SetParent(rightHandSocket.get(), false);
    // Set after the parent, since the pose is relative to the socket.
    t->SetLocalPosition(handLocalPosition);
    t->SetLocalRotation(engine::Quaternion::Euler(handLocalEuler));
  } else {
    if (!backSocket) return;
    t->SetParent(backSocket, false);
    t->SetLocalPosition(engine::Vector3::zero());
    t->SetLocalRotation(engine::Quaternion::Euler(backEuler));
  }
}

}  // namespace Zor::Presentation
