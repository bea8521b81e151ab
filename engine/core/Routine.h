#pragma once
// Resumable routines (C++20 coroutines) and the waits they use.
//
//   engine::Routine Blink() { while (true) { Toggle(); co_await engine::WaitForSeconds(0.5f); } }
//   StartCoroutine(Blink());
//
// A routine started on a component runs synchronously up to its first wait. It stops with its object's deactivation
// or destruction, or StopCoroutine / StopAllCoroutines; disabling only the component does not stop it. When its
// component is destroyed its frame is destroyed (RAII runs) and it never resumes. An exception escaping a step is
// logged as an exception and ends the routine.
//
// Waits resume at these points of the frame: WaitForFixedUpdate after the physics step; NextFrame, timed waits and
// WaitUntil/WaitWhile after Update (a wait always lasts at least until the next frame); WaitForEndOfFrame after the
// end-of-frame callbacks. A timed wait resumes in the first frame where its clock, computed in that clock's type
// (float scaled time, double real time), reaches its start plus the delay.
// Compiler note: GCC 12 destroys the captures of a lambda written inside a co_await expression twice. Name a wait
// that takes a capturing lambda before awaiting it: `engine::WaitUntil ready([p] { return p->done; }); co_await ready;`
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

class Component;

namespace detail {

enum class WaitKind {
  None,
  NextFrame,
  ScaledTime,
  RealTime,
  FixedUpdate,
  EndOfFrame,
  Until,
  External,
};

/// The shared state of one started routine (or top-level task) chain: its owner and its one pending wait.
struct RoutineState {
  std::coroutine_handle<> root;
  Ref<Component> owner;
  bool hasOwner = false;
  bool stopOnDeactivate = true;
  bool ownsRoot = true;
  std::uint64_t waitTick = 0;
  bool stopped = false;
  bool finished = false;
  int running = 0;
  // The pending wait.
  WaitKind kind = WaitKind::None;
  std::coroutine_handle<> leaf;
  int readyFrame = 0;
  float scaledUntil = 0;
  double realUntil = 0;
  std::function<bool()> predicate;
  std::uint64_t generation = 0;
  /// Destroys the coroutine chain (when not running) and forgets the wait.
  void DestroyFrames();
  bool OwnerAlive() const;
};

/// Base of every promise that can hold a chain state.
struct PromiseBase {
  std::shared_ptr<RoutineState> state;
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
};

/// Registers the current wait of `state` (leaf handle `h`).
void RegisterWait(RoutineState& state, std::coroutine_handle<> h, WaitKind kind);
/// Resumes an external wait (a completed task) posted to the main thread; ignored when stale.
void ResumeExternal(const std::shared_ptr<RoutineState>& state, std::uint64_t generation);
/// Starts a chain: sets the state on the root promise and runs it to its first wait.
std::shared_ptr<RoutineState> StartChain(std::coroutine_handle<> root, PromiseBase& promise, Component* owner,
                                         bool stopOnDeactivate, bool ownsRoot);
int CurrentFrame();
float CurrentScaledTime();
double CurrentRealTime();

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    auto cont = h.promise().continuation;
    if (cont) return cont;
    if (h.promise().state) h.promise().state->finished = true;
    return std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

/// A resumable routine. Create one by calling a coroutine function; start it with Component::StartCoroutine, or
/// co_await it from another routine (it runs as part of that routine).
class Routine {
 public:
  struct promise_type : detail::PromiseBase {
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    detail::FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Release();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Release(); }

  /// Awaiting a routine runs it inside the awaiting chain until it finishes.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
    handle_.promise().state = parent.promise().state;
    handle_.promise().continuation = parent;
    return handle_;
  }
  void await_resume() {
    if (handle_ && handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
  }

  /// Hands the frame to a chain state (used by StartCoroutine).
  std::coroutine_handle<promise_type> Detach() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void Release() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

/// What StartCoroutine returns: identifies a started routine for StopCoroutine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  /// True while the routine has neither finished nor been stopped.
  bool running() const {
    auto s = state_.lock();
    return s && !s->finished && !s->stopped;
  }
  explicit operator bool() const { return !state_.expired(); }
  std::shared_ptr<detail::RoutineState> state() const { return state_.lock(); }

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

/// Common shape of the simple waits.
template <detail::WaitKind K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    detail::RegisterWait(*h.promise().state, h, K);
  }
  void await_resume() const noexcept {}
};

/// Resumes after Update in the next frame.
inline SimpleWait<detail::WaitKind::NextFrame> NextFrame() { return {}; }
/// Resumes after the next physics step.
inline SimpleWait<detail::WaitKind::FixedUpdate> WaitForFixedUpdate() { return {}; }
/// Resumes at the end of the frame (after the end-of-frame callbacks).
inline SimpleWait<detail::WaitKind::EndOfFrame> WaitForEndOfFrame() { return {}; }

/// Waits `seconds` of scaled time.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& st = *h.promise().state;
    st.scaledUntil = detail::CurrentScaledTime() + seconds;
    detail::RegisterWait(st, h, detail::WaitKind::ScaledTime);
  }
  void await_resume() const noexcept {}
};

/// Waits `seconds` of real time.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& st = *h.promise().state;
    st.realUntil = detail::CurrentRealTime() + seconds;
    detail::RegisterWait(st, h, detail::WaitKind::RealTime);
  }
  void await_resume() const noexcept {}
};

/// Waits until the predicate is true (checked after Update, from the next frame on).
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& st = *h.promise().state;
    st.predicate = std::move(predicate);
    detail::RegisterWait(st, h, detail::WaitKind::Until);
  }
  void await_resume() const noexcept {}
};

/// Waits while the predicate is true.
inline WaitUntil WaitWhile(std::function<bool()> p) {
  return WaitUntil([p = std::move(p)] { return !p(); });
}

}  // namespace engine
