#pragma once
// WeaponSocketRig: on an authored character with weapon sockets. When the inventory's active weapon changes it puts
// the active weapon under the right-hand socket and the other one under its back socket (primary or secondary).
// Weapons dropped or replaced keep their last parent until the next change. Only authored content places it.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/PlayerInventory.h"

namespace Zor::Presentation {

class WeaponSocketRig : public engine::Behaviour {
  ZOR_COMPONENT(WeaponSocketRig)
 public:
  void Awake() override;
  void LateUpdate() override;

  // Authored.
  engine::Ref<Inventory::PlayerInventory> inventory;  ///< the first one on this object or above when not set
  engine::Ref<engine::Transform> rightHandSocket;
  engine::Ref<engine::Transform> backPrimarySocket;
  engine::Ref<engine::Transform> backSecondarySocket;
  engine::Vector3 handLocalPosition = engine::Vector3::zero();
  engine::Vector3 handLocalEuler = engine::Vector3::zero();                     ///< degrees
  engine::Vector3 primaryBackEuler = engine::Vector3(8.0f, 18.0f, 42.0f);       ///< degrees
  engine::Vector3 secondaryBackEuler = engine::Vector3(-5.0f, -22.0f, -38.0f);  ///< degrees
  ZOR_FIELDS(inventory, rightHandSocket, backPrimarySocket, backSecondarySocket, handLocalPosition, handLocalEuler,
             primaryBackEuler, secondaryBackEuler)

 private:
  void Refresh();
  void Attach(Combat::HitscanWeapon* weapon, bool active, engine::Transform* backSocket,
              const engine::Vector3& backEuler);

  engine::Ref<Combat::HitscanWeapon> lastActive_;
};

}  // namespace Zor::Presentation
