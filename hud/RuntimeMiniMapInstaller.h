#pragma once
// RuntimeMiniMapInstaller: the minimap at the top centre of the match screen. A disabled top-down orthographic camera
// hovers 95 m above the local player, turned with the player's heading so it points up on the map, and is rendered by
// hand into a small 16-bit square texture at a size and rate chosen by the stored quality preset "zor_quality"
// (0 or less: 128 px every 0.5 s; 1 or absent: 192 px every 0.25 s; 2 or more: 256 px every 0.15 s); a framed box
// shows the texture with a fixed orange player marker at its centre. Without graphics (batch mode) nothing is built
// and it stays inert. Lives on its own object "Zor_RuntimeMiniMap" with its camera "MinimapCamera" and its canvas
// "MinimapCanvas" (sort order 92, display only) as children; releases and destroys its texture when destroyed. Logs
// nothing. Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"

namespace Zor::Hud {

class RuntimeMiniMapInstaller : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeMiniMapInstaller)
 public:
  static constexpr std::string_view kObjectName = "Zor_RuntimeMiniMap";
  static constexpr std::string_view kCanvasName = "MinimapCanvas";
  static constexpr std::string_view kTextureName = "ZOR_MinimapTexture";
  static constexpr std::string_view kQualityKey = "zor_quality";
  static constexpr int kSortingOrder = 92;
  /// Metres above the player the camera hovers.
  static constexpr float kCameraHeight = 95.0f;

  /// Texture side and render interval of a quality preset.
  struct Preset {
    int textureSize;
    float renderInterval;
  };
  /// The stored preset's row of the table.
  static Preset PresetFor(int storedQuality);

  /// Start-up hook: in the scene "Match" (ignoring case) without a minimap, creates its object with one.
  static void Install();

  engine::Camera* MapCamera() const { return mapCamera.get(); }
  const std::shared_ptr<engine::RenderTexture>& MapTexture() const { return mapTexture; }
  float RenderInterval() const { return renderInterval; }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  engine::Ref<engine::Camera> mapCamera;
  engine::Ref<engine::Transform> target;
  std::shared_ptr<engine::RenderTexture> mapTexture;
  float nextRender = 0.0f;
  float renderInterval = 0.25f;

  ZOR_FIELDS()

 private:
  void Build();
};

}  // namespace Zor::Hud
