/*
 * Stores the environment settings and hands them back; nothing here draws. Each accessor goes
 * through S() to one state object, whose initialisers are the defaults a fresh application starts
 * with. The two intensities are clamped on the way in, while colours, modes and fog values are
 * stored as given.
 */
#include "engine/render/RenderSettings.h"

#include "engine/math/Mathf.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
struct RenderSettingsState {
  AmbientMode ambientMode = AmbientMode::Skybox;
  Color sky{0.212f, 0.227f, 0.259f, 1.0f};
  Color equator{0.114f, 0.125f, 0.133f, 1.0f};
  Color ground{0.047f, 0.043f, 0.035f, 1.0f};
  float ambientIntensity = 1.0f;
  float reflectionIntensity = 1.0f;
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  float fogStart = 0.0f;
  float fogEnd = 300.0f;
  // Shared ownership keeps the material alive while it is set here.
  std::shared_ptr<Material> skybox;
  // A Ref rather than a plain pointer, so a light destroyed elsewhere reads as null instead of
  // dangling.
  Ref<Light> sun;
  int environmentUpdates = 0;
};
RenderSettingsState& S() { return render_detail::State<RenderSettingsState>(); }
}  // namespace

AmbientMode RenderSettings::ambientMode() { return S().ambientMode; }
void RenderSettings::SetAmbientMode(AmbientMode mode) { S().ambientMode = mode; }
Color RenderSettings::ambientLight() { return S().sky; }
// Writes the sky field, so the flat colour and the sky colour are one value and the last setter
// wins.
void RenderSettings::SetAmbientLight(const Color& c) { S().sky = c; }
Color RenderSettings::ambientSkyColor() { return S().sky; }
void RenderSettings::SetAmbientSkyColor(const Color& c) { S().sky = c; }
Color RenderSettings::ambientEquatorColor() { return S().equator; }
void RenderSettings::SetAmbientEquatorColor(const Color& c) { S().equator = c; }
Color RenderSettings::ambientGroundColor() { return S().ground; }
void RenderSettings::SetAmbientGroundColor(const Color& c) { S().ground = c; }
float RenderSettings::ambientIntensity() { return S().ambientIntensity; }
// Stored clamped, so setting 12 reads back as 8.
void RenderSettings::SetAmbientIntensity(float v) { S().ambientIntensity = Mathf::Clamp(v, 0.0f, 8.0f); }
float RenderSettings::reflectionIntensity() { return S().reflectionIntensity; }
void RenderSettings::SetReflectionIntensity(float v) { S().reflectionIntensity = Mathf::Clamp01(v); }
bool RenderSettings::fog() { return S().fog; }
void RenderSettings::SetFog(bool enabled) { S().fog = enabled; }
FogMode RenderSettings::fogMode() { return S().fogMode; }
void RenderSettings::SetFogMode(FogMode mode) { S().fogMode = mode; }
Color RenderSettings::fogColor() { return S().fogColor; }
void RenderSettings::SetFogColor(const Color& c) { S().fogColor = c; }
float RenderSettings::fogDensity() { return S().fogDensity; }
void RenderSettings::SetFogDensity(float v) { S().fogDensity = v; }
float RenderSettings::fogStartDistance() { return S().fogStart; }
// Start and end are independent and not compared, so they can be set in either order, as when
// moving from 0..300 to 400..600.
void RenderSettings::SetFogStartDistance(float v) { S().fogStart = v; }
float RenderSettings::fogEndDistance() { return S().fogEnd; }
void RenderSettings::SetFogEndDistance(float v) { S().fogEnd = v; }
std::shared_ptr<Material> RenderSettings::skybox() { return S().skybox; }
void RenderSettings::SetSkybox(std::shared_ptr<Material> material) { S().skybox = std::move(material); }
Light* RenderSettings::sun() { return S().sun.get(); }
void RenderSettings::SetSun(Light* light) { S().sun = Ref<Light>(light); }
// Only counts the request; no lighting is computed and no setting changes.
void RenderSettings::UpdateEnvironment() { ++S().environmentUpdates; }
int RenderSettings::environmentUpdateCount() { return S().environmentUpdates; }

}  // namespace engine
