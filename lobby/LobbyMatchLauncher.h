#pragma once
// LobbyMatchLauncher: turns the lobby's start request (LobbyState.StartRequested) into one scene load of the match,
// online when matchmaking gives a room and offline otherwise. It attaches itself to the lobby state as soon as one
// exists and runs at most one launch at a time (`loading`):
// 1. the target is battleSceneName trimmed ("Match" when blank); a build without that scene logs an error, clears
//    `loading` and loads nothing;
// 2. a sign-in still running is waited for, at most sessionRestoreWaitSeconds of unscaled time;
// 3. without a game session the target loads as "offline/guest" and nothing is asked of the game API;
// 4. otherwise matchmaking is asked once: a room loads "online matched"; "waiting" polls the player's room after each
//    pause of pollIntervalSeconds (real time) until onlineWaitSeconds (unscaled) have passed, a room loading "online
//    matched after wait"; anything else, or no room in time, cancels the matchmaking, clears the match room state
//    and loads "offline fallback" (a refusal or poll failure with a text logs a warning first).
// The requests are limited only by their own time-outs. After the load begins `loading` stays set: the launcher
// goes with the lobby scene.
#include <string>

#include "engine/core/Engine.h"

namespace Zor::Lobby {

class LobbyMatchLauncher : public engine::Behaviour {
  ZOR_COMPONENT(LobbyMatchLauncher)
 public:
  std::string battleSceneName = "Match";
  /// Seconds of polling after a "waiting" answer (at least 1 is used).
  float onlineWaitSeconds = 8.0f;
  /// Real-time pause before each poll (at least 0.25 is used).
  float pollIntervalSeconds = 1.5f;
  /// Longest wait for a sign-in that is still running (at least 0 is used).
  float sessionRestoreWaitSeconds = 4.0f;

  bool subscribed() const { return subscribed_; }
  bool loading() const { return loading_; }

  /// When not subscribed and a lobby state exists, attaches HandleStartRequested to its StartRequested.
  void TrySubscribe();
  /// Ignored while loading; otherwise sets loading and starts StartMatchFlow on this component.
  void HandleStartRequested();
  /// Logs "ZOR loading battle scene: <target> (<mode>)" and loads the target scene.
  static void LoadTarget(const std::string& target, const std::string& mode);

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  ZOR_FIELDS(battleSceneName, onlineWaitSeconds, pollIntervalSeconds, sessionRestoreWaitSeconds)

 private:
  engine::Routine StartMatchFlow();

  bool subscribed_ = false;
  bool loading_ = false;
};

}  // namespace Zor::Lobby
