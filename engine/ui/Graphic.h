#pragma once
// engine::Graphic: the base of everything a canvas draws (images, raw images, texts). A graphic takes pointer hits
// inside its rectangle when raycastTarget is set (whatever its alpha), it is active and enabled, its canvas has a
// raycaster and the canvas groups above it block hits.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Canvas;

class Graphic : public Behaviour {
  ZOR_REQUIRE(RectTransform)

 public:
  Graphic();
  ~Graphic() override;

  /// The base colour (white by default).
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  /// Whether the graphic takes pointer hits (true by default).
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }

  /// The tint a selectable's colour transition applies over the base colour (white when none).
  const Color& tintColor() const { return tint_; }
  /// Sets the tint (headless transitions complete at once); with useAlpha false the tint's alpha stays.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
  /// The colour as drawn: base colour times tint, alpha times the canvas groups' alpha.
  Color drawnColor() const;

  RectTransform* rectTransform() const;
  /// The nearest active, enabled canvas at or above the graphic, or nullptr.
  Canvas* canvas() const;

  /// Whether a pointer at `screenPoint` (seen through `eventCamera`, none for overlay canvases) may hit this graphic
  /// beyond its rectangle test: the canvas groups above must block hits.
  virtual bool Raycast(const Vector2& screenPoint, const Camera* eventCamera) const;

  /// Preferred size of the content (0 when it has none).
  virtual float preferredWidth() const { return 0.0f; }
  virtual float preferredHeight() const { return 0.0f; }

  void OnTransformParentChanged() override;
  std::string_view TypeName() const override { return "Graphic"; }

 protected:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
  Color tint_ = Color::white();

 private:
  void Refresh() const;

  mutable Canvas* canvas_ = nullptr;
  mutable RectTransform* rect_ = nullptr;
  mutable std::uint64_t cacheGeneration_ = 0;
};

}  // namespace engine
