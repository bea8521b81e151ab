#pragma once
// engine::Light: a directional, point or spot light with its colour, intensity, range, spot angles and shadow
// settings.
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

/// The kind of a light.
enum class LightType {
  Spot = 0,         ///< a cone from a point
  Directional = 1,  ///< parallel rays (a sun)
  Point = 2         ///< all directions from a point
};

/// How a light casts shadows.
enum class LightShadows {
  None = 0,  ///< no shadows
  Hard = 1,  ///< hard-edged shadows
  Soft = 2   ///< filtered shadows
};

class Light final : public Behaviour {
  ZOR_COMPONENT(Light)

 public:
  /// The first enabled directional light on an active object (creation order), else nullptr.
  static Light* FirstActiveDirectional();

  LightType type() const { return type_; }
  void SetType(LightType t) { type_ = t; }
  /// Colour (white by default).
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  /// Brightness (1 by default; negative values are taken as 0).
  float intensity() const { return intensity_; }
  void SetIntensity(float v) { intensity_ = v < 0.0f ? 0.0f : v; }
  /// Reach of point and spot lights in metres (10 by default).
  float range() const { return range_; }
  void SetRange(float v) { range_ = v < 0.0f ? 0.0f : v; }
  /// Outer cone angle of a spot light in degrees (30 by default), clamped to [1, 179].
  float spotAngle() const { return spotAngle_; }
  void SetSpotAngle(float degrees);
  /// Inner cone angle in degrees (21.8 by default), clamped to [0, spotAngle].
  float innerSpotAngle() const { return innerSpotAngle_; }
  void SetInnerSpotAngle(float degrees);
  LightShadows shadows() const { return shadows_; }
  void SetShadows(LightShadows s) { shadows_ = s; }
  /// Shadow darkness 0..1 (1 by default).
  float shadowStrength() const { return shadowStrength_; }
  void SetShadowStrength(float v);
  float shadowBias() const { return shadowBias_; }
  void SetShadowBias(float v) { shadowBias_ = v; }
  float shadowNormalBias() const { return shadowNormalBias_; }
  void SetShadowNormalBias(float v) { shadowNormalBias_ = v; }
  /// Layers lit, a bit per layer (every layer by default).
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  /// Indirect light multiplier (1 by default).
  float bounceIntensity() const { return bounceIntensity_; }
  void SetBounceIntensity(float v) { bounceIntensity_ = v; }

  ZOR_FIELDS(type_, color_, intensity_, range_, spotAngle_, innerSpotAngle_, shadows_, shadowStrength_, shadowBias_,
             shadowNormalBias_, cullingMask_, bounceIntensity_)

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white();
  float intensity_ = 1.0f;
  float range_ = 10.0f;
  float spotAngle_ = 30.0f;
  float innerSpotAngle_ = 21.8f;
  LightShadows shadows_ = LightShadows::None;
  float shadowStrength_ = 1.0f;
  float shadowBias_ = 0.05f;
  float shadowNormalBias_ = 0.4f;
  int cullingMask_ = -1;
  float bounceIntensity_ = 1.0f;
};

}  // namespace engine
