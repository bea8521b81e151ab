#pragma once
// engine::Application: the process's one engine instance (one at a time; tests make a fresh one per case). It owns
// the objects, scenes, routines, clocks and per-application engine services, and runs one frame per Step(dt):
//   1. time advances;
//   2. the Start pass: Start for enabled components not yet started;
//   3. the fixed steps due: FixedUpdate, then the physics hooks, then routines waiting for the fixed step;
//   4. input hooks (pointer events);
//   5. Update; routines whose waits have ended; main-thread work posted by workers;
//   6. presentation hooks (animation, particles, audio, navigation agents; OnAnimatorIK);
//   7. LateUpdate;
//   8. destruction of what was marked;
//   9. end-of-frame hooks, then routines waiting for the end of frame;
//  10. a requested scene load (the last request of the frame wins).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"

namespace engine {

class ObjectStore;
class Scheduler;
class SceneManagerState;

/// Where a frame hook runs.
enum class FramePhase {
  Physics = 0,       ///< after FixedUpdate in each fixed step
  Input = 1,         ///< before Update
  Presentation = 2,  ///< after Update (animation, particles, audio, navigation)
  EndOfFrame = 3,    ///< after destruction, before end-of-frame routines
  Count = 4
};

struct ApplicationSettings {
  /// Real-time clock (seconds); null: a manual clock advanced by each Step.
  std::shared_ptr<Clock> realClock;
  /// UTC clock (Unix seconds); null: a manual clock starting at the system's UTC now, advanced by each Step.
  std::shared_ptr<Clock> utcClock;
};

class Application {
 public:
  explicit Application(ApplicationSettings settings = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// The live application, or nullptr.
  static Application* Current();

  /// Runs one frame of `dt` seconds (unscaled).
  void Step(float dt);
  /// Runs frames of `dt` until `seconds` of unscaled time have passed.
  void RunFor(double seconds, float dt = 1.0f / 60.0f);
  /// Runs frames of `dt` until the predicate holds or `timeoutSeconds` of unscaled time pass; also waits on the wall
  /// clock (briefly, per frame) while worker completions are pending. Returns whether the predicate held.
  bool RunUntil(const std::function<bool()>& predicate, double timeoutSeconds, float dt = 1.0f / 60.0f);

  /// Asks the frame loop to stop.
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  /// Delivers OnApplicationQuit to every component (once) and raises `quitting`.
  void NotifyQuit();
  /// Delivers OnApplicationPause to every component when the state changes.
  void SetPaused(bool paused);
  bool isPaused() const { return paused_; }
  /// Delivers OnApplicationFocus to every component when the state changes.
  void SetFocused(bool focused);
  bool isFocused() const { return focused_; }

  /// Adds a hook to a frame phase; returns its id. Hooks run in the order added.
  int AddFrameHook(FramePhase phase, std::function<void()> hook);
  void RemoveFrameHook(int id);

  /// A per-application engine service, created on first use and destroyed with the application (in reverse order).
  template <class T>
  T& Service() {
    // A per-type cache keyed by this application's serial number keeps the lookup off the hash map.
    static thread_local std::uint64_t cachedSerial = 0;
    static thread_local T* cached = nullptr;
    if (cachedSerial == serial_ && cached) return *cached;
    auto key = std::type_index(typeid(T));
    auto it = services_.find(key);
    T* p;
    if (it == services_.end()) {
      auto made = std::make_shared<T>();
      p = made.get();
      services_.emplace(key, made);
      serviceOrder_.push_back(made);
    } else {
      p = static_cast<T*>(it->second.get());
    }
    cachedSerial = serial_;
    cached = p;
    return *p;
  }
  template <class T>
  T* FindService() {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  Clock& realClock() { return *realClock_; }
  Clock& utcClock() { return *utcClock_; }

  /// Raised when the application quits (before components are destroyed).
  Event<> quitting;
  /// Raised on pause changes and focus changes.
  Event<bool> pauseChanged;
  Event<bool> focusChanged;

  // Internals.
  ObjectStore& store() { return *store_; }
  Scheduler& scheduler() { return *scheduler_; }
  SceneManagerState& scenes() { return *scenes_; }
  struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0;
    double time = 0, unscaledTime = 0, fixedTime = 0;
    double realStart = 0;
    float timeScale = 1.0f, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
    double fixedAccumulator = 0;
    int frameCount = 0;
    bool inFixed = false;
  };
  TimeState& time() { return time_; }

 private:
  void RunHooks(FramePhase phase);
  void ForEachComponent(const std::function<void(class Component&)>& fn);

  std::shared_ptr<Clock> realClock_;
  std::shared_ptr<Clock> utcClock_;
  TimeState time_;
  std::unique_ptr<ObjectStore> store_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<SceneManagerState> scenes_;
  struct Hook {
    int id;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_[static_cast<int>(FramePhase::Count)];
  int nextHookId_ = 1;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;
  bool quitRequested_ = false;
  bool quitNotified_ = false;
  bool paused_ = false;
  bool focused_ = true;
  bool inStep_ = false;
  std::uint64_t serial_;
};

}  // namespace engine
