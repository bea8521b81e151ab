#pragma once
// LobbyCosmeticsController: the controller of an authored lobby cosmetics screen. When its first frame begins it loads
// the owned items and the equipped loadout through the cosmetics client and dresses its character; TryEquip equips
// and saves an owned item by id. A failed request ends the operation with one error line; nothing is retried. It
// builds no interface: authored buttons and lists call it.
#include <set>
#include <string>

#include "backend/SupabaseCosmeticsClient.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/CosmeticLoadout.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Presentation {

class LobbyCosmeticsController : public engine::Behaviour {
  ZOR_COMPONENT(LobbyCosmeticsController)
 public:
  /// Loads the owned set, then the equipped loadout, and equips each slot's item the catalog has (a slot whose id
  /// it lacks keeps what the character wears); nothing without the client, the catalog or the character.
  engine::Task<void> RefreshAsync();
  /// Equips an owned item the catalog has, stores it in the loadout and saves the loadout; otherwise nothing.
  engine::Task<void> TryEquip(std::string itemId);
  /// The id is not blank and owned.
  bool IsOwned(const std::string& itemId) const;
  const CosmeticLoadout& Loadout() const { return loadout_; }
  const std::set<std::string>& Owned() const { return owned_; }

  void Start() override;

  // Authored.
  engine::Ref<Backend::SupabaseCosmeticsClient> backend;
  std::shared_ptr<CosmeticCatalog> catalog;
  engine::Ref<ModularCharacterCosmetics> character;
  ZOR_FIELDS(backend, catalog, character)

 private:
  std::set<std::string> owned_;
  CosmeticLoadout loadout_;
  engine::Task<void> firstRefresh_;
};

}  // namespace Zor::Presentation
