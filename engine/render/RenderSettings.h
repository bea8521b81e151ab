#pragma once
// engine::RenderSettings: the environment of the rendered world: ambient light, reflections, fog, the sky box and
// the designated sun. Kept per application (a fresh application starts with the defaults below).
#include <memory>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {

class Light;
class Material;

/// Where ambient light comes from.
enum class AmbientMode {
  Skybox = 0,    ///< from the sky box
  Trilight = 1,  ///< sky, equator and ground colours
  Flat = 3       ///< one colour (the sky colour)
};

/// How fog thickens with distance.
enum class FogMode {
  Linear = 1,             ///< between the start and end distances
  Exponential = 2,        ///< by density
  ExponentialSquared = 3  ///< by density, squared
};

class RenderSettings {
 public:
  static AmbientMode ambientMode();
  static void SetAmbientMode(AmbientMode mode);
  /// The flat ambient colour: the same value as ambientSkyColor.
  static Color ambientLight();
  static void SetAmbientLight(const Color& c);
  static Color ambientSkyColor();
  static void SetAmbientSkyColor(const Color& c);
  static Color ambientEquatorColor();
  static void SetAmbientEquatorColor(const Color& c);
  static Color ambientGroundColor();
  static void SetAmbientGroundColor(const Color& c);
  /// Ambient multiplier (1 by default), clamped to [0, 8].
  static float ambientIntensity();
  static void SetAmbientIntensity(float v);
  /// Reflection multiplier (1 by default), clamped to [0, 1].
  static float reflectionIntensity();
  static void SetReflectionIntensity(float v);

  static bool fog();
  static void SetFog(bool enabled);
  static FogMode fogMode();
  static void SetFogMode(FogMode mode);
  static Color fogColor();
  static void SetFogColor(const Color& c);
  /// Density for the exponential modes (0.01 by default).
  static float fogDensity();
  static void SetFogDensity(float v);
  /// Start and end distances for linear fog (0 and 300 by default).
  static float fogStartDistance();
  static void SetFogStartDistance(float v);
  static float fogEndDistance();
  static void SetFogEndDistance(float v);

  /// The sky box material (none by default).
  static std::shared_ptr<Material> skybox();
  static void SetSkybox(std::shared_ptr<Material> material);
  /// The designated sun light (none by default; null once that light is destroyed).
  static Light* sun();
  static void SetSun(Light* light);

  /// Recomputes environment lighting from the current settings (headless: counted).
  static void UpdateEnvironment();
  static int environmentUpdateCount();
};

}  // namespace engine
