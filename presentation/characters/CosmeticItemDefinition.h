#pragma once
// CosmeticItemDefinition: one authored cosmetic item: its id and slot, the object template placed on a character
// when it is equipped, the body regions it covers and the template's local pose under the slot's anchor. A shared
// read-only data asset held by its catalog.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Instantiate.h"
#include "engine/math/Vector3.h"
#include "presentation/characters/CosmeticSlot.h"

namespace Zor::Presentation {

class CosmeticItemDefinition final : public engine::Asset {
 public:
  CosmeticItemDefinition() : engine::Asset("CosmeticItem") {}
  std::string_view TypeName() const override { return "CosmeticItemDefinition"; }

  std::string itemId = "cosmetic_001";                      ///< what loadouts refer to it by (case-sensitive)
  CosmeticSlot slot = CosmeticSlot::Head;                   ///< the slot it is worn in
  engine::TemplateRef itemTemplate;                         ///< placed under the slot's anchor; none: not wearable
  BodyRegionMask hiddenBodyRegions = BodyRegionMask::None;  ///< body regions it covers
  engine::Vector3 localPosition = engine::Vector3::zero();  ///< metres, under the anchor
  engine::Vector3 localEuler = engine::Vector3::zero();     ///< degrees
  engine::Vector3 localScale = engine::Vector3::one();
};

}  // namespace Zor::Presentation
