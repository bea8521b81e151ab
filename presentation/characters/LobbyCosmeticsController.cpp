/*
 * Loads owned items and the loadout in sequence, then dresses the character from the catalog. Both
 * coroutines catch a failed request and log it, so no standard exception from the client leaves
 * them.
 */
#include "presentation/characters/LobbyCosmeticsController.h"

#include <exception>

#include "engine/text/Text.h"

namespace Zor::Presentation {

void LobbyCosmeticsController::Start() {
  // Held in a member, so the task outlives this call while its requests are pending.
  firstRefresh_ = RefreshAsync();
  firstRefresh_.Start(this);
}

bool LobbyCosmeticsController::IsOwned(const std::string& itemId) const {
  return !engine::IsBlank(itemId) && owned_.count(itemId) > 0;
}

engine::Task<void> LobbyCosmeticsController::RefreshAsync() {
  if (!backend || !catalog || !character) co_return;
  try {
    owned_ = co_await backend->LoadOwnedAsync();
    loadout_ = co_await backend->LoadEquippedAsync();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("QAM Cosmetics: lobby refresh failed: ") + e.what(), this);
    co_return;
  }
  // Checked again because the catalog or the character may have gone while the requests were
  // awaited.
  if (!catalog || !character) co_return;
  for (CosmeticSlot slot : kCosmeticSlots) {
    if (auto definition = catalog->Find(loadout_.Get(slot))) character->Equip(definition);
  }
}

engine::Task<void> LobbyCosmeticsController::TryEquip(std::string itemId) {
  if (!IsOwned(itemId) || !catalog || !character || !backend) co_return;
  auto definition = catalog->Find(itemId);
  if (!definition) co_return;
  // Loadout and character change before the save is awaited, so after a failed save the item stays
  // equipped locally.
  loadout_.Set(definition->slot, definition->itemId);
  character->Equip(definition);
  try {
    co_await backend->SaveEquippedAsync(loadout_);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("QAM Cosmetics: equip failed: ") + e.what(), this);
  }
}

}  // namespace Zor::Presentation
