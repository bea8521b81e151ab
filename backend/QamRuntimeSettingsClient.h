#pragma once
// QamRuntimeSettingsClient: reads one runtime setting of the game API by key ("match_relay_ws_url",
// "voice_token_endpoint"). Nothing is cached: every call asks the server. Several GetValue routines may run at once.
#include <optional>
#include <string>
#include <string_view>

#include "backend/QamReply.h"
#include "backend/RuntimeConfigResponse.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamRuntimeSettingsClient : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeSettingsClient)
 public:
  static constexpr std::string_view RequestFailed = "QAM runtime settings request failed.";
  static constexpr std::string_view KeyEmpty = "Runtime setting key is empty.";
  static constexpr std::string_view NotFoundPrefix = "Runtime setting not found: ";
  static constexpr std::string_view InvalidPrefix = "Invalid QAM runtime settings response: ";

  /// A routine the caller runs: done(true, value) with the value unchanged, or done(false, reason), exactly once.
  /// The key is trimmed and URI-escaped into the path; a blank key sends nothing.
  engine::Routine GetValue(std::string key, QamDone done);
};

}  // namespace Zor::Backend
