#pragma once
// StarterProceduralCharacterVisual: the retired procedural character visual. Its type marks a character's visual
// holder (the prop budget never touches what lies beneath it); its operations are kept for their callers and do
// nothing (a remote player's appearance handed to it is ignored).
#include <string_view>

#include "engine/core/Engine.h"
#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Presentation {

class StarterProceduralCharacterVisual : public engine::Behaviour {
  ZOR_COMPONENT(StarterProceduralCharacterVisual)
 public:
  /// Does nothing.
  void Build() {}
  /// Does nothing.
  void ApplyCharacterIdentity(std::string_view /*characterId*/) {}
  /// Does nothing.
  void ApplyCosmeticLoadout(const CosmeticLoadout& /*loadout*/) {}

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation
