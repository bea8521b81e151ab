#pragma once
// ModularCharacterCosmetics: places equipped cosmetic items on an authored modular character and hides the body
// parts they cover. Each slot's item goes under that slot's authored anchor; a body-region renderer is shown exactly
// when no equipped item covers its region. It owns the instances it placed (destroyed when replaced or removed); the
// definitions belong to their catalog.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "presentation/characters/CosmeticItemDefinition.h"

namespace Zor::Presentation {

class ModularCharacterCosmetics : public engine::Behaviour {
  ZOR_COMPONENT(ModularCharacterCosmetics)
 public:
  /// The node under which a slot's item is placed.
  struct SlotAnchor {
    CosmeticSlot slot = CosmeticSlot::Head;
    engine::Ref<engine::Transform> anchor;
    ZOR_RECORD(slot, anchor)
  };
  /// The renderer of one body part (its region is, as a rule, one flag).
  struct BodyRegionRenderer {
    BodyRegionMask region = BodyRegionMask::None;
    engine::Ref<engine::Renderer> renderer;
    ZOR_RECORD(region, renderer)
  };

  /// Places the definition's template under its slot's anchor (replacing the slot's item) and refreshes the body;
  /// nothing for no definition, no template, or no anchor for the slot (the slot keeps its item).
  void Equip(const std::shared_ptr<CosmeticItemDefinition>& item);
  /// Removes the slot's item (destroying its instance) and refreshes the body.
  void Unequip(CosmeticSlot slot);
  /// The instance placed in a slot, or null.
  engine::GameObject* EquippedInstance(CosmeticSlot slot) const;
  /// The definition worn in a slot, or null.
  std::shared_ptr<CosmeticItemDefinition> EquippedDefinition(CosmeticSlot slot) const;
  /// The union of the hidden regions of every worn definition.
  BodyRegionMask HiddenRegions() const;

  // Authored.
  std::vector<SlotAnchor> anchors;
  std::vector<BodyRegionRenderer> bodyRegions;
  ZOR_FIELDS(anchors, bodyRegions)

 private:
  void RefreshBodyVisibility();

  std::map<CosmeticSlot, engine::Ref<engine::GameObject>> equipped_;
  std::map<CosmeticSlot, std::shared_ptr<CosmeticItemDefinition>> definitions_;
};

}  // namespace Zor::Presentation
