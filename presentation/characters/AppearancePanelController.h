#pragma once
// AppearancePanelController: the controller of an authored appearance panel: a slot filter, the list of that slot's
// catalog items (all or owned only), a preview of an item on a preview character, equipping the previewed item
// (saved through the cosmetics client) and cancelling the preview. An item whose id begins with "default_" counts as
// owned. A failed request ends the operation with one error line. It builds no interface.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/SupabaseCosmeticsClient.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/CosmeticLoadout.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Presentation {

class AppearancePanelController : public engine::Behaviour {
  ZOR_COMPONENT(AppearancePanelController)
 public:
  using ItemPtr = std::shared_ptr<CosmeticItemDefinition>;

  /// Reloads the owned set (non-blank ids) and the equipped loadout and shows it on the preview character; nothing
  /// without a cosmetics client.
  engine::Task<void> RefreshAsync();
  /// Filters by `slot` and drops the preview item (the character keeps what it shows).
  void SelectSlot(CosmeticSlot slot);
  /// The catalog's items of the active slot in catalog order, only the owned ones with `ownedOnly`.
  std::vector<ItemPtr> GetVisibleItems(bool ownedOnly) const;
  /// False for no item; true for an id beginning with "default_"; else whether the owned set holds it.
  bool IsOwned(const ItemPtr& item) const;
  /// Shows the item on the preview character and remembers it.
  void Preview(const ItemPtr& item);
  /// Stores the owned preview item in the equipped loadout (the six defaults when there is none yet), saves it and
  /// shows the loadout; nothing without a preview item, a client, or when the item is not owned.
  engine::Task<void> EquipPreviewAsync();
  /// Drops the preview item and shows the equipped loadout again.
  void CancelPreview();
  /// Equips each slot's item the catalog has and empties the slots whose id it lacks.
  void ApplyLoadout(const std::optional<CosmeticLoadout>& loadout);

  CosmeticSlot ActiveSlot() const { return activeSlot_; }
  const ItemPtr& PreviewItem() const { return previewItem_; }
  const std::optional<CosmeticLoadout>& Equipped() const { return equipped_; }
  const std::set<std::string>& Owned() const { return owned_; }

  // Authored.
  std::shared_ptr<CosmeticCatalog> catalog;
  engine::Ref<ModularCharacterCosmetics> previewCharacter;
  engine::Ref<Backend::SupabaseCosmeticsClient> cosmeticsClient;
  ZOR_FIELDS(catalog, previewCharacter, cosmeticsClient)

 private:
  CosmeticSlot activeSlot_ = CosmeticSlot::Torso;
  std::set<std::string> owned_;
  std::optional<CosmeticLoadout> equipped_;
  ItemPtr previewItem_;
};

}  // namespace Zor::Presentation
