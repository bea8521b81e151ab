#pragma once
// SquadVoiceState: the persistent model of squad voice that the HUD shows and push-to-talk drives: connected,
// microphone muted, push-to-talk mode, a status line, and Changed after every change. It mutes and unmutes the bound
// voice runtime (whose own status line, "Microphone muted" or "Microphone live", the coordinator forwards here, so an
// operation that writes a status of its own writes it after muting). One instance lives on the persistent object
// "SquadVoiceState"; a second one destroys its own object at creation. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Voice {

class CloudflareSfuVoiceRuntime;

class SquadVoiceState : public engine::Behaviour {
  ZOR_COMPONENT(SquadVoiceState)
 public:
  static constexpr std::string_view ObjectName = "SquadVoiceState";
  static constexpr std::string_view InitialStatus = "Voice runtime not connected";
  static constexpr std::string_view ConnectedStatus = "Voice connected";
  static constexpr std::string_view FailedStatus = "Voice connection failed";
  static constexpr std::string_view DisconnectedStatus = "Voice disconnected";

  /// The live state, or empty.
  static engine::Ref<SquadVoiceState> Instance();

  /// Voice is usable; push-to-talk acts only while true.
  bool Connected() const { return connected; }
  /// The outgoing track is off.
  bool MicrophoneMuted() const { return microphoneMuted; }
  /// The microphone is live only while talking is held.
  bool PushToTalk() const { return pushToTalk; }
  /// The status line shown while not connected.
  const std::string& RuntimeStatus() const { return runtimeStatus; }

  /// Binds the runtime (none allowed); microphone muted; mutes the runtime.
  void BindRuntime(CloudflareSfuVoiceRuntime* runtime);
  /// Only when `runtime` is the bound one: unbinds it; not connected; muted.
  void UnbindRuntime(CloudflareSfuVoiceRuntime* runtime);
  /// Connected and muted (the runtime muted), then status "Voice connected".
  void MarkRuntimeConnected();
  /// Not connected and muted (the runtime muted), then status = the message trimmed, or "Voice connection failed".
  void MarkRuntimeError(std::string_view message);
  /// Status = the message trimmed; a blank one leaves it (Changed is raised all the same).
  void SetRuntimeStatus(std::string_view message);
  /// While connected in push-to-talk mode: unmuted, the runtime unmuted.
  void BeginTalking();
  /// While connected in push-to-talk mode: muted, the runtime muted.
  void EndTalking();
  /// Sets the mode; muted, the runtime muted.
  void SetPushToTalk(bool enabled);
  /// While connected: muted or not, the runtime following.
  void SetMuted(bool muted);
  /// Not connected and muted (the runtime muted), then status "Voice disconnected".
  void Disconnect();

  /// Raised after every change above.
  engine::Event<> Changed;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void MuteRuntime(bool muted);

  bool connected = false;
  bool microphoneMuted = true;
  bool pushToTalk = true;
  std::string runtimeStatus = std::string(InitialStatus);
  engine::Ref<CloudflareSfuVoiceRuntime> runtime;
  // Which runtime is bound, by instance id (its Ref reads empty once its object is being destroyed).
  std::int64_t runtimeId = 0;
};

}  // namespace Zor::Voice
