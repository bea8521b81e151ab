/*
 * Looks up one setting with a single GET and hands its value to done. Each early return follows a
 * report already made, here or inside Exchange, which keeps it to one report per call.
 */
#include "backend/SupabaseRuntimeSettingsClient.h"

#include "backend/QamJson.h"
#include "backend/SupabaseMatchRoomClient.h"
#include "backend/SupabaseRequest.h"
#include "backend/SupabaseSession.h"

namespace Zor::Backend {

engine::Routine SupabaseRuntimeSettingsClient::GetValue(std::string key, QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(SupabaseMatchRoomClient::NotSignedIn));
    co_return;
  }
  auto request = SupabaseRequest::New(
      "GET", "/rest/v1/app_runtime_config?key=eq." + SupabaseRequest::Escape(key) + "&select=key,value&limit=1",
      std::nullopt, SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  // done is copied, not moved, because the row check below still reports through it.
  request = co_await SupabaseRequest::Exchange(std::move(request), done, "Runtime settings request failed.");
  if (!request) co_return;
  const auto rows = QamJson::ReadRows<RuntimeRow>(request->text());
  if (!rows || rows->empty()) {
    QamReply::Finish(done, false, "Runtime setting not found: " + key);
    co_return;
  }
  QamReply::Finish(done, true, rows->front().value);
}

}  // namespace Zor::Backend
