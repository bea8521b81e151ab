#pragma once
// NetworkDamageReceiver: on the local player of an online match, takes the relay's damage records and applies to the
// local vitals only those that pass the sanitizer and, unless the relay dealt them (safe zone, grenades), the shot
// check against the attacker's observed shots at the local player's rewound position. Other players' shots are
// observed from the relay's fire records. Main thread only.
#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkDamageSanitizer.h"
#include "networking/NetworkFireDamageValidator.h"
#include "networking/NetworkPositionHistory.h"
#include "player/PlayerVitals.h"


namespace Zor::Networking {

class NetworkDamageReceiver : public engine::Behaviour {
  ZOR_COMPONENT(NetworkDamageReceiver)
 public:
  /// Longest rewind of the local position, seconds.
  static constexpr double MaxRewindSeconds = 0.7;
  /// Attacker ids tallied at most.
  static constexpr std::size_t kMaxTallies = 512;

  NetworkDamageSanitizer& Sanitizer() { return sanitizer; }
  NetworkFireDamageValidator& FireValidator() { return fireValidator; }
  NetworkPositionHistory& PositionHistory() { return positionHistory; }
  /// Damage records addressed to the local player from one attacker id: applied to the vitals, or refused.
  struct AttackerTally {
    int applied = 0;
    int refused = 0;
    float appliedDamage = 0.0f;
  };

  /// The tallies of this match, by attacker id (records for other players are not counted).
  const std::map<std::string, AttackerTally>& Tallies() const { return tallies; }
  /// The handlers are attached to a transport.
  bool IsSubscribed() const { return subscribed; }

  /// A shot of another player, observed for the shot check.
  void HandleFire(const NetworkFireEvent& fire);
  /// One relayed damage record (also those addressed to others).
  void HandleDamage(const NetworkDamageEvent& damage);

  /// Takes the vitals, records the position, resolves the transport.
  void Awake() override;
  /// Records the position, resolves the transport and subscribes.
  void OnEnable() override;
  /// Records the position; resubscribes while not subscribed.
  void Update() override;
  /// Detaches and forgets every attacker, shot and position.
  void OnDisable() override;

  engine::Ref<engine::Component> transportBehaviour;  ///< the component implementing INetworkTransport
  engine::Ref<Player::PlayerVitals> localVitals;      ///< taken from the same object when unset

  ZOR_FIELDS(transportBehaviour, localVitals)

 private:
  void ResolveTransport();
  void Subscribe();
  void RecordPosition();

  engine::Ref<INetworkTransport> transport;
  NetworkDamageSanitizer sanitizer;
  NetworkFireDamageValidator fireValidator;
  NetworkPositionHistory positionHistory;
  engine::EventToken fireToken{};
  engine::EventToken damageToken{};
  std::map<std::string, AttackerTally> tallies;
  bool subscribed = false;
};

}  // namespace Zor::Networking
