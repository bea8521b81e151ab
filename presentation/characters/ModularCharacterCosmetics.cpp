/*
 * Keeps at most one item per slot in two maps, one for the placed object and one for its
 * definition. Equip clears the slot through Unequip before it places the new object, and both end
 * by working out afresh which body renderers are shown.
 */
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Presentation {

void ModularCharacterCosmetics::Equip(const std::shared_ptr<CosmeticItemDefinition>& item) {
  if (!item || !item->itemTemplate.valid()) return;
  engine::Transform* anchor = nullptr;
  bool found = false;
  // The first entry for the slot decides: a later one is not tried, even if the first has no
  // anchor.
  for (const SlotAnchor& entry : anchors) {
    if (entry.slot != item->slot) continue;
    anchor = entry.anchor.get();
    found = true;
    break;
  }
  if (!found || !anchor) return;
  // Reached only with a valid template and an anchor, so a refused item leaves the slot's current
  // one on.
  Unequip(item->slot);
  engine::GameObject* instance = engine::Instantiate(item->itemTemplate, anchor);
  if (instance) {
    engine::Transform* t = instance->transform();
    t->SetLocalPosition(item->localPosition);
    t->SetLocalRotation(engine::Quaternion::Euler(item->localEuler));
    t->SetLocalScale(item->localScale);
  }
  equipped_[item->slot] = instance;
  definitions_[item->slot] = item;
  RefreshBodyVisibility();
}

void ModularCharacterCosmetics::Unequip(CosmeticSlot slot) {
  const auto it = equipped_.find(slot);
  // The reference may be empty, in which case only the map entries are left to remove.
  if (it != equipped_.end() && it->second) engine::Destroy(it->second.get());
  equipped_.erase(slot);
  definitions_.erase(slot);
  RefreshBodyVisibility();
}

engine::GameObject* ModularCharacterCosmetics::EquippedInstance(CosmeticSlot slot) const {
  const auto it = equipped_.find(slot);
  return it == equipped_.end() ? nullptr : it->second.get();
}

std::shared_ptr<CosmeticItemDefinition> ModularCharacterCosmetics::EquippedDefinition(CosmeticSlot slot) const {
  const auto it = definitions_.find(slot);
  return it == definitions_.end() ? nullptr : it->second;
}

BodyRegionMask ModularCharacterCosmetics::HiddenRegions() const {
  BodyRegionMask hidden = BodyRegionMask::None;
  // Built from all worn definitions each time, so a region covered by two items stays hidden when
  // one is taken off.
  for (const auto& [slot, definition] : definitions_) {
    if (definition) hidden = hidden | definition->hiddenBodyRegions;
  }
  return hidden;
}

void ModularCharacterCosmetics::RefreshBodyVisibility() {
  const BodyRegionMask hidden = HiddenRegions();
  for (const BodyRegionRenderer& entry : bodyRegions) {
    // With Torso (4) and Arms (8) covered, hidden is 12: an Arms renderer gives 12 & 8 = 8 and is
    // disabled, a Legs renderer gives 12 & 16 = 0 and is enabled.
    if (entry.renderer) entry.renderer->SetEnabled((hidden & entry.region) == BodyRegionMask::None);
  }
}

}  // namespace Zor::Presentation
