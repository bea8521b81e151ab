#pragma once
// engine::Canvas: the root of a tree of user-interface elements that draws and takes pointer hits as one layer.
//
// Order between canvases (drawing and hits alike): screen-space overlay canvases above world-space ones; among them
// the higher sorting order on top, and on equal orders the later-created canvas on top. A nested canvas takes its
// own sorting order only with override sorting; otherwise it sorts with its parent canvas. A graphic belongs to the
// nearest active and enabled canvas at or above it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;

/// How a canvas is placed.
enum class RenderMode {
  ScreenSpaceOverlay = 0,  ///< drawn over the scene; world units are screen pixels
  WorldSpace = 2           ///< a plane in the scene, seen through a camera
};

class Canvas final : public Behaviour {
  ZOR_COMPONENT(Canvas)
  ZOR_REQUIRE(RectTransform)
  ZOR_DISALLOW_MULTIPLE()

 public:
  Canvas();
  ~Canvas() override;

  RenderMode renderMode() const { return renderMode_; }
  /// Switching a screen-space canvas to world space keeps its current size, centred on its anchor point.
  void SetRenderMode(RenderMode mode);
  /// The camera that sees a world-space canvas (pointer hits use it; the main camera when none).
  Camera* worldCamera() const { return worldCamera_.get(); }
  void SetWorldCamera(Camera* camera) { worldCamera_ = camera; }
  /// Whether a nested canvas sorts by its own order (root canvases always do).
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool v);
  /// Sorting order (0 by default), clamped to -32768..32767.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);
  /// The order this canvas sorts by: its own for a root or overriding canvas, else its parent canvas's.
  int effectiveSortingOrder() const;

  /// True when no canvas lies above this one in the hierarchy.
  bool isRootCanvas() const;
  /// The topmost canvas at or above this one.
  Canvas* rootCanvas() const;
  /// Canvas units to screen pixels: the canvas scaler's factor on a root screen-space canvas, else this canvas's
  /// own scale factor (1 by default; world-space canvases always 1).
  float scaleFactor() const;
  /// The scale factor used when no scaler drives it (values <= 0 are taken as 1).
  void SetScaleFactor(float factor);
  /// Sprite pixels per canvas unit at a sprite's own pixels-per-unit: the scaler's reference (100 by default).
  float referencePixelsPerUnit() const;
  /// The camera pointer hits on this canvas go through: none for an overlay canvas, else the world camera or the
  /// main camera.
  Camera* eventCamera() const;

  /// The graphics drawn by this canvas, in hierarchy order (as last gathered; the order is that of the hierarchy at
  /// gathering time). Includes inactive and disabled graphics.
  const std::vector<Ref<Graphic>>& graphics() const;

  /// Lays out every active element of every canvas now (the end of each frame does this too).
  static void ForceUpdateCanvases();

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

  ZOR_FIELDS(renderMode_, worldCamera_, overrideSorting_, sortingOrder_, scaleFactor_)

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera_;
  bool overrideSorting_ = false;
  int sortingOrder_ = 0;
  float scaleFactor_ = 1.0f;

  void Refresh() const;

  mutable std::uint64_t cacheGeneration_ = 0;
  mutable Canvas* root_ = nullptr;
  mutable class CanvasScaler* scaler_ = nullptr;
  mutable std::vector<Ref<Graphic>> graphics_;
  mutable std::uint64_t graphicsGeneration_ = 0;
};

}  // namespace engine
