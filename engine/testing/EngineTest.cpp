/*
 * Builds and removes the surroundings of one test. SetUp resets the process-wide engine state
 * before it creates the application, and TearDown destroys the application before it clears that
 * state again. The manual clocks belong to the fixture, so their time carries on across
 * RestartApplication.
 */
#include "engine/testing/EngineTest.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/os/Environment.h"
#include "engine/os/Platform.h"

namespace engine::testing {

void EngineTest::SetUp() {
  Log::SetConsoleEnabled(std::getenv("ZOR_TEST_LOG") != nullptr);
  log_ = std::make_unique<LogCapture>();
  std::string tmpl = (std::filesystem::temp_directory_path() / "zor-test-XXXXXX").string();
  // mkdtemp writes the final name into its argument, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = ::mkdtemp(buf.data());
  dataPath_ = made ? made : tmpl;
  Platform::Reset();
  Screen::Reset();
  Platform::SetPersistentDataPath(dataPath_);
  Environment::ClearOverrides();
  PlayerPrefs::UseMemory();
  Random::InitState(12345);
  realClock_ = std::make_shared<ManualClock>(100.0);
  utcClock_ = std::make_shared<ManualClock>(1.8e9);
  app_ = std::make_unique<Application>(ApplicationSettings{realClock_, utcClock_});
}

void EngineTest::RestartApplication() {
  // The old application must be gone before the new one is constructed; a plain assignment would
  // let the two overlap.
  app_.reset();
  app_ = std::make_unique<Application>(ApplicationSettings{realClock_, utcClock_});
}

bool EngineTest::PumpUntil(const std::function<bool()>& predicate, double wallSeconds, double frameSeconds) {
  using Wall = std::chrono::steady_clock;
  const auto start = Wall::now();
  const auto deadline = start + std::chrono::duration<double>(wallSeconds);
  auto last = start;
  while (true) {
    if (predicate()) return true;
    const auto now = Wall::now();
    if (now >= deadline) return false;
    const double since = std::chrono::duration<double>(now - last).count();
    // With frames of 0.005 s and 0.002 s elapsed, this waits at most 0.003 s, then tests the
    // predicate again without stepping.
    if (since < frameSeconds) {
      MainThread::WaitForPost(frameSeconds - since);
      continue;
    }
    last = now;
    app_->Step(static_cast<float>(since));
  }
}

void EngineTest::TearDown() {
  app_.reset();
  PlayerPrefs::UseMemory();
  Environment::ClearOverrides();
  // The capture goes after the application, so messages logged during shutdown still reach it.
  log_.reset();
  std::error_code ec;
  if (!dataPath_.empty()) std::filesystem::remove_all(dataPath_, ec);
}

}  // namespace engine::testing
