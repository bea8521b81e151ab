/*
 * Runs the audio and WebRTC side of squad voice: it captures the microphone into a local track,
 * plays incoming tracks on one source, and creates and applies the SDP that signalling exchanges.
 * InitializeAudio has to succeed first, since the SDP routines refuse to work while IsInitialized
 * is false. Each routine reports through its callbacks, while connection and status changes are
 * raised as events. Shutdown takes down what InitializeAudio built but keeps the two audio
 * sources, so audio can be initialized again.
 */
#include "voice/CloudflareSfuVoiceRuntime.h"

#include <algorithm>

#include "engine/audio/Microphone.h"
#include "engine/core/Time.h"
#include "engine/os/Permissions.h"
#include "engine/text/Text.h"
#include "engine/webrtc/WebRtc.h"

namespace Zor::Voice {
namespace {

// Callbacks are optional, and calling an empty std::function would throw.
template <class F, class... A>
void Call(const F& callback, A&&... args) {
  if (callback) callback(std::forward<A>(args)...);
}

// The spatial blend of 0 makes the source 2D, so its loudness does not depend on where the
// listener stands.
engine::AudioSource* MakeChildSource(engine::GameObject* parent, std::string_view name) {
  engine::GameObject* child = engine::GameObject::Create(std::string(name));
  child->transform()->SetParent(parent->transform(), false);
  engine::AudioSource* source = child->AddComponent<engine::AudioSource>().get();
  if (source) source->SetSpatialBlend(0.0f);
  return source;
}

}  // namespace

void CloudflareSfuVoiceRuntime::Awake() { EnsureAudioSources(); }

void CloudflareSfuVoiceRuntime::OnDestroy() { Shutdown(); }

// Creates only a source that is missing, so calling it again from InitializeAudio leaves existing
// ones alone.
void CloudflareSfuVoiceRuntime::EnsureAudioSources() {
  if (!microphoneSource) microphoneSource = MakeChildSource(gameObject(), "VoiceMicrophoneSource");
  if (!remoteAudioSource) remoteAudioSource = MakeChildSource(gameObject(), "VoiceRemoteAudioSource");
}

bool CloudflareSfuVoiceRuntime::HasMicrophonePermission() {
  return engine::Permissions::HasUserAuthorizedPermission(engine::Permissions::kMicrophone);
}

// Ends the same way whether permission was granted or the wait ran out, so the caller has to check
// the permission again. A refusal is not noticed early: the loop then runs until the deadline.
engine::Routine CloudflareSfuVoiceRuntime::EnsureMicrophonePermission() {
  if (HasMicrophonePermission()) co_return;
  engine::Permissions::RequestUserPermission(engine::Permissions::kMicrophone);
  const double deadline = engine::Time::realtimeSinceStartup() + kPermissionWaitSeconds;
  while (!HasMicrophonePermission() && engine::Time::realtimeSinceStartup() < deadline) co_await engine::NextFrame();
}

// Success on audio that is already initialized is reported at once, without restarting the
// capture. Otherwise permission, sources and capture are settled in that order before any WebRTC
// object is made, so an early failure leaves no connection behind.
engine::Routine CloudflareSfuVoiceRuntime::InitializeAudio(Done success, Failed failed) {
  if (IsInitialized()) {
    Call(success);
    co_return;
  }
  co_await EnsureMicrophonePermission();
  if (!HasMicrophonePermission()) {
    Call(failed, std::string(PermissionDenied));
    co_return;
  }
  EnsureAudioSources();
  if (!microphoneSource || !remoteAudioSource) {
    Call(failed, std::string(SourceSetupFailed));
    co_return;
  }
  const auto devices = engine::Microphone::devices();
  microphoneDevice = devices.empty() ? std::nullopt : std::optional<std::string>(devices.front());
  // Records into a looping clip; a `sampleRate` below kMinimumSampleRate is raised to it.
  microphoneClip = engine::Microphone::Start(DeviceName(), true, 1, std::max(sampleRate, kMinimumSampleRate));
  if (!microphoneClip) {
    Call(failed, std::string(MicrophoneFailed));
    co_return;
  }
  // A position below 1 means that no sample has been captured yet. Playback starts only after the
  // first one, and a device that stays silent until the deadline is released again.
  const double deadline = engine::Time::realtimeSinceStartup() + kCaptureWaitSeconds;
  while (engine::Microphone::GetPosition(DeviceName()) < 1 && engine::Time::realtimeSinceStartup() < deadline)
    co_await engine::NextFrame();
  if (engine::Microphone::GetPosition(DeviceName()) < 1) {
    engine::Microphone::End(DeviceName());
    Call(failed, std::string(MicrophoneSilent));
    co_return;
  }
  engine::AudioSource* mic = microphoneSource.get();
  if (!mic || !remoteAudioSource) {  // destroyed while waiting
    engine::Microphone::End(DeviceName());
    Call(failed, std::string(SourceSetupFailed));
    co_return;
  }
  // The track made below takes its audio from this source, so the source has to play; volume 0
  // keeps the user's own voice out of the local output.
  mic->SetLoop(true);
  mic->SetClip(microphoneClip);
  mic->SetPlayOnAwake(false);
  mic->SetVolume(0.0f);
  mic->Play();

  webRtcUpdate = StartCoroutine(engine::WebRtc::Update());
  peer = engine::WebRtc::CreatePeerConnection(engine::RtcConfiguration{});
  // Both handlers are registered under `this` and have to be removed with the same pairs in
  // Shutdown.
  peer->OnConnectionStateChange.Add(this, &CloudflareSfuVoiceRuntime::HandleConnectionState);
  peer->OnTrack.Add(this, &CloudflareSfuVoiceRuntime::HandleRemoteTrack);

  sendStream = std::make_shared<engine::MediaStream>();
  microphoneTrack = std::make_shared<engine::AudioStreamTrack>(mic);
  // Disabled before it joins the connection, so no speech goes out until SetMuted(false); `muted`
  // is set to match below.
  microphoneTrack->SetEnabled(false);
  peer->AddTrack(microphoneTrack, sendStream);

  // Set only once the connection and track exist, so none of the failed exits above marks the
  // audio as ready.
  initialized = true;
  muted = true;
  StatusChanged.Raise("WebRTC audio ready");
  Call(success);
}

engine::Routine CloudflareSfuVoiceRuntime::CreateLocalOffer(SdpDone success, Failed failed) {
  if (!IsInitialized()) {
    Call(failed, std::string(NotInitialized));
    co_return;
  }
  // This copy keeps the connection object alive over both waits, even if Shutdown resets `peer`
  // meanwhile.
  const std::shared_ptr<engine::RtcPeerConnection> connection = peer;
  engine::RtcOperation offer = connection->CreateOffer();
  co_await offer;
  if (offer.isError()) {
    Call(failed, offer.error());
    co_return;
  }
  engine::RtcOperation local = connection->SetLocalDescription(offer.desc());
  co_await local;
  if (local.isError()) {
    Call(failed, local.error());
    co_return;
  }
  // The offer as set, with the candidates gathered for it: the signalling carries no candidates of its own.
  Call(success, local.desc().sdp);
}

engine::Routine CloudflareSfuVoiceRuntime::ApplyRemoteDescription(std::string sdp, engine::RtcSdpType type,
                                                                  Done success, Failed failed) {
  // Checked before the connection is touched; missing initialization and a blank SDP give the same
  // message.
  if (!IsInitialized() || engine::IsBlank(sdp)) {
    Call(failed, std::string(InvalidRemoteSdp));
    co_return;
  }
  engine::RtcOperation remote = peer->SetRemoteDescription({type, std::move(sdp)});
  co_await remote;
  if (remote.isError()) {
    Call(failed, remote.error());
    co_return;
  }
  Call(success);
}

// Finishes the exchange that CreateLocalOffer began: WebRTC accepts an answer only while a local
// offer is pending.
engine::Routine CloudflareSfuVoiceRuntime::ApplyRemoteAnswer(std::string sdp, Done success, Failed failed) {
  co_await ApplyRemoteDescription(std::move(sdp), engine::RtcSdpType::Answer, std::move(success), std::move(failed));
}

// Applies the remote offer, then creates the answer and sets it as the local description, an order
// WebRTC requires. A failure at any step ends the routine with one call to `failed`.
engine::Routine CloudflareSfuVoiceRuntime::ApplyRemoteOfferAndCreateAnswer(std::string sdp, SdpDone success,
                                                                           Failed failed) {
  bool applied = false;
  std::string message;
  // Named before the wait (see engine/core/Routine.h on lambdas inside co_await).
  Done onApplied = [&applied] { applied = true; };
  // Both callbacks write to locals of this routine, which stay alive because it waits for the
  // inner routine to end.
  Failed onRefused = [&message](const std::string& text) { message = text; };
  co_await ApplyRemoteDescription(std::move(sdp), engine::RtcSdpType::Offer, std::move(onApplied),
                                  std::move(onRefused));
  if (!applied) {
    Call(failed, engine::IsBlank(message) ? std::string(RemoteOfferFailed) : message);
    co_return;
  }
  const std::shared_ptr<engine::RtcPeerConnection> connection = peer;
  if (!connection) {  // shut down meanwhile
    Call(failed, std::string(NotInitialized));
    co_return;
  }
  engine::RtcOperation answer = connection->CreateAnswer();
  co_await answer;
  if (answer.isError()) {
    Call(failed, answer.error());
    co_return;
  }
  engine::RtcOperation local = connection->SetLocalDescription(answer.desc());
  co_await local;
  if (local.isError()) {
    Call(failed, local.error());
    co_return;
  }
  Call(success, local.desc().sdp);
}

// Without a track only the flag changes, and InitializeAudio sets it back to true, so unmuting
// beforehand does not carry over. The status is raised on each call, even when the value stays the
// same.
void CloudflareSfuVoiceRuntime::SetMuted(bool value) {
  muted = value;
  if (microphoneTrack) microphoneTrack->SetEnabled(!value);
  StatusChanged.Raise(value ? "Microphone muted" : "Microphone live");
}

// Anything but a remote audio track is ignored, as is a track that arrives when the playback
// source is gone.
void CloudflareSfuVoiceRuntime::HandleRemoteTrack(const engine::RtcTrackEvent& event) {
  const auto track = std::dynamic_pointer_cast<engine::AudioStreamTrack>(event.track);
  if (!track || track->kind() != engine::RtcTrackKind::Audio || track->isLocal()) return;
  engine::AudioSource* source = remoteAudioSource.get();
  if (!source) return;
  // Every incoming track plays on this one source: the source hears each of its inputs.
  source->SetInput(track->stream());
  source->SetLoop(true);
  // A later track joins a source that is already playing, so playback is not restarted for it.
  if (!source->isPlaying()) source->Play();
}

// Every state is raised as status text, but only four also raise an event. A link that goes from
// Disconnected to Failed raises Disconnected twice, so listeners must cope with repeats.
void CloudflareSfuVoiceRuntime::HandleConnectionState(engine::RtcPeerConnectionState state) {
  StatusChanged.Raise("WebRTC: " + std::string(engine::RtcPeerConnectionStateName(state)));
  switch (state) {
    case engine::RtcPeerConnectionState::Connected:
      Connected.Raise();
      break;
    case engine::RtcPeerConnectionState::Disconnected:
    case engine::RtcPeerConnectionState::Failed:
    case engine::RtcPeerConnectionState::Closed:
      Disconnected.Raise();
      break;
    default:
      break;
  }
}

// Can run at any stage, also twice or before InitializeAudio, because each step checks what
// exists. The two closing events are raised every time.
void CloudflareSfuVoiceRuntime::Shutdown() {
  initialized = false;
  muted = true;
  if (microphoneTrack) {
    microphoneTrack->SetEnabled(false);
    microphoneTrack->Stop();
    microphoneTrack.reset();
  }
  sendStream.reset();
  if (peer) {
    // Removed before Close, so closing cannot call back into HandleConnectionState; the event at
    // the end reports the disconnect instead.
    peer->OnConnectionStateChange.Remove(this, &CloudflareSfuVoiceRuntime::HandleConnectionState);
    peer->OnTrack.Remove(this, &CloudflareSfuVoiceRuntime::HandleRemoteTrack);
    peer->Close();
    peer.reset();
  }
  if (engine::AudioSource* mic = microphoneSource.get()) mic->Stop();
  if (engine::AudioSource* remote = remoteAudioSource.get()) {
    remote->Stop();
    // Drops the remote stream but keeps the source for the next connection.
    remote->SetInput(nullptr);
  }
  if (engine::Microphone::IsRecording(DeviceName())) engine::Microphone::End(DeviceName());
  microphoneClip.reset();
  if (webRtcUpdate.running()) StopCoroutine(webRtcUpdate);
  webRtcUpdate = {};
  // Raised last, so a listener that reacts at once finds the connection and capture already gone.
  StatusChanged.Raise("Voice stopped");
  Disconnected.Raise();
}

}  // namespace Zor::Voice
