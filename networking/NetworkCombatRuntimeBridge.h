#pragma once
// NetworkCombatRuntimeBridge: on the local player of an online match, turns the shots of the player's two weapons into
// relay "fire" records and their hits on remote players into "damage" records (clamped to 0..200). When created it
// gives the player its local network identity and its damage receiver. It binds the weapons once, on the first frame
// that finds the transport and either weapon; nothing is sent while the relay is not connected. Main thread only.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkCombatStamp.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"


namespace Zor::Networking {

class NetworkCombatRuntimeBridge : public engine::Behaviour {
  ZOR_COMPONENT(NetworkCombatRuntimeBridge)
 public:
  /// The bridge found a transport and bound at least one weapon.
  bool IsWired() const { return wired; }

  /// Takes the inventory and vitals, sets the local identity, adds the damage receiver.
  void Awake() override;
  /// Tries to wire until wired.
  void Update() override;
  /// Unbinds the weapons.
  void OnDestroy() override;

  engine::Ref<Inventory::PlayerInventory> inventory;  ///< taken from the same object when unset
  engine::Ref<Player::PlayerVitals> vitals;           ///< taken from the same object when unset

  ZOR_FIELDS(inventory, vitals)

 private:
  void TryWire();
  void Bind(Combat::HitscanWeapon* weapon);
  void Unbind(Combat::HitscanWeapon* weapon);
  void HandleShot(engine::Vector3 origin, engine::Vector3 direction);
  void HandleHit(std::string targetId, float damage, engine::Vector3 point);
  bool CanSend() const;

  engine::Ref<INetworkTransport> transport;
  engine::Ref<Combat::HitscanWeapon> primary;
  engine::Ref<Combat::HitscanWeapon> secondary;
  NetworkCombatStamp stamps;
  bool wired = false;
};

}  // namespace Zor::Networking
