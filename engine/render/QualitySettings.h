#pragma once
// engine::QualitySettings: named quality levels and the settings in force. Switching level loads that level's
// settings; setting one value changes only the settings in force. Kept per application. The default project has
// three levels, "Low", "Medium" and "High", with "High" current.
#include <string>
#include <vector>

namespace engine {

/// Which shadows are drawn.
enum class ShadowQuality {
  Disable = 0,   ///< none
  HardOnly = 1,  ///< hard shadows only
  All = 2        ///< hard and soft shadows
};

/// Anisotropic filtering of textures.
enum class AnisotropicFiltering {
  Disable = 0,     ///< never
  Enable = 1,      ///< where a texture asks for it
  ForceEnable = 2  ///< always
};

/// The settings one quality level carries (defaults at the fields).
struct QualityLevelSettings {
  int vSyncCount = 0;    ///< vertical blanks per frame, 0..4 (0: no sync)
  int antiAliasing = 0;  ///< multisampling samples: 0, 2, 4 or 8
  ShadowQuality shadows = ShadowQuality::All;
  float shadowDistance = 150.0f;     ///< metres
  float lodBias = 1.0f;              ///< level-of-detail distance multiplier
  int globalTextureMipmapLimit = 0;  ///< mip levels dropped from every texture (0..3)
  AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
  bool realtimeReflectionProbes = true;
  bool softParticles = false;
};

/// A named level.
struct QualityLevel {
  std::string name;
  QualityLevelSettings settings;
};

class QualitySettings {
 public:
  /// The level names in order.
  static std::vector<std::string> names();
  static int count();
  /// Replaces the project's levels (content); the current level becomes `current` (clamped) and its settings load.
  static void SetLevels(std::vector<QualityLevel> levels, int current);
  /// The current level's index (-1 with no levels).
  static int GetQualityLevel();
  /// Switches level and loads its settings; an index out of range is clamped with a warning. With no levels it does
  /// nothing. `applyExpensiveChanges` is recorded only.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  /// How many level switches happened.
  static int levelSwitchCount();

  static int vSyncCount();
  /// Clamped to 0..4.
  static void SetVSyncCount(int count);
  /// The frame rate the application aims for (-1: the platform's default).
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int antiAliasing();
  /// Rounded down to 0, 2, 4 or 8.
  static void SetAntiAliasing(int samples);
  static ShadowQuality shadows();
  static void SetShadows(ShadowQuality q);
  static float shadowDistance();
  static void SetShadowDistance(float metres);
  static float lodBias();
  static void SetLodBias(float bias);
  static int globalTextureMipmapLimit();
  /// Clamped to 0..3.
  static void SetGlobalTextureMipmapLimit(int limit);
  static AnisotropicFiltering anisotropicFiltering();
  static void SetAnisotropicFiltering(AnisotropicFiltering f);
  static bool realtimeReflectionProbes();
  static void SetRealtimeReflectionProbes(bool on);
  static bool softParticles();
  static void SetSoftParticles(bool on);
  /// The settings in force.
  static QualityLevelSettings current();
};

}  // namespace engine
