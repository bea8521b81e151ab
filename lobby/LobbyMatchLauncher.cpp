/*
 * Turns a start request into a coroutine that ends in at most one scene load. Subscribing is
 * retried on each update until a lobby state exists, and loading_ then guards against a second
 * launch. The room is not handed over directly: the routine looks for it in MatchRoomState after
 * an answer from the client, and empties that state before an offline fallback.
 */
#include "lobby/LobbyMatchLauncher.h"

#include <algorithm>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/QamGameSessionBootstrap.h"
#include "backend/QamMatchRoomClient.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {
namespace {

double Now() { return engine::Time::unscaledTimeAsDouble(); }

/// What one client operation reported.
struct Report {
  // Stays false when the operation ends without calling back or no client was there to run it; the
  // routine then takes it as no answer.
  bool finished = false;
  bool ok = false;
  std::string status;
};

}  // namespace

void LobbyMatchLauncher::OnEnable() { TrySubscribe(); }

// Covers a lobby state created after this component was enabled.
void LobbyMatchLauncher::Update() { TrySubscribe(); }

void LobbyMatchLauncher::OnDisable() {
  if (subscribed_) {
    if (auto state = LobbyState::Instance())
      state->StartRequested.Remove(this, &LobbyMatchLauncher::HandleStartRequested);
  }
  // Cleared even when the state is already gone, so that the next enable subscribes again.
  subscribed_ = false;
}

void LobbyMatchLauncher::TrySubscribe() {
  if (subscribed_) return;
  auto state = LobbyState::Instance();
  if (!state) return;
  state->StartRequested.Add(this, &LobbyMatchLauncher::HandleStartRequested);
  subscribed_ = true;
}

void LobbyMatchLauncher::HandleStartRequested() {
  if (loading_) return;
  // Set before the coroutine starts, so that the missing-scene path can clear it from inside the
  // flow without being overwritten.
  loading_ = true;
  // A launcher on an inactive object cannot run the routine: stay ready for the next request.
  if (!StartCoroutine(StartMatchFlow())) loading_ = false;
}

void LobbyMatchLauncher::LoadTarget(const std::string& target, const std::string& mode) {
  engine::Log::Info("ZOR loading battle scene: " + target + " (" + mode + ")");
  engine::SceneManager::LoadScene(target);
}

engine::Routine LobbyMatchLauncher::StartMatchFlow() {
  const std::string target = engine::IsBlank(battleSceneName) ? std::string("Match") : engine::Trim(battleSceneName);
  if (!engine::SceneManager::CanLoad(target)) {
    engine::Log::Error("ZOR release launch blocked: Match scene is not present in Build Settings: " + target);
    loading_ = false;
    co_return;
  }

  engine::Ref<Backend::QamGameSessionBootstrap> bootstrap =
      engine::FindObjectOfType<Backend::QamGameSessionBootstrap>();
  if (bootstrap && bootstrap->IsBusy()) {
    // The reference is tested again on each pass because the object may be destroyed between
    // frames. A negative setting puts the deadline at now, so no frame is waited.
    const double deadline = Now() + std::max(0.0f, sessionRestoreWaitSeconds);
    while (bootstrap && bootstrap->IsBusy() && Now() < deadline) co_await engine::NextFrame();
  }

  if (!Backend::QamGameSession::IsAuthenticated()) {
    LoadTarget(target, "offline/guest");
    co_return;
  }

  engine::Ref<Backend::QamMatchRoomClient> client = engine::FindObjectOfType<Backend::QamMatchRoomClient>();
  if (!client) client = gameObject()->AddComponent<Backend::QamMatchRoomClient>();

  // Shared ownership keeps the report alive for a callback that comes after the routine has ended.
  auto request = std::make_shared<Report>();
  auto record = [](std::shared_ptr<Report> report) {
    return [report](bool ok, const std::string& status) {
      report->ok = ok;
      report->status = status;
      report->finished = true;
    };
  };
  // Each operation is made before it is awaited (see Routine.h on lambdas inside co_await).
  if (auto* c = client.get()) {
    engine::Routine matchmake = c->TryMatchmake(record(request));
    co_await matchmake;
  }

  // An ok answer is not enough without a stored room: ok with neither a room nor a "waiting"
  // status goes to the cancel below without a warning.
  if (request->finished && request->ok && Backend::MatchRoomState::HasMatch()) {
    LoadTarget(target, "online matched");
    co_return;
  }
  if (request->finished && request->ok && engine::StartsWithIgnoreCase(request->status, "waiting")) {
    // The window is tested only before a pause, so the last poll may fall after it. With the
    // defaults and instant answers, polls come at about 1.5, 3, 4.5, 6, 7.5 and 9 s, the sixth
    // beyond the 8 s window.
    const double deadline = Now() + std::max(1.0f, onlineWaitSeconds);
    while (Now() < deadline) {
      co_await engine::WaitForSecondsRealtime(std::max(0.25f, pollIntervalSeconds));
      auto poll = std::make_shared<Report>();
      if (auto* c = client.get()) {
        engine::Routine load = c->LoadMyRoom(record(poll));
        co_await load;
      }
      if (poll->finished && poll->ok && Backend::MatchRoomState::HasMatch()) {
        LoadTarget(target, "online matched after wait");
        co_return;
      }
      // No room yet, or a failure without a text, polls again; only a failure with a text ends the
      // polling early.
      if (poll->ok || engine::IsBlank(poll->status)) continue;
      engine::Log::Warning("ZOR matchmaking poll failed; continuing toward safe offline fallback: " + poll->status);
      break;
    }
  } else if (!request->ok && !engine::IsBlank(request->status)) {
    engine::Log::Warning("ZOR matchmaking unavailable; starting safe offline match instead: " + request->status);
  }

  // Tested again because the session may have ended during the waits; without one no cancel is
  // sent.
  if (Backend::QamGameSession::IsAuthenticated()) {
    if (auto* c = client.get()) {
      engine::Routine cancel = c->CancelMatchmaking(nullptr);
      co_await cancel;
    }
  }
  // Cleared after the cancel has been awaited, so a room that arrived meanwhile does not stay
  // behind for the offline match.
  if (auto state = Backend::MatchRoomState::Instance()) state->Clear();
  LoadTarget(target, "offline fallback");
}

}  // namespace Zor::Lobby
