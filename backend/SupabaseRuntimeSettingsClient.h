#pragma once
// SupabaseRuntimeSettingsClient: reads one runtime setting from the hosted backend's "app_runtime_config" table. The
// routine reports once through done(ok, message): (true, the value), (false, "Runtime setting not found: <key>")
// without a row, or (false, the failure text). Signed out it reports "Not signed in." and sends nothing. The request
// times out after 8 s.
#include <string>
#include <string_view>

#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseRuntimeSettingsClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseRuntimeSettingsClient)
 public:
  static constexpr double RequestTimeoutSeconds = 8.0;

  /// An "app_runtime_config" row.
  struct RuntimeRow {
    std::string key;
    std::string value;
    ZOR_RECORD(key, value)
  };

  /// GET "/rest/v1/app_runtime_config?key=eq.<key>&select=key,value&limit=1".
  engine::Routine GetValue(std::string key, QamDone done);
};

}  // namespace Zor::Backend
