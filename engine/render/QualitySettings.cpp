/*
 * Keeps the list of quality levels apart from one working copy of settings. Loading a level
 * overwrites that whole copy, while the single-value setters change only the copy, so the levels
 * stay as they were given and a later switch discards the edits. The target frame rate and the
 * switch count sit beside the copy and survive a switch. All of it lives in one state object
 * reached through S().
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
struct QualityState {
  std::vector<QualityLevel> levels;
  int current = -1;
  QualityLevelSettings settings;
  int targetFrameRate = -1;
  int switches = 0;

  // Fields not set here keep the defaults of QualityLevelSettings, so Medium filters with Enable
  // and High draws shadows to 150 metres.
  QualityState() {
    QualityLevel low{"Low", {}};
    low.settings.shadows = ShadowQuality::Disable;
    low.settings.shadowDistance = 20.0f;
    low.settings.lodBias = 0.4f;
    low.settings.anisotropicFiltering = AnisotropicFiltering::Disable;
    low.settings.realtimeReflectionProbes = false;
    QualityLevel medium{"Medium", {}};
    medium.settings.shadows = ShadowQuality::HardOnly;
    medium.settings.shadowDistance = 40.0f;
    medium.settings.lodBias = 0.7f;
    medium.settings.realtimeReflectionProbes = false;
    QualityLevel high{"High", {}};
    high.settings.antiAliasing = 2;
    high.settings.softParticles = true;
    levels = {low, medium, high};
    // The index must match High's place in the list, and its settings are copied by hand because
    // nothing else loads them at the start.
    current = 2;
    settings = high.settings;
  }
};
QualityState& S() { return render_detail::State<QualityState>(); }
}  // namespace

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> out;
  for (const auto& l : S().levels) out.push_back(l.name);
  return out;
}

int QualitySettings::count() { return static_cast<int>(S().levels.size()); }

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int current) {
  auto& s = S();
  s.levels = std::move(levels);
  if (s.levels.empty()) {
    // Returning here leaves the settings in force untouched, and keeps std::clamp below from
    // getting an upper bound of -1 under its lower bound 0, which is undefined.
    s.current = -1;
    return;
  }
  s.current = std::clamp(current, 0, static_cast<int>(s.levels.size()) - 1);
  s.settings = s.levels[s.current].settings;
}

int QualitySettings::GetQualityLevel() { return S().current; }

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  auto& s = S();
  if (s.levels.empty()) return;
  const int last = static_cast<int>(s.levels.size()) - 1;
  // With three levels, last is 2, so index 5 is reported and becomes 2. The warning is built
  // first, while index still holds the value asked for.
  if (index < 0 || index > last) {
    Log::Warning("QualitySettings: level " + std::to_string(index) + " does not exist; using " +
                 std::to_string(std::clamp(index, 0, last)));
    index = std::clamp(index, 0, last);
  }
  s.current = index;
  s.settings = s.levels[index].settings;
  // Selecting the current level again also reloads it and counts; SetLevels does not count.
  ++s.switches;
}

int QualitySettings::levelSwitchCount() { return S().switches; }

int QualitySettings::vSyncCount() { return S().settings.vSyncCount; }
void QualitySettings::SetVSyncCount(int count) { S().settings.vSyncCount = std::clamp(count, 0, 4); }
int QualitySettings::targetFrameRate() { return S().targetFrameRate; }
// Zero and negative rates all collapse to -1.
void QualitySettings::SetTargetFrameRate(int fps) { S().targetFrameRate = fps <= 0 ? -1 : fps; }
int QualitySettings::antiAliasing() { return S().settings.antiAliasing; }
void QualitySettings::SetAntiAliasing(int samples) {
  // Tested from the top down, so 3 gives 2, 7 gives 4, 16 gives 8 and 1 gives 0.
  S().settings.antiAliasing = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}
ShadowQuality QualitySettings::shadows() { return S().settings.shadows; }
void QualitySettings::SetShadows(ShadowQuality q) { S().settings.shadows = q; }
float QualitySettings::shadowDistance() { return S().settings.shadowDistance; }
void QualitySettings::SetShadowDistance(float metres) { S().settings.shadowDistance = std::max(0.0f, metres); }
float QualitySettings::lodBias() { return S().settings.lodBias; }
void QualitySettings::SetLodBias(float bias) { S().settings.lodBias = bias; }
int QualitySettings::globalTextureMipmapLimit() { return S().settings.globalTextureMipmapLimit; }
void QualitySettings::SetGlobalTextureMipmapLimit(int limit) {
  S().settings.globalTextureMipmapLimit = std::clamp(limit, 0, 3);
}
AnisotropicFiltering QualitySettings::anisotropicFiltering() { return S().settings.anisotropicFiltering; }
void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering f) { S().settings.anisotropicFiltering = f; }
bool QualitySettings::realtimeReflectionProbes() { return S().settings.realtimeReflectionProbes; }
void QualitySettings::SetRealtimeReflectionProbes(bool on) { S().settings.realtimeReflectionProbes = on; }
bool QualitySettings::softParticles() { return S().settings.softParticles; }
void QualitySettings::SetSoftParticles(bool on) { S().settings.softParticles = on; }
QualityLevelSettings QualitySettings::current() { return S().settings; }

}  // namespace engine
