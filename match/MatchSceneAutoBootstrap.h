#pragma once
// MatchSceneAutoBootstrap: the match core's scene-loaded handler. Subscribed once before the first scene loads, it
// dispatches every scene load by name: "Lobby" to the lobby guard, "Match" to a fresh match scene assembler (after
// resetting the touch input and the bots' shared state). Both names are compared ignoring case.
#include "engine/core/Scene.h"

namespace Zor::BattleRoyale {

class MatchSceneAutoBootstrap {
 public:
  /// Before the first scene: subscribes HandleSceneLoaded to the scene-loaded notification, once per application.
  static void RegisterSceneLifecycle();
  /// After the first scene: runs the handler for the active scene.
  static void EnsureInitialScene();
  /// Dispatches one scene load by the scene's name; `mode` is not used.
  static void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  /// True once the handler is subscribed (never reset within an application).
  static bool IsSubscribed();

  MatchSceneAutoBootstrap() = delete;
};

}  // namespace Zor::BattleRoyale
