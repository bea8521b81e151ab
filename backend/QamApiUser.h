#pragma once
// QamApiUser: the game API's user record, read from replies and written into the game session. A field the reply
// lacks (or sends as null) stays none.
#include <optional>
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Backend {

struct QamApiUser {
  std::optional<std::string> id;
  std::optional<std::string> username;
  std::optional<std::string> display_name;
  std::optional<std::string> character_id;
  ZOR_RECORD(id, username, display_name, character_id)
};

}  // namespace Zor::Backend
