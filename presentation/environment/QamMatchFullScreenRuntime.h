#pragma once
// Zor::BattleRoyale::QamMatchFullScreenRuntime: for 12 s after every scene load outside the lobby (and the library
// preview scenes), every 0.2 s of real time, forces every camera to the whole screen with generous clip planes and a
// clear, every screen-space canvas to scale with the screen, and switches letterbox bars off. One persistent
// instance, "QAM_MatchFullScreenRuntime".
#include "engine/core/Engine.h"

namespace Zor::BattleRoyale {

class QamMatchFullScreenRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamMatchFullScreenRuntime)
 public:
  /// Start-up hook: creates the instance unless one exists and starts enforcing in the current scene.
  static void Bootstrap();

  /// One pass: the cameras, then the canvases and bars.
  static void ForceCameras();
  static void ForceCanvases();

  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Enforce();
};

}  // namespace Zor::BattleRoyale
