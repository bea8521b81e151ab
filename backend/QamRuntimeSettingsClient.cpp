/*
 * Fetches one setting and reports it through done. Each check that fails finishes done and leaves
 * the routine, which keeps it to a single call.
 */
#include "backend/QamRuntimeSettingsClient.h"

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "engine/net/Uri.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

engine::Routine QamRuntimeSettingsClient::GetValue(std::string key, QamDone done) {
  if (!QamGameSession::IsAuthenticated()) {
    QamReply::Finish(done, false, std::string(QamReply::SessionUnavailable));
    co_return;
  }
  // Escaping keeps the key within one path segment: "a b/c" becomes "a%20b%2Fc". A blank key trims
  // to nothing and is caught below.
  const std::string escaped = engine::Uri::EscapeDataString(engine::Trim(key));
  if (engine::IsBlank(escaped)) {
    QamReply::Finish(done, false, std::string(KeyEmpty));
    co_return;
  }
  auto request = QamGameSession::Get("/runtime/config/" + escaped);
  request->Send();
  co_await request->Wait();
  if (!request->succeeded()) {
    QamReply::Finish(done, false, QamReply::FailureText(*request, RequestFailed));
    co_return;
  }
  const std::string notFound = std::string(NotFoundPrefix) + key;
  auto parsed = QamJson::Read<RuntimeConfigResponse>(request->text());
  if (parsed.error) {
    QamReply::Finish(done, false, std::string(InvalidPrefix) + *parsed.error);
    co_return;
  }
  // A "null" document or an empty body gives no record and no error, and counts as not found.
  if (!parsed.record) {
    QamReply::Finish(done, false, notFound);
    co_return;
  }
  const auto& reply = *parsed.record;
  // A blank value is a failure even when ok is true; the server's message goes before its error.
  if (!reply.ok || engine::IsBlank(reply.value)) {
    if (reply.message && !reply.message->empty()) {
      QamReply::Finish(done, false, *reply.message);
    } else if (reply.error && !reply.error->empty()) {
      QamReply::Finish(done, false, *reply.error);
    } else {
      QamReply::Finish(done, false, notFound);
    }
    co_return;
  }
  QamReply::Finish(done, true, reply.value);
}

}  // namespace Zor::Backend
