#pragma once
// NetworkAppearanceEvent ("appearance", out and in): a player's character and cosmetic loadout. A loadout item that
// is none travels as JSON null, apart from the empty text (NetworkWireCodec); a missing loadout reads as none.
#include <optional>
#include <string>

#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Networking {

struct NetworkAppearanceEvent {
  std::string playerId;                                ///< whose appearance
  std::string characterId;                             ///< the chosen soldier, such as "soldier_02"
  std::optional<Presentation::CosmeticLoadout> loadout;  ///< the six item ids; none when missing or null
  double timestamp = 0.0;                              ///< UTC seconds
  ZOR_RECORD(playerId, characterId, loadout, timestamp)
};

}  // namespace Zor::Networking
