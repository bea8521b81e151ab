#pragma once
// NetworkAppearanceSync: in an online match, sends the local player's equipped cosmetic loadout to the relay once
// (as soon as the transport is connected and the player is signed in) and dresses remote players in the loadouts the
// relay delivers, item by item through the catalog. A received appearance waits, the newest per player, until the
// sender's proxy exists with a character to dress. Authored into a match scene with its three references; no code
// creates it. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/SupabaseCosmeticsClient.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkAppearanceEvent.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Networking {

class NetworkAppearanceSync : public engine::Behaviour {
  ZOR_COMPONENT(NetworkAppearanceSync)
 public:
  /// Keeps an appearance of another player for applying (replacing an unapplied earlier one of that player); drops
  /// one whose player id is blank or the local user's, or whose loadout is missing.
  void HandleAppearance(const NetworkAppearanceEvent& evt);
  /// Equips the head, face, torso, legs, backpack and parachute items the catalog has (other slots unchanged);
  /// nothing without a target, a loadout or a catalog.
  void Apply(Presentation::ModularCharacterCosmetics* target,
             const std::optional<Presentation::CosmeticLoadout>& loadout);
  /// Equips one item the catalog has on the target.
  void Equip(Presentation::ModularCharacterCosmetics* target, const std::optional<std::string>& itemId);

  /// The transport taken from `transportBehaviour` at creation (none when it is not one).
  INetworkTransport* Transport() const;
  /// The local appearance has been started (it never is again).
  bool LocalSent() const { return localSent_; }
  /// Player ids whose appearance waits for their proxy.
  std::size_t PendingCount() const { return pending_.size(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Authored.
  engine::Ref<engine::Behaviour> transportBehaviour;  ///< the component implementing the transport
  engine::Ref<Backend::SupabaseCosmeticsClient> cosmeticsBackend;
  std::shared_ptr<Presentation::CosmeticCatalog> catalog;
  ZOR_FIELDS(transportBehaviour, cosmeticsBackend, catalog)

 private:
  engine::Task<void> SendLocalAppearance();
  void ApplyPending();

  engine::Ref<engine::Behaviour> transportOwner_;  // the transport's component, to test it still exists
  INetworkTransport* transport_ = nullptr;
  engine::EventToken appearanceToken_ = 0;
  std::map<std::string, NetworkAppearanceEvent, std::less<>> pending_;
  bool localSent_ = false;
  engine::Task<void> sending_;
};

}  // namespace Zor::Networking
