/*
 * Signs the device in through one coroutine: a stored session is first tried with a GET of /me,
 * and unless that yields a usable user the token is dropped and /auth/guest is posted with the
 * device credentials. A run that reaches its end clears busy before it raises Completed, so a
 * handler may call Retry at once. attempted outlives the run and blocks another start until Retry
 * clears it.
 */
#include "backend/QamGameSessionBootstrap.h"

#include "backend/LobbyState.h"
#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "backend/QamReply.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

std::string QamGameSessionBootstrap::GuestUsername(std::string_view deviceId) {
  // Length and cut both count UTF-16 units: "0123456789abcdef" has 16, so the cut starts at 8 and
  // the name is "QAM89abcdef".
  const std::size_t length = engine::Utf16Length(deviceId);
  return "QAM" + (length <= 8 ? std::string(deviceId) : engine::Utf16Substring(deviceId, length - 8));
}

void QamGameSessionBootstrap::Awake() { QamGameSession::Load(); }

void QamGameSessionBootstrap::Update() {
  if (firstUpdateDone) return;
  firstUpdateDone = true;
  EnsureStarted();
}

void QamGameSessionBootstrap::EnsureStarted() {
  if (attempted || busy) return;
  attempted = true;
  StartCoroutine(Run());
}

void QamGameSessionBootstrap::Retry() {
  if (busy) return;
  attempted = false;
  EnsureStarted();
}

void QamGameSessionBootstrap::Finish(bool ok, const std::string& text) {
  busy = false;
  Completed.Raise(ok, text);
}

engine::Routine QamGameSessionBootstrap::Run() {
  busy = true;
  if (QamGameSession::IsAuthenticated()) {
    auto me = QamGameSession::Get("/me");
    me->Send();
    co_await me->Wait();
    if (me->succeeded()) {
      auto reply = QamJson::Read<QamMeResponse>(me->text()).record;
      if (reply && reply->ok && reply->user) {
        // Fields absent from the reply keep their loaded values, and the token stays as it was.
        QamGameSession::UpdateUser(reply->user);
        Finish(true, "");
        co_return;
      }
    }
    // Must come before the guest request, which would otherwise carry the refused token, since
    // JsonRequest adds it whenever the session is authenticated.
    QamGameSession::ClearToken();
  }

  std::string deviceId;
  std::string deviceSecret;
  QamGameSession::EnsureDeviceCredentials(deviceId, deviceSecret);
  QamAuthPayload payload;
  payload.device_id = deviceId;
  payload.device_secret = deviceSecret;
  payload.username = GuestUsername(deviceId);
  auto lobby = Lobby::LobbyState::Instance();
  payload.display_name =
      lobby && !engine::IsBlank(lobby->DisplayName()) ? engine::Trim(lobby->DisplayName()) : std::string("Player");

  auto guest = QamGameSession::JsonRequest("/auth/guest", "POST", QamJson::Write(payload));
  guest->Send();
  co_await guest->Wait();
  if (!guest->succeeded()) {
    const std::string reason = QamReply::FailureText(*guest, "");
    engine::Log::Warning("QAM API session unavailable; offline gameplay remains available: " + reason);
    Finish(false, reason);
    co_return;
  }
  auto reply = QamJson::Read<QamAuthResponse>(guest->text()).record;
  if (reply && reply->ok && reply->user && reply->token && !engine::IsBlank(*reply->token)) {
    QamGameSession::Save(reply->token, reply->user);
    busy = false;
    // Save has run by now, so this is the name the server gave, not the one sent.
    engine::Log::Info("QAM API session ready for " + QamGameSession::Username());
    Completed.Raise(true, "");
  } else {
    Finish(false, std::string(InvalidResponse));
  }
}

}  // namespace Zor::Backend
