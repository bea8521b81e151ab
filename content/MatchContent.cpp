#include "content/MatchContent.h"

#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "match/MatchSceneAssembler.h"
#include "match/SafeZonePlan.h"

namespace Zor::Content {

void RegisterMatchContent() {
  // The authored plan holds the default plan's values: initial radius 190 and six phases.
  engine::Resources::RegisterAsset(std::string(BattleRoyale::MatchSceneAssembler::kSafeZonePlanPath),
                                   [] { return std::make_shared<BattleRoyale::SafeZonePlan>(); });
}

}  // namespace Zor::Content
