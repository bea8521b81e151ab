#pragma once
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Backend {

/// Body of "/presence".
struct PresenceBody {
  std::string state;  ///< "lobby", "match" or "offline"
  ZOR_RECORD(state)
};

}  // namespace Zor::Backend
