#pragma once
// SquadVoiceCoordinator: decides whether squad voice starts (a "Match" scene, a signed-in hosted-auth session, a
// squad), reads the signalling endpoint from the runtime setting "voice_token_endpoint", runs the join flow
// (microphone and connection set-up, offer, join, answer), keeps the session in step with the forwarding service by a
// periodic sync with renegotiation, and leaves when destroyed. It lives on "SquadVoiceRuntime" with the voice runtime,
// the signalling client and a runtime-settings client (added when missing) and writes the voice state. One join and
// one sync run at a time; nothing retries a failed join. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Backend {
class QamRuntimeSettingsClient;
}

namespace Zor::Voice {

class CloudflareSfuSignalingClient;
class CloudflareSfuVoiceRuntime;
class SquadVoiceState;

class SquadVoiceCoordinator : public engine::Behaviour {
  ZOR_COMPONENT(SquadVoiceCoordinator)
 public:
  static constexpr std::string_view ObjectName = "SquadVoiceRuntime";
  static constexpr std::string_view EndpointSetting = "voice_token_endpoint";
  static constexpr std::string_view EndpointMissing = "Voice service endpoint is not configured.";
  static constexpr std::string_view Preparing = "Preparing squad voice...";
  static constexpr std::string_view OfferFailed = "Could not create voice offer.";
  static constexpr std::string_view JoinFailed = "Voice join failed.";
  static constexpr std::string_view AnswerFailed = "Voice answer failed.";
  static constexpr std::string_view SyncRetrying = "Voice sync retrying";
  static constexpr std::string_view RenegotiationFailed = "Voice renegotiation failed.";
  static constexpr std::string_view RenegotiationRetrying = "Voice renegotiation retrying";
  /// The shortest sync period used, in seconds of unscaled time.
  static constexpr float kMinimumSyncInterval = 0.5f;

  /// True when the active scene is valid and named "Match" (ignoring case).
  static bool IsMatchScene();
  /// True when voice may start here: a match scene, a signed-in hosted-auth session and a squad.
  static bool CanStart();

  /// Seconds between syncs (authored; at least 0.5 is used).
  float syncInterval = 2.0f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  ZOR_FIELDS(syncInterval)

 private:
  engine::Routine StartVoice();
  engine::Routine JoinVoice();
  engine::Routine SyncRemoteTracks();
  void HandleRuntimeStatus(std::string text);
  void HandleConnected();
  void HandleDisconnected();
  SquadVoiceState* State() const;

  engine::Ref<CloudflareSfuVoiceRuntime> runtime;
  engine::Ref<CloudflareSfuSignalingClient> signaling;
  engine::Ref<Backend::QamRuntimeSettingsClient> settings;
  std::string squadId;
  std::string sessionId;
  bool joining = false;
  bool joined = false;
  bool syncing = false;
  float nextSync = 0.0f;
};

}  // namespace Zor::Voice
