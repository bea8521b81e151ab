#pragma once
// engine::testing::WaitOnWallClock: waits, without running frames, until `done` holds or the wall-clock time runs
// out; for what another thread does (a test server, a worker) that no frame reports.
#include <chrono>
#include <functional>
#include <thread>

namespace engine::testing {

/// True once `done` holds; false when `seconds` of wall time passed first.
inline bool WaitOnWallClock(const std::function<bool()>& done, double seconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace engine::testing
