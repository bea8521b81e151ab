#pragma once
// Injected clocks. The application reads real time (seconds since start-up) and UTC (Unix seconds) through these;
// tests and fixed-step runs use manual clocks advanced by each frame's step.
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds (a monotonic clock: since some origin; a UTC clock: Unix seconds).
  virtual double Now() const = 0;
  /// Advances a manual clock by `seconds`; system clocks ignore it.
  virtual void Advance(double /*seconds*/) {}
  /// True for a manual clock.
  virtual bool IsManual() const { return false; }
};

/// A clock that only moves when told.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_; }
  void Advance(double seconds) override { now_ += seconds; }
  void Set(double now) { now_ = now; }
  bool IsManual() const override { return true; }

 private:
  double now_;
};

/// The system's monotonic clock, in seconds.
class SteadyClock final : public Clock {
 public:
  double Now() const override;
};

/// The system's UTC clock, in Unix seconds.
class SystemUtcClock final : public Clock {
 public:
  double Now() const override;
};

}  // namespace engine
