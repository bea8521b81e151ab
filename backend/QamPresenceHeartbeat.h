#pragma once
// QamPresenceHeartbeat: tells the game API every 25 seconds of unscaled time whether the signed-in player is in the
// lobby or in a match, and says "offline" when the application pauses or quits. One persistent heartbeat per
// process, created by Ensure after the first scene. At most one presence request is in flight; outcomes are
// ignored (no log, no retry). Nothing is sent without a game session.
#include <string>
#include <string_view>

#include "backend/PresenceBody.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamPresenceHeartbeat : public engine::Behaviour {
  ZOR_COMPONENT(QamPresenceHeartbeat)
 public:
  static constexpr std::string_view ObjectName = "QAM_PresenceHeartbeat";
  /// Seconds of unscaled time from the start of one beat to the next.
  static constexpr float BeatInterval = 25.0f;

  /// Start-up hook (after the first scene): creates the persistent heartbeat object when none exists.
  static void Ensure();
  /// The heartbeat Ensure created, or empty.
  static engine::Ref<QamPresenceHeartbeat> Instance();
  /// "match" when the active scene is named "Match" (ignoring case), else "lobby".
  static std::string CurrentState();

  /// Posts one presence state; clears `sending` when the transfer has ended.
  engine::Routine Send(std::string state);

  bool isSending() const { return sending; }
  float nextBeatTime() const { return nextBeatAt; }

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void SendOfflineIfIdle();

  float nextBeatAt = 0;
  bool sending = false;
};

}  // namespace Zor::Backend
