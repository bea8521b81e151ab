#pragma once
// StarterProceduralCharacterVisual: a retired procedural character builder. Authored templates may still carry it,
// and other components look for it by type (the relay's appearance sync hands it a remote player's soldier and
// cosmetics); its operations have no effect.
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
  void ApplyCharacterIdentity(std::string_view characterId) { (void)characterId; }
  /// Does nothing.
  void ApplyCosmeticLoadout(const CosmeticLoadout& loadout) { (void)loadout; }

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation
