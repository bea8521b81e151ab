#pragma once
// NetworkBotAuthorityEvent ("bot_authority", in): names the client that simulates the match's bots.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkBotAuthorityEvent {
  std::string playerId;    ///< the user id of the bot authority; blank means no authority
  double timestamp = 0.0;  ///< not read
  ZOR_RECORD(playerId, timestamp)
};

}  // namespace Zor::Networking
