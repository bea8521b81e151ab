/*
 * Reports presence from the frame loop: Update starts a Send routine when a beat is due, and pause
 * or quit starts one with "offline". All of them go through `sending`, which holds back a second
 * request, while `nextBeatAt` is the earliest time of the next beat.
 */
#include "backend/QamPresenceHeartbeat.h"

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

struct State {
  engine::Ref<QamPresenceHeartbeat> instance;
};

State& S() { return engine::PerApplication<State>(); }

}  // namespace

void QamPresenceHeartbeat::Ensure() {
  auto& s = S();
  if (s.instance) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  s.instance = go->AddComponent<QamPresenceHeartbeat>();
}

engine::Ref<QamPresenceHeartbeat> QamPresenceHeartbeat::Instance() { return S().instance; }

std::string QamPresenceHeartbeat::CurrentState() {
  return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match") ? "match" : "lobby";
}

void QamPresenceHeartbeat::Update() {
  // Leaves nextBeatAt untouched, so a beat that falls due meanwhile goes out in the first frame
  // that gets past this check.
  if (!QamGameSession::IsAuthenticated() || sending) return;
  const float now = engine::Time::unscaledTime();
  if (now < nextBeatAt) return;
  // Counted from the actual start: a beat at 25.3 s makes the next due at 50.3 s.
  nextBeatAt = now + BeatInterval;
  StartCoroutine(Send(CurrentState()));
}

void QamPresenceHeartbeat::OnApplicationPause(bool paused) {
  if (!paused) {
    // Makes the next Update beat, unless a request is still in flight.
    nextBeatAt = 0;
    return;
  }
  SendOfflineIfIdle();
}

void QamPresenceHeartbeat::OnApplicationQuit() { SendOfflineIfIdle(); }

void QamPresenceHeartbeat::SendOfflineIfIdle() {
  if (QamGameSession::IsAuthenticated() && !sending) StartCoroutine(Send("offline"));
}

engine::Routine QamPresenceHeartbeat::Send(std::string state) {
  // Set before the wait, so that Update and SendOfflineIfIdle see it; any end of the transfer
  // clears it.
  sending = true;
  PresenceBody body;
  body.state = state;
  auto request = QamGameSession::JsonRequest("/presence", "POST", QamJson::Write(body));
  request->Send();
  co_await request->Wait();
  sending = false;
}

}  // namespace Zor::Backend
