#pragma once
// engine::Shadow: a drop-shadow effect on the graphic of its object: a copy in effectColor offset by effectDistance.
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace engine {

class Shadow : public Behaviour {
  ZOR_COMPONENT(Shadow)

 public:
  /// (0, 0, 0, 0.5) by default.
  const Color& effectColor() const { return color_; }
  void SetEffectColor(const Color& c) { color_ = c; }
  /// Offset in canvas units ((1, -1) by default); each component is clamped to -600..600.
  Vector2 effectDistance() const { return distance_; }
  void SetEffectDistance(const Vector2& d);
  /// Whether the graphic's alpha multiplies the effect's (true by default).
  bool useGraphicAlpha() const { return useGraphicAlpha_; }
  void SetUseGraphicAlpha(bool v) { useGraphicAlpha_ = v; }

  ZOR_FIELDS(color_, distance_, useGraphicAlpha_)

 protected:
  Color color_{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 distance_{1.0f, -1.0f};
  bool useGraphicAlpha_ = true;
};

}  // namespace engine
