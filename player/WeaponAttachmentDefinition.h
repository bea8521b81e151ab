#pragma once
// WeaponAttachmentDefinition: one attachment (optic, muzzle, magazine or grip) and the factors it applies to the
// weapon it is fitted to; a shared read-only data asset, authored or built in code by loot and the weapon loot codec.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Instantiate.h"
#include "player/AttachmentSlot.h"

namespace Zor::Combat {

class WeaponAttachmentDefinition final : public engine::Asset {
 public:
  WeaponAttachmentDefinition() : engine::Asset("WeaponAttachment") {}
  std::string_view TypeName() const override { return "WeaponAttachmentDefinition"; }

  std::string attachmentId = "attachment_001";  ///< what loot and the weapon loot codec refer to it by
  std::string displayName = "Attachment";
  AttachmentSlot slot = AttachmentSlot::Optic;
  engine::TemplateRef visualTemplate;  ///< look of the attachment; no game rule reads it

  // Multipliers.
  float verticalRecoilMultiplier = 1.0f;    ///< 0.5 to 1.5
  float horizontalRecoilMultiplier = 1.0f;  ///< 0.5 to 1.5
  float spreadMultiplier = 1.0f;            ///< 0.5 to 1.5
  float reloadMultiplier = 1.0f;            ///< 0.5 to 1.5
  int extraMagazineCapacity = 0;            ///< rounds added to the magazine capacity
  float adsFovOffset = 0.0f;                ///< degrees, -20 to 20; added to the aiming field of view
};

}  // namespace Zor::Combat
