#pragma once
// CloudflareSfuVoiceRuntime: the device side of squad voice. It owns the recording permission, the microphone
// capture, one WebRTC peer connection to the voice forwarding service with one outgoing audio track fed from the
// microphone's (silent) source, the playback of every incoming audio track on one remote source, and the mute switch
// of the outgoing track. It knows nothing of squads or signalling: the coordinator asks it for an offer, hands it the
// service's answers and offers and listens to its events; the voice state mutes and unmutes it.
// Each routine reports through exactly one of its callbacks (either may be empty), once. Main thread only; the
// connection's callbacks reach it through the WebRTC update that InitializeAudio starts on this component.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/MediaStream.h"
#include "engine/webrtc/RtcPeerConnection.h"

namespace Zor::Voice {

class CloudflareSfuVoiceRuntime : public engine::Behaviour {
  ZOR_COMPONENT(CloudflareSfuVoiceRuntime)
 public:
  static constexpr std::string_view PermissionDenied = "Microphone permission denied.";
  static constexpr std::string_view SourceSetupFailed = "Voice AudioSource setup failed.";
  static constexpr std::string_view MicrophoneFailed = "Could not start microphone.";
  static constexpr std::string_view MicrophoneSilent = "Microphone did not begin capturing audio.";
  static constexpr std::string_view NotInitialized = "Voice runtime is not initialized.";
  static constexpr std::string_view InvalidRemoteSdp = "Invalid remote SDP.";
  static constexpr std::string_view RemoteOfferFailed = "Remote offer failed.";
  /// Seconds of real time the permission request, and the first recorded sample, are waited for.
  static constexpr double kPermissionWaitSeconds = 8.0;
  static constexpr double kCaptureWaitSeconds = 3.0;
  /// The lowest recording frequency used.
  static constexpr int kMinimumSampleRate = 16000;

  using Done = std::function<void()>;
  using Failed = std::function<void(const std::string& message)>;
  using SdpDone = std::function<void(const std::string& sdp)>;

  /// Permission, microphone and connection set-up; success at once when already set up.
  engine::Routine InitializeAudio(Done success, Failed failed);
  /// Asks for the recording permission when it is not granted and waits up to 8 s of real time for it.
  engine::Routine EnsureMicrophonePermission();
  /// True when "android.permission.RECORD_AUDIO" is granted.
  static bool HasMicrophonePermission();
  /// Creates an offer, sets it as the local description and reports it (with its candidates).
  engine::Routine CreateLocalOffer(SdpDone success, Failed failed);
  /// Sets the remote description of `type`.
  engine::Routine ApplyRemoteDescription(std::string sdp, engine::RtcSdpType type, Done success, Failed failed);
  /// ApplyRemoteDescription with an answer.
  engine::Routine ApplyRemoteAnswer(std::string sdp, Done success, Failed failed);
  /// Applies the service's offer, creates an answer, sets it as the local description and reports it.
  engine::Routine ApplyRemoteOfferAndCreateAnswer(std::string sdp, SdpDone success, Failed failed);
  /// Switches the outgoing track off (true) or on, and says so on StatusChanged.
  void SetMuted(bool value);
  /// Releases the track, the stream, the connection, the sources' playback, the recording and the update; raises
  /// "Voice stopped" and Disconnected (every time it runs).
  void Shutdown();
  /// Fills each empty source field with a new non-spatial child source ("VoiceMicrophoneSource",
  /// "VoiceRemoteAudioSource").
  void EnsureAudioSources();

  /// `initialized` and a connection exists.
  bool IsInitialized() const { return initialized && peer != nullptr; }
  bool IsMuted() const { return muted; }
  const std::shared_ptr<engine::RtcPeerConnection>& Peer() const { return peer; }

  /// A status line for the voice state ("WebRTC audio ready", "WebRTC: Connected", "Microphone muted", ...).
  engine::Event<std::string> StatusChanged;
  engine::Event<> Connected;
  engine::Event<> Disconnected;

  // Authored settings.
  engine::Ref<engine::AudioSource> microphoneSource;
  engine::Ref<engine::AudioSource> remoteAudioSource;
  /// Requested recording frequency (Hz); at least 16000 is used.
  int sampleRate = 48000;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(microphoneSource, remoteAudioSource, sampleRate)

 private:
  void HandleConnectionState(engine::RtcPeerConnectionState state);
  void HandleRemoteTrack(const engine::RtcTrackEvent& event);
  std::string DeviceName() const { return microphoneDevice.value_or(std::string()); }

  std::shared_ptr<engine::RtcPeerConnection> peer;
  std::shared_ptr<engine::MediaStream> sendStream;
  std::shared_ptr<engine::AudioStreamTrack> microphoneTrack;
  std::shared_ptr<engine::AudioClip> microphoneClip;
  engine::RoutineHandle webRtcUpdate;
  std::optional<std::string> microphoneDevice;
  bool initialized = false;
  bool muted = true;
};

}  // namespace Zor::Voice
