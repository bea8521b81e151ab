#pragma once
// QamCleanLobbyBackgroundRuntime: an older lobby background installer the system keeps but never starts (nothing
// calls Bootstrap). Once installed it lays the picture "QAM/UI/qam_lobby_modern_v2" as the first child of the
// lobby's root ("QAM_ModernLobbyBackground"), removes two obsolete overlays, hides "ZOR_FIXED_LOBBY_ART" and
// switches off "LobbyBackground"; 13 applies after every lobby load (12 frames, then after 0.75 s). Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Presentation {

class QamCleanLobbyBackgroundRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamCleanLobbyBackgroundRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_CleanLobbyBackgroundRuntime";
  static constexpr std::string_view TexturePath = "QAM/UI/qam_lobby_modern_v2";
  static constexpr std::string_view BackgroundName = "QAM_ModernLobbyBackground";

  static void Bootstrap();
  static engine::Ref<QamCleanLobbyBackgroundRuntime> Instance();
  /// One apply (see above); nothing without the picture or a root.
  void Apply();
  /// "SafeRoot", else "ProductionLobbyCanvas", else the first canvas; none: null.
  static engine::RectTransform* FindLobbyRoot();

  std::shared_ptr<engine::Texture> modernLobby;
  engine::Ref<engine::RawImage> runtimeBackground;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(runtimeBackground)

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyRoutine();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation
