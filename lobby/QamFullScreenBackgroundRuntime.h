#pragma once
// QamFullScreenBackgroundRuntime: puts one picture behind the whole lobby, edge to edge, on a canvas of its own below
// every other canvas ("QAM_EdgeToEdgeBackdropCanvas", sorting order -32000). A persistent service made once per
// launch after the first scene load; in every "Lobby" (ignoring case) it runs a pass every 0.2 s of real time while
// that scene is active: rebuild the backdrop when it is gone, keep the screen cameras full-screen, switch off the
// older background graphics (so the picture shows through) and fit the picture to the screen without distortion,
// cropping the overflow evenly. Leaving the lobby destroys the backdrop. Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"

namespace Zor::Lobby {

class QamFullScreenBackgroundRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamFullScreenBackgroundRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_FullScreenBackgroundRuntime";
  static constexpr std::string_view LobbyTexturePath = "QAM/UI/industrial_sunset_lobby";
  static constexpr std::string_view LoadoutTexturePath = "QAM/UI/industrial_sunset_lobby";
  static constexpr std::string_view BackdropCanvasName = "QAM_EdgeToEdgeBackdropCanvas";
  static constexpr std::string_view BackdropImageName = "QAM_EdgeToEdgeBackdrop";
  static constexpr int BackdropSortingOrder = -32000;
  static constexpr float PassSeconds = 0.2f;

  /// The start-up hook: once per launch, in any first scene, the persistent object with the service.
  static void Bootstrap();
  /// The installed service, or none.
  static engine::Ref<QamFullScreenBackgroundRuntime> Instance();

  /// The UV rectangle that covers a screen with the texture without distortion (sizes below 1 count as 1).
  static engine::Rect CoverUv(int screenWidth, int screenHeight, int textureWidth, int textureHeight);
  /// True for a graphic name the older lobby backgrounds carry ("lobbybackground", "lobbybackdrop", "letterbox",
  /// "pillarbox" inside, ignoring case, or exactly "blackbars" ignoring case).
  static bool IsLegacyBackgroundName(std::string_view name);

  /// One pass (what the loop does every 0.2 s).
  void ApplyPass();
  /// Builds the backdrop canvas and image unless both exist.
  void EnsureDedicatedBackdrop();
  /// Every screen camera of the scene (no target texture), inactive ones included: viewport 0,0..1,1 and the
  /// screen's aspect.
  static void ForceLobbyCamerasFullScreen();
  /// Switches off the older background graphics (names above, or raw images showing the lobby texture).
  void DisableLegacyBackgrounds();
  /// The loadout texture while the section LOADOUT is open, else the lobby texture (else the loadout texture).
  std::shared_ptr<engine::Texture> DesiredTexture() const;
  /// The texture on the backdrop image, stretched, with the cover UV rectangle.
  void ApplyCover();
  /// Reloads both textures.
  void CacheTextures();

  std::shared_ptr<engine::Texture> lobbyTexture;
  std::shared_ptr<engine::Texture> loadoutTexture;
  engine::Ref<engine::Canvas> backdropCanvas;
  engine::Ref<engine::RawImage> backdropImage;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(backdropCanvas, backdropImage)

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyDelayed();
  bool subscribed_ = false;
};

}  // namespace Zor::Lobby
