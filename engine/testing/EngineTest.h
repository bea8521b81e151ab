#pragma once
// engine::testing::EngineTest: a GoogleTest fixture with a fresh application on manual clocks, an empty scene,
// in-memory preferences, a temporary persistent data folder and a log capture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/testing/LogCapture.h"

namespace engine::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// One frame of `dt` seconds.
  void Step(float dt = 1.0f / 60.0f) { app_->Step(dt); }
  /// Frames of `dt` until `seconds` have passed.
  void RunFor(double seconds, float dt = 1.0f / 60.0f) { app_->RunFor(seconds, dt); }
  /// Frames until the predicate holds (or the timeout passes); returns whether it held.
  bool RunUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10.0, float dt = 1.0f / 60.0f) {
    return app_->RunUntil(predicate, timeoutSeconds, dt);
  }
  /// Frames paced by the wall clock, for media that run in real time on other threads: each frame advances every
  /// clock by the wall time since the previous frame (frames at least `frameSeconds` apart; in between it waits for
  /// posted work, never sleeping past the next frame), until the predicate holds or `wallSeconds` have passed;
  /// returns whether it held.
  bool PumpUntil(const std::function<bool()>& predicate, double wallSeconds, double frameSeconds = 0.005);
  /// PumpUntil with a predicate that never holds: pumps for `wallSeconds`.
  void PumpFor(double wallSeconds, double frameSeconds = 0.005) {
    PumpUntil([] { return false; }, wallSeconds, frameSeconds);
  }
  /// Replaces the application (a "restart"); the data folder is kept.
  void RestartApplication();

  Application& app() { return *app_; }
  LogCapture& log() { return *log_; }
  const std::string& dataPath() const { return dataPath_; }
  /// The manual real-time and UTC clocks.
  ManualClock& realClock() { return *realClock_; }
  ManualClock& utcClock() { return *utcClock_; }

 private:
  std::shared_ptr<ManualClock> realClock_;
  std::shared_ptr<ManualClock> utcClock_;
  std::unique_ptr<LogCapture> log_;
  std::unique_ptr<Application> app_;
  std::string dataPath_;
};

}  // namespace engine::testing
