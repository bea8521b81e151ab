/*
 * Turns a preset number into engine quality settings and remembers the choice. At start-up Apply
 * reads the stored number or has DetectPreset work one out, and either way ends in ApplyPreset.
 * That function updates the per-application state and the stored preference, writes one row of the
 * preset table to the engine, and then tells the listeners.
 */
#include "presentation/environment/DeviceGraphicsConfigurator.h"

#include <algorithm>
#include <array>
#include <climits>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/ScalableBufferManager.h"

namespace Zor::Core {

namespace {

struct State {
  // Medium, the value reported until ApplyPreset runs.
  int current = 1;
  engine::Event<int> changed;
};

State& S() { return engine::PerApplication<State>(); }

struct PresetSettings {
  int targetFrameRate;
  int antiAliasing;
  float renderScale;
  engine::ShadowQuality shadows;
  float shadowDistance;
  float lodBias;
  int mipmapLimit;
  engine::AnisotropicFiltering anisotropic;
  bool reflectionProbes;
  bool softParticles;
};

constexpr std::array<PresetSettings, 3> kPresets = {{
    {30, 0, 0.72f, engine::ShadowQuality::Disable, 20.0f, 0.65f, 1, engine::AnisotropicFiltering::Disable, false,
     false},
    {45, 2, 0.86f, engine::ShadowQuality::HardOnly, 45.0f, 1.0f, 0, engine::AnisotropicFiltering::Enable, false,
     false},
    {60, 4, 1.0f, engine::ShadowQuality::All, 75.0f, 1.35f, 0, engine::AnisotropicFiltering::ForceEnable, true, true},
}};

}  // namespace

int DeviceGraphicsConfigurator::CurrentPreset() { return S().current; }

engine::Event<int>& DeviceGraphicsConfigurator::PresetChanged() { return S().changed; }

float DeviceGraphicsConfigurator::RenderScaleFor(int preset) {
  return kPresets[static_cast<std::size_t>(std::clamp(preset, 0, 2))].renderScale;
}

void DeviceGraphicsConfigurator::ApplyPreset(int preset) {
  const int clamped = std::clamp(preset, 0, 2);
  S().current = clamped;
  engine::PlayerPrefs::SetInt(kQualityKey, clamped);
  using engine::QualitySettings;
  // With fewer levels than presets, the highest one stands in: preset 2 with two levels selects
  // level 1. The switch comes before the individual settings, so the table's values stand whatever
  // the level brings.
  if (QualitySettings::count() > 0) QualitySettings::SetQualityLevel(std::min(clamped, QualitySettings::count() - 1), true);
  QualitySettings::SetVSyncCount(0);
  const PresetSettings& p = kPresets[static_cast<std::size_t>(clamped)];
  QualitySettings::SetTargetFrameRate(p.targetFrameRate);
  QualitySettings::SetAntiAliasing(p.antiAliasing);
  QualitySettings::SetShadows(p.shadows);
  QualitySettings::SetShadowDistance(p.shadowDistance);
  QualitySettings::SetLodBias(p.lodBias);
  QualitySettings::SetGlobalTextureMipmapLimit(p.mipmapLimit);
  QualitySettings::SetAnisotropicFiltering(p.anisotropic);
  QualitySettings::SetRealtimeReflectionProbes(p.reflectionProbes);
  QualitySettings::SetSoftParticles(p.softParticles);
  engine::ScalableBufferManager::ResizeBuffers(p.renderScale, p.renderScale);
  // Comes last so that listeners find the new state complete. It is also raised when the same
  // preset is applied again.
  S().changed.Raise(clamped);
}

// One weak sign is enough for low, while high needs every condition met. For example, 8192 MB with
// 2048 MB of video memory and 8 cores is medium, because the video memory is below 2500.
int DeviceGraphicsConfigurator::DetectPreset(int systemMemoryMb, int graphicsMemoryMb, int processorCount) {
  if (systemMemoryMb <= 0) return 1;
  if (systemMemoryMb < 3500 || (graphicsMemoryMb >= 1 && graphicsMemoryMb <= 999) || processorCount < 5) return 0;
  if (systemMemoryMb >= 7500 && (graphicsMemoryMb <= 0 || graphicsMemoryMb >= 2500) && processorCount >= 8) return 2;
  return 1;
}

void DeviceGraphicsConfigurator::Apply() {
  // Holds until ApplyPreset below sets the preset's own rate, such as 30 for low.
  engine::QualitySettings::SetTargetFrameRate(60);
  engine::Screen::SetSleepTimeout(-1);
  int stored = engine::PlayerPrefs::GetInt(kQualityKey, -1);
  // A stored integer can equal at most one of the two defaults. Getting both back although the key
  // exists means the value can't be read as an integer.
  if (engine::PlayerPrefs::HasKey(kQualityKey) && engine::PlayerPrefs::GetInt(kQualityKey, INT_MIN) == INT_MIN &&
      engine::PlayerPrefs::GetInt(kQualityKey, INT_MAX) == INT_MAX) {
    engine::Log::Warning("[Quality] stored \"zor_quality\" is not an integer; detecting the preset");
    stored = -1;
  }
  if (stored < 0) {
    const engine::SystemInfoData& info = engine::Platform::systemInfo();
    // ApplyPreset also stores the detected preset, so the next start finds it and skips detection.
    ApplyPreset(DetectPreset(info.systemMemorySize, info.graphicsMemorySize, info.processorCount));
  } else {
    ApplyPreset(std::min(stored, 2));
  }
}

}  // namespace Zor::Core
