/*
 * The operations set their flags first, then pass any mute on to the bound runtime, then write any
 * status of their own, and raise Changed last, so a listener reads the finished state. An
 * operation whose condition fails returns before it changes or raises anything. The microphone
 * goes live only through BeginTalking or SetMuted(false), and both need connected to be true.
 */
#include "voice/SquadVoiceState.h"

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "voice/CloudflareSfuVoiceRuntime.h"

namespace Zor::Voice {

engine::Ref<SquadVoiceState> SquadVoiceState::Instance() { return engine::Singleton<SquadVoiceState>::Get(); }

void SquadVoiceState::Awake() { engine::Singleton<SquadVoiceState>::ClaimPersistent(this); }

void SquadVoiceState::OnDestroy() { engine::Singleton<SquadVoiceState>::Release(this); }

void SquadVoiceState::MuteRuntime(bool muted) {
  // With no runtime bound this does nothing, while the caller's own microphoneMuted flag still
  // changes.
  if (CloudflareSfuVoiceRuntime* bound = runtime.get()) bound->SetMuted(muted);
}

void SquadVoiceState::BindRuntime(CloudflareSfuVoiceRuntime* newRuntime) {
  runtime = newRuntime;
  runtimeId = newRuntime ? newRuntime->GetInstanceID() : 0;
  microphoneMuted = true;
  if (newRuntime) newRuntime->SetMuted(true);
  Changed.Raise();
}

void SquadVoiceState::UnbindRuntime(CloudflareSfuVoiceRuntime* given) {
  // A late call from a runtime that has since been replaced carries another id and is ignored, so
  // it cannot disconnect its successor.
  if (!given || runtimeId == 0 || given->GetInstanceID() != runtimeId) return;
  runtime = nullptr;
  runtimeId = 0;
  connected = false;
  microphoneMuted = true;
  Changed.Raise();
}

void SquadVoiceState::MarkRuntimeConnected() {
  connected = true;
  microphoneMuted = true;
  MuteRuntime(true);
  runtimeStatus = std::string(ConnectedStatus);
  Changed.Raise();
}

void SquadVoiceState::MarkRuntimeError(std::string_view message) {
  connected = false;
  microphoneMuted = true;
  MuteRuntime(true);
  runtimeStatus = engine::IsBlank(message) ? std::string(FailedStatus) : engine::Trim(message);
  Changed.Raise();
}

void SquadVoiceState::SetRuntimeStatus(std::string_view message) {
  if (!engine::IsBlank(message)) runtimeStatus = engine::Trim(message);
  Changed.Raise();
}

void SquadVoiceState::BeginTalking() {
  if (!connected || !pushToTalk) return;
  microphoneMuted = false;
  MuteRuntime(false);
  Changed.Raise();
}

void SquadVoiceState::EndTalking() {
  if (!connected || !pushToTalk) return;
  microphoneMuted = true;
  MuteRuntime(true);
  Changed.Raise();
}

void SquadVoiceState::SetPushToTalk(bool enabled) {
  pushToTalk = enabled;
  // A mode change mutes even a live microphone, so turning push-to-talk off opens nothing until
  // SetMuted(false) is called.
  microphoneMuted = true;
  MuteRuntime(true);
  Changed.Raise();
}

void SquadVoiceState::SetMuted(bool muted) {
  if (!connected) return;
  microphoneMuted = muted;
  MuteRuntime(muted);
  Changed.Raise();
}

void SquadVoiceState::Disconnect() {
  connected = false;
  microphoneMuted = true;
  MuteRuntime(true);
  runtimeStatus = std::string(DisconnectedStatus);
  Changed.Raise();
}

}  // namespace Zor::Voice
