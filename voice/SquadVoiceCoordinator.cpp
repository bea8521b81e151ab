/*
 * Takes squad voice from its start conditions through the join to periodic syncing and the final
 * leave. Start runs StartVoice, which reads the endpoint and awaits JoinVoice; once that sets
 * joined, Update starts SyncRemoteTracks whenever one is due. The routines span many frames, so
 * the flags joining, joined and syncing keep them from overlapping. Results come back through
 * callbacks that fill locals of the waiting routine, which are checked after each wait. Progress
 * and errors go to the voice state, looked up anew each time because it may not exist.
 */
#include "voice/SquadVoiceCoordinator.h"

#include <algorithm>
#include <optional>

#include "backend/QamRuntimeSettingsClient.h"
#include "backend/SquadLobbyState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/text/Text.h"
#include "voice/CloudflareSfuSignalingClient.h"
#include "voice/CloudflareSfuVoiceRuntime.h"
#include "voice/SquadVoiceState.h"

namespace Zor::Voice {
namespace {

/// The message, or `fallback` when it is blank.
std::string OrFallback(const std::string& message, std::string_view fallback) {
  // Blank covers an empty message as well as one of spaces only, so the player is not shown an
  // error without text.
  return engine::IsBlank(message) ? std::string(fallback) : message;
}

template <class T>
T* Companion(engine::GameObject* object) {
  // A component already on the object is reused, which keeps its authored settings and avoids a
  // second copy.
  T* existing = object->GetComponent<T>();
  return existing ? existing : object->AddComponent<T>().get();
}

}  // namespace

bool SquadVoiceCoordinator::IsMatchScene() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  return scene.isValid() && engine::EqualsIgnoreCase(scene.name(), "Match");
}

bool SquadVoiceCoordinator::CanStart() {
  if (!IsMatchScene() || !Backend::SupabaseSession::IsSignedIn()) return false;
  // The squad state may not exist yet; that counts as having no squad.
  const auto squad = Lobby::SquadLobbyState::Instance();
  return squad && squad->HasSquad();
}

SquadVoiceState* SquadVoiceCoordinator::State() const { return SquadVoiceState::Instance().get(); }

void SquadVoiceCoordinator::Awake() {
  runtime = Companion<CloudflareSfuVoiceRuntime>(gameObject());
  signaling = Companion<CloudflareSfuSignalingClient>(gameObject());
  settings = Companion<Backend::QamRuntimeSettingsClient>(gameObject());
  // Subscribed in Awake, before Start can begin set-up, so that no status or event of the runtime
  // is missed.
  if (CloudflareSfuVoiceRuntime* rt = runtime.get()) {
    rt->StatusChanged.Add(this, &SquadVoiceCoordinator::HandleRuntimeStatus);
    rt->Connected.Add(this, &SquadVoiceCoordinator::HandleConnected);
    rt->Disconnected.Add(this, &SquadVoiceCoordinator::HandleDisconnected);
  }
}

void SquadVoiceCoordinator::Start() { StartCoroutine(StartVoice()); }

engine::Routine SquadVoiceCoordinator::StartVoice() {
  if (!CanStart()) co_return;  // idle for good: no state, nothing shown
  // CanStart has just found the instance, and no wait lies between. The id is copied once, so the
  // join, the syncs and the leave all name the same squad even if the player's squad changes
  // meanwhile.
  squadId = Lobby::SquadLobbyState::Instance()->SquadId();
  if (!SquadVoiceState::Instance()) {
    engine::GameObject::Create(std::string(SquadVoiceState::ObjectName))->AddComponent<SquadVoiceState>();
  }
  // Bound before the endpoint is read, so the state already has its runtime when an error or a
  // join follows.
  if (SquadVoiceState* state = State()) state->BindRuntime(runtime.get());
  if (!settings) co_return;

  bool found = false;
  std::string value;
  // The callback writes into locals by reference. They live in this routine's frame, which lasts
  // through the wait.
  Backend::QamDone answered = [&found, &value](bool ok, const std::string& text) {
    found = ok;
    value = text;
  };
  co_await settings->GetValue(std::string(EndpointSetting), std::move(answered));
  if (found && !engine::IsBlank(value) && signaling) {
    signaling->Configure(value);
    co_await JoinVoice();
    co_return;
  }
  if (SquadVoiceState* state = State()) state->MarkRuntimeError(EndpointMissing);
}

engine::Routine SquadVoiceCoordinator::JoinVoice() {
  CloudflareSfuVoiceRuntime* rt = runtime.get();
  CloudflareSfuSignalingClient* client = signaling.get();
  // These refusals are silent. The joining flag covers the waits within a join and joined the time
  // after it, so a second call can never set up another session.
  if (joining || joined || !client || !client->IsConfigured() || engine::IsBlank(squadId) || !rt) co_return;
  joining = true;
  if (SquadVoiceState* state = State()) state->SetRuntimeStatus(Preparing);
  // Clears joining and leaves joined false, so after a failed join Update starts no syncs.
  const auto fail = [this](const std::string& message) {
    joining = false;
    if (SquadVoiceState* state = State()) state->MarkRuntimeError(message);
  };

  // Every callback is named before its wait (see engine/core/Routine.h on lambdas inside co_await).
  bool ready = false;
  std::string setupError;
  CloudflareSfuVoiceRuntime::Done onReady = [&ready] { ready = true; };
  CloudflareSfuVoiceRuntime::Failed onSetupFailed = [&setupError](const std::string& m) { setupError = m; };
  co_await rt->InitializeAudio(std::move(onReady), std::move(onSetupFailed));
  if (!ready) {
    fail(setupError);
    co_return;
  }

  std::string offer, offerError;
  CloudflareSfuVoiceRuntime::SdpDone onOffer = [&offer](const std::string& sdp) { offer = sdp; };
  CloudflareSfuVoiceRuntime::Failed onOfferFailed = [&offerError](const std::string& m) { offerError = m; };
  co_await rt->CreateLocalOffer(std::move(onOffer), std::move(onOfferFailed));
  // The text itself decides, not which callback ran: a success that delivers a blank offer also
  // fails, and with no error message it shows OfferFailed.
  if (engine::IsBlank(offer)) {
    fail(OrFallback(offerError, OfferFailed));
    co_return;
  }

  std::optional<CloudflareSfuSignalingClient::SignalResponse> reply;
  std::string joinError;
  CloudflareSfuSignalingClient::Success onJoined = [&reply](const CloudflareSfuSignalingClient::SignalResponse& r) {
    reply = r;
  };
  CloudflareSfuSignalingClient::Failed onJoinFailed = [&joinError](const std::string& m) { joinError = m; };
  co_await client->Join(squadId, offer, std::move(onJoined), std::move(onJoinFailed));
  // Syncing needs the session id and the connection needs the SDP, so a reply lacking either
  // counts as a failed join even though the request succeeded.
  if (!reply || engine::IsBlank(reply->sessionId) || engine::IsBlank(reply->sdp)) {
    fail(OrFallback(joinError, JoinFailed));
    co_return;
  }

  // This success callback carries no text to test, so a flag records it.
  bool applied = false;
  std::string answerError;
  CloudflareSfuVoiceRuntime::Done onApplied = [&applied] { applied = true; };
  CloudflareSfuVoiceRuntime::Failed onApplyFailed = [&answerError](const std::string& m) { answerError = m; };
  co_await rt->ApplyRemoteDescription(reply->sdp, engine::RtcSdpType::Answer, std::move(onApplied),
                                      std::move(onApplyFailed));
  if (!applied) {
    fail(OrFallback(answerError, AnswerFailed));
    co_return;
  }

  // Stored only once the answer has been applied. While joined is true there is therefore a
  // session id to sync and leave with.
  sessionId = reply->sessionId;
  nextSync = 0.0f;  // the first sync is due at once
  joining = false;
  joined = true;
  // A session starts with the outgoing track off; nothing is heard from this player until the
  // state unmutes it.
  if (CloudflareSfuVoiceRuntime* live = runtime.get()) live->SetMuted(true);
  // HandleConnected makes the same call when the connection reports itself, before or after this
  // point, so the state may be told twice.
  if (SquadVoiceState* state = State()) state->MarkRuntimeConnected();
}

void SquadVoiceCoordinator::Update() {
  if (!joined || syncing) return;
  // Unscaled time keeps the syncs going while game time is slowed or paused.
  const float now = engine::Time::unscaledTime();
  if (now < nextSync) return;
  // The period counts from the start of a sync, and an authored 0.1 becomes 0.5. With a period of
  // 2, a sync begun at 10.0 makes the next due at 12.0; if the first takes until 13.0, the next
  // begins with the first Update after it.
  nextSync = now + std::max(syncInterval, kMinimumSyncInterval);
  StartCoroutine(SyncRemoteTracks());
}

engine::Routine SquadVoiceCoordinator::SyncRemoteTracks() {
  CloudflareSfuSignalingClient* client = signaling.get();
  if (!joined || syncing || engine::IsBlank(sessionId) || !client) co_return;
  // Every exit below must clear this flag again, or Update would never start another sync.
  syncing = true;

  std::optional<CloudflareSfuSignalingClient::SignalResponse> reply;
  std::string syncError;
  CloudflareSfuSignalingClient::Success onSynced = [&reply](const CloudflareSfuSignalingClient::SignalResponse& r) {
    reply = r;
  };
  CloudflareSfuSignalingClient::Failed onSyncFailed = [&syncError](const std::string& m) { syncError = m; };
  co_await client->Sync(squadId, sessionId, std::move(onSynced), std::move(onSyncFailed));
  // A failed sync is only a status, not an error, since Update tries again at the next period.
  // Without a message even the status stays as it was.
  if (!reply) {
    syncing = false;
    if (!engine::IsBlank(syncError))
      if (SquadVoiceState* state = State()) state->SetRuntimeStatus(SyncRetrying);
    co_return;
  }
  // No change means nothing to negotiate. A change without an SDP is treated alike, as there is no
  // offer to answer.
  if (!reply->changed || engine::IsBlank(reply->sdp)) {
    syncing = false;
    co_return;
  }

  // The roles are the reverse of the join: here the service makes the offer and this device
  // answers it. If the runtime is gone, the answer stays blank and the check below reports
  // RenegotiationFailed.
  CloudflareSfuVoiceRuntime* rt = runtime.get();
  std::string answer, answerError;
  if (rt) {
    CloudflareSfuVoiceRuntime::SdpDone onAnswer = [&answer](const std::string& sdp) { answer = sdp; };
    CloudflareSfuVoiceRuntime::Failed onAnswerFailed = [&answerError](const std::string& m) { answerError = m; };
    co_await rt->ApplyRemoteOfferAndCreateAnswer(reply->sdp, std::move(onAnswer), std::move(onAnswerFailed));
  }
  if (engine::IsBlank(answer)) {
    syncing = false;  // still joined: syncing goes on
    if (SquadVoiceState* state = State()) state->MarkRuntimeError(OrFallback(answerError, RenegotiationFailed));
    co_return;
  }

  bool renegotiated = false;
  std::string renegotiateError;
  CloudflareSfuSignalingClient::Success onRenegotiated = [&renegotiated](
                                                             const CloudflareSfuSignalingClient::SignalResponse&) {
    renegotiated = true;
  };
  CloudflareSfuSignalingClient::Failed onRenegotiateFailed = [&renegotiateError](const std::string& m) {
    renegotiateError = m;
  };
  // The answer is already set on the local connection; the service needs it too before the
  // exchange is complete.
  co_await client->Renegotiate(squadId, sessionId, answer, std::move(onRenegotiated), std::move(onRenegotiateFailed));
  syncing = false;
  if (!renegotiated && !engine::IsBlank(renegotiateError))
    if (SquadVoiceState* state = State()) state->SetRuntimeStatus(RenegotiationRetrying);
}

void SquadVoiceCoordinator::HandleRuntimeStatus(std::string text) {
  if (SquadVoiceState* state = State()) state->SetRuntimeStatus(text);
}

void SquadVoiceCoordinator::HandleConnected() {
  if (SquadVoiceState* state = State()) state->MarkRuntimeConnected();
}

void SquadVoiceCoordinator::HandleDisconnected() {
  // Before the join is complete, JoinVoice reports the failures itself. Afterwards joined stays
  // true, so syncing goes on and OnDestroy still sends the leave.
  if (!joined) return;
  if (SquadVoiceState* state = State()) state->Disconnect();
}

void SquadVoiceCoordinator::OnDestroy() {
  // The companions' references read empty from the destruction on; the object itself still answers.
  auto* rt = gameObject()->GetComponent<CloudflareSfuVoiceRuntime>();
  auto* client = gameObject()->GetComponent<CloudflareSfuSignalingClient>();
  // Unsubscribed before Shutdown, which raises "Voice stopped" and Disconnected; these would
  // otherwise come back into this object's handlers during its destruction.
  if (rt) {
    rt->StatusChanged.Remove(this, &SquadVoiceCoordinator::HandleRuntimeStatus);
    rt->Connected.Remove(this, &SquadVoiceCoordinator::HandleConnected);
    rt->Disconnected.Remove(this, &SquadVoiceCoordinator::HandleDisconnected);
  }
  // Sent only for a completed join and not awaited, as this component's destruction cannot wait
  // for a reply.
  if (joined && client && !engine::IsBlank(squadId)) client->SendLeave(squadId, sessionId);
  if (rt) rt->Shutdown();
  if (SquadVoiceState* state = State()) state->UnbindRuntime(rt);
}

}  // namespace Zor::Voice
