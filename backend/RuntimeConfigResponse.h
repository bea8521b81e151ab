#pragma once
#include <optional>
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Backend {

/// Reply of "/runtime/config/" + key.
struct RuntimeConfigResponse {
  bool ok = false;
  std::string key;  ///< not read
  std::string value;
  std::string updated_at;  ///< not read
  std::optional<std::string> error;
  std::optional<std::string> message;
  ZOR_RECORD(ok, key, value, updated_at, error, message)
};

}  // namespace Zor::Backend
