#pragma once
// NetworkEnvelope: every text frame to and from the match relay. The payload is the record of the message key as JSON
// text carried inside a JSON string (for "combat_rejected" plain reason text; ignored for "combat_rules").
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkEnvelope {
  std::string type;     ///< the message key
  std::string payload;  ///< the record's JSON text
  ZOR_RECORD(type, payload)
};

}  // namespace Zor::Networking
