#pragma once
// engine::Time: the frame clocks of the current application. Scaled time (`time`, `deltaTime`) drives game rules;
// unscaled and real time drive housekeeping, user interface and network pacing.
#include <cstdint>
#include <string>

namespace engine {

class Time {
 public:
  /// Scaled seconds since the frame's start, capped by maximumDeltaTime.
  static float deltaTime();
  static float unscaledDeltaTime();
  /// Scaled time at the start of this frame (inside FixedUpdate: the fixed step's time).
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  /// Real seconds since start-up (from the injected real-time clock).
  static double realtimeSinceStartup();
  static float timeScale();
  /// Sets the time scale (clamped to 0..100).
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float step);
  static float fixedTime();
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float max);
  static int frameCount();
  /// True while FixedUpdate and the physics step run.
  static bool inFixedTimeStep();
  /// UTC now, Unix seconds.
  static double utcNow();
  /// UTC now as 100-ns ticks since 0001-01-01 (for log stamps).
  static std::int64_t utcTicks();
  /// UTC now in ISO 8601 form with seven fractional digits and "Z" (2026-12-18T00:12:00.1234567Z).
  static std::string utcIso8601();
  /// 100-ns ticks since 0001-01-01 in the form of utcIso8601.
  static std::string FormatIso8601(std::int64_t ticks);
};

}  // namespace engine
