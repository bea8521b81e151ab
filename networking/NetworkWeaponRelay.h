#pragma once
// NetworkWeaponRelay: for authored scenes without the combat bridge: sends the shots and network hits of the weapon
// on its object through the authored transport, with the authored weapon slot and the weapon's damage unchanged. A
// weapon below a combat bridge is left to the bridge. Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "networking/INetworkTransport.h"
#include "player/HitscanWeapon.h"


namespace Zor::Networking {

class NetworkWeaponRelay : public engine::Behaviour {
  ZOR_COMPONENT(NetworkWeaponRelay)
 public:
  /// Takes the transport from transportBehaviour and the weapon on this object.
  void Awake() override;
  /// Listens to the weapon.
  void OnEnable() override;
  /// Stops listening.
  void OnDisable() override;

  engine::Ref<engine::Component> transportBehaviour;  ///< the component implementing INetworkTransport
  int weaponSlot = 0;                                 ///< written into this weapon's fire records

  ZOR_FIELDS(transportBehaviour, weaponSlot)

 private:
  bool CanSend() const;
  void HandleShot(engine::Vector3 origin, engine::Vector3 direction);
  void HandleHit(std::string targetId, float damage, engine::Vector3 point);

  engine::Ref<INetworkTransport> transport;
  engine::Ref<Combat::HitscanWeapon> weapon;
};

}  // namespace Zor::Networking
