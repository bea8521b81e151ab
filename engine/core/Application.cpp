/*
 * Runs the engine's frames: Step moves the clocks, then passes control in a fixed order to the
 * object store, the scheduler, the hook lists and the posted work. RunFor and RunUntil loop over
 * Step and measure unscaled time, so a time scale of 0 does not hold them up. Pause, focus and
 * quit notices go to the components first, then to the listeners of the matching event.
 */
#include "engine/core/Application.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine {

void MainThreadSetCurrentAsMain();

namespace {
Application* g_current = nullptr;
// Starts at 1 because the caches in Service start at 0. Serials are not reused, so a pointer
// cached for an earlier application cannot match a later one.
std::uint64_t g_nextSerial = 1;
}

Application::Application(ApplicationSettings settings)
    : realClock_(settings.realClock ? settings.realClock : std::make_shared<ManualClock>(0.0)),
      utcClock_(settings.utcClock ? settings.utcClock : std::make_shared<ManualClock>(SystemUtcClock().Now())),
      store_(std::make_unique<ObjectStore>()),
      scheduler_(std::make_unique<Scheduler>()),
      scenes_(std::make_unique<SceneManagerState>()),
      serial_(g_nextSerial++) {
  if (g_current) Log::Warning("A second engine application was created; it replaces the first.");
  g_current = this;
  MainThreadSetCurrentAsMain();
  time_.realStart = realClock_->Now();
  // The initial, empty scene.
  scenes_->scenes.push_back({1, "Untitled", true});
  store_->activeScene = 1;
}

Application::~Application() {
  // Destroy every object (scene and persistent) in order, then routines, then services in reverse creation order.
  store_->DestroyScene(0, true);
  store_->Collect();
  scheduler_->DestroyAll();
  store_.reset();
  serial_ = 0;  // service caches miss from here on
  while (!serviceOrder_.empty()) {
    // `p` keeps the service alive while both containers drop it, so its destructor runs after its
    // entry has gone. Reading the back anew each round also covers a service added during
    // teardown.
    auto p = std::move(serviceOrder_.back());
    serviceOrder_.pop_back();
    for (auto it = services_.begin(); it != services_.end(); ++it) {
      if (it->second == p) {
        services_.erase(it);
        break;
      }
    }
    p.reset();
  }
  if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

void Application::RunHooks(FramePhase phase) {
  auto& list = hooks_[static_cast<int>(phase)];
  if (list.empty()) return;
  // Hooks may add or remove hooks while running, so the loop uses a copy; a hook removed during
  // this pass still runs in it.
  auto snapshot = list;
  for (auto& h : snapshot) {
    try {
      h.fn();
    } catch (...) {
      Log::CurrentException("frame hook");
    }
  }
}

int Application::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  int id = nextHookId_++;
  hooks_[static_cast<int>(phase)].push_back({id, std::move(hook)});
  return id;
}

void Application::RemoveFrameHook(int id) {
  for (auto& list : hooks_) std::erase_if(list, [id](const Hook& h) { return h.id == id; });
}

void Application::Step(float dt) {
  if (inStep_) {
    Log::Error("Application::Step called from inside a frame; ignored.");
    return;
  }
  inStep_ = true;
  auto& t = time_;
  // A negative, NaN or infinite `dt` counts as 0; the frame still runs.
  float udt = dt > 0 && std::isfinite(dt) ? dt : 0.0f;
  if (realClock_->IsManual()) realClock_->Advance(udt);
  if (utcClock_->IsManual()) utcClock_->Advance(udt);
  t.frameCount++;
  t.unscaledDeltaTime = udt;
  t.unscaledTime += udt;
  // The cap comes before the scale: with the default limit of 1/3 s and a scale of 2, a 1 s frame
  // advances scaled time by about 0.667 s, unscaled time by 1 s.
  t.deltaTime = std::min(udt, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;

  // 2. Start pass.
  store_->StartPass();

  // 3. Fixed steps.
  t.fixedAccumulator += t.deltaTime;
  const double step = t.fixedDeltaTime;
  // A 0.05 s frame with 0.02 s steps runs two and carries 0.01 over, so the next such frame runs
  // three. The small tolerance admits a step that rounding left just short, and `step > 0`
  // prevents an endless loop.
  while (t.fixedAccumulator + 1e-7 >= step && step > 0) {
    t.fixedAccumulator -= step;
    t.fixedTime += step;
    t.inFixed = true;
    store_->RunFixedUpdate();
    RunHooks(FramePhase::Physics);
    scheduler_->ResumeDue(detail::WaitKind::FixedUpdate);
    t.inFixed = false;
  }
  // The tolerance can leave a tiny negative remainder.
  if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;

  // 4. Input.
  RunHooks(FramePhase::Input);
  // 5. Update, due routines, posted work.
  store_->RunUpdate();
  scheduler_->ResumeDue(detail::WaitKind::NextFrame);
  MainThread::Drain();
  // 6. Presentation.
  RunHooks(FramePhase::Presentation);
  // 7. LateUpdate.
  store_->RunLateUpdate();
  // 8. Destruction.
  store_->DestructionStep(t.time);
  // 9. End of frame.
  RunHooks(FramePhase::EndOfFrame);
  scheduler_->ResumeDue(detail::WaitKind::EndOfFrame);
  // 10. Scene load.
  SceneManager::ProcessPendingLoad();
  store_->Collect();
  scheduler_->Sweep();
  inStep_ = false;
}

void Application::RunFor(double seconds, float dt) {
  // The margin keeps rounding in the summed time from costing an extra frame.
  double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end && !quitRequested_) Step(dt);
}

bool Application::RunUntil(const std::function<bool()>& predicate, double timeoutSeconds, float dt) {
  double end = time_.unscaledTime + timeoutSeconds;
  // A second limit in real time, 30 s beyond the timeout, ends the loop even if unscaled time does
  // not advance.
  auto wallEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(timeoutSeconds, 0.0) + 30.0);
  while (true) {
    // Tested before the limits, so a predicate that came true in the last frame still counts, and
    // one already true runs no frame.
    if (predicate()) return true;
    if (time_.unscaledTime >= end || quitRequested_) return false;
    if (std::chrono::steady_clock::now() > wallEnd) return false;
    // With work still out and nothing posted, waits briefly so that simulated time does not use up
    // the timeout ahead of the workers.
    if (MainThread::Pending() == 0 && MainThread::ExternalWork() > 0) MainThread::WaitForPost(0.002);
    Step(dt);
  }
}

void Application::Quit() { quitRequested_ = true; }

void Application::ForEachComponent(const std::function<void(Component&)>& fn) {
  store_->ForEachLiveComponent([&](Component& c) {
    try {
      fn(c);
    } catch (...) {
      Log::CurrentException("application notification", &c);
    }
  });
}

void Application::NotifyQuit() {
  if (quitNotified_) return;
  // Set before delivery, so a component that calls NotifyQuit from its own handler does not start
  // a second round.
  quitNotified_ = true;
  ForEachComponent([](Component& c) { c.OnApplicationQuit(); });
  quitting.Raise();
}

void Application::SetPaused(bool paused) {
  if (paused_ == paused) return;
  // Changed before the notices go out, so handlers that read isPaused see the new state.
  paused_ = paused;
  ForEachComponent([paused](Component& c) { c.OnApplicationPause(paused); });
  pauseChanged.Raise(paused);
}

void Application::SetFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  ForEachComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
  focusChanged.Raise(focused);
}

}  // namespace engine
