/*
 * Keeps three things apart: the owned ids, the equipped loadout and the one item being previewed.
 * A refresh loads the first two through the cosmetics client, Preview dresses the character
 * without touching the loadout, and EquipPreviewAsync writes the previewed item into it and saves.
 * Refresh, equip and cancel all end in ApplyLoadout, which brings the character back in line with
 * the loadout.
 */
#include "presentation/characters/AppearancePanelController.h"

#include <exception>

#include "engine/text/Text.h"

namespace Zor::Presentation {

engine::Task<void> AppearancePanelController::RefreshAsync() {
  if (!cosmeticsClient) co_return;
  // Cleared before the request, so if loading the owned ids fails, only items with the "default_"
  // prefix still count as owned.
  owned_.clear();
  try {
    for (const std::string& id : co_await cosmeticsClient->LoadOwnedAsync()) {
      if (!engine::IsBlank(id)) owned_.insert(id);
    }
    CosmeticLoadout loaded = co_await cosmeticsClient->LoadEquippedAsync();
    equipped_ = std::move(loaded);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("QAM Cosmetics: appearance refresh failed: ") + e.what(), this);
    co_return;
  }
  // Reached only when both loads succeeded; after a failure the character keeps what it wears.
  ApplyLoadout(equipped_);
}

void AppearancePanelController::SelectSlot(CosmeticSlot slot) {
  activeSlot_ = slot;
  previewItem_.reset();
}

std::vector<AppearancePanelController::ItemPtr> AppearancePanelController::GetVisibleItems(bool ownedOnly) const {
  std::vector<ItemPtr> items;
  if (!catalog) return items;
  for (const ItemPtr& item : catalog->GetBySlot(activeSlot_)) {
    if (!ownedOnly || IsOwned(item)) items.push_back(item);
  }
  return items;
}

bool AppearancePanelController::IsOwned(const ItemPtr& item) const {
  if (!item) return false;
  return item->itemId.starts_with("default_") || owned_.count(item->itemId) > 0;
}

void AppearancePanelController::Preview(const ItemPtr& item) {
  if (!item || !previewCharacter) return;
  previewItem_ = item;
  previewCharacter->Equip(item);
}

engine::Task<void> AppearancePanelController::EquipPreviewAsync() {
  if (!previewItem_ || !cosmeticsClient || !IsOwned(previewItem_)) co_return;
  if (!equipped_) equipped_.emplace();
  equipped_->Set(previewItem_->slot, previewItem_->itemId);
  try {
    co_await cosmeticsClient->SaveEquippedAsync(equipped_);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("QAM Cosmetics: appearance equip failed: ") + e.what(), this);
    co_return;
  }
  // Applying the whole loadout also takes off items previewed in other slots, since only the last
  // previewed one was stored.
  ApplyLoadout(equipped_);
}

void AppearancePanelController::CancelPreview() {
  previewItem_.reset();
  ApplyLoadout(equipped_);
}

void AppearancePanelController::ApplyLoadout(const std::optional<CosmeticLoadout>& loadout) {
  // Until a loadout exists there is nothing to go back to, so the character is left as it is.
  if (!previewCharacter || !catalog || !loadout) return;
  for (CosmeticSlot slot : kCosmeticSlots) {
    if (auto definition = catalog->Find(loadout->Get(slot))) {
      previewCharacter->Equip(definition);
    } else {
      previewCharacter->Unequip(slot);
    }
  }
}

}  // namespace Zor::Presentation
