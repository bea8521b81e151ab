/*
 * Runs started coroutine chains and resumes them when their wait comes due. StartChain puts a
 * shared state on the root promise, adds it to the scheduler and runs the first step; RegisterWait
 * then records which frame is suspended and why. ResumeDue looks for due waits of the requested
 * kind and hands their chains to Resume, which clears the wait before continuing the frame.
 * Stopping a chain in mid-step only marks it, and its frames go once that step returns.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Counts ResumeDue passes. A wait stores the count it was registered under, so one registered
// during pass 7 has waitTick 7 and that pass skips it.
std::uint64_t g_tick = 1;
}

void Routine::promise_type::unhandled_exception() {
  // An awaited routine keeps the exception for await_resume to rethrow in its parent; a root has
  // no parent, so it is logged here.
  if (continuation) {
    exception = std::current_exception();
  } else {
    Log::CurrentException("routine");
  }
}

namespace detail {

bool RoutineState::OwnerAlive() const {
  if (!hasOwner) return true;
  return owner.valid();
}

void RoutineState::DestroyFrames() {
  kind = WaitKind::None;
  leaf = {};
  predicate = nullptr;
  // Destroying a coroutine while it executes is undefined behaviour, so a running chain keeps its
  // frames until StartChain or Resume calls this again after the step.
  if (running > 0) return;
  if (ownsRoot && root) {
    // root is emptied first, so a destructor in the frame that leads back here finds nothing to
    // destroy twice.
    auto r = root;
    root = {};
    r.destroy();
  }
}

void RegisterWait(RoutineState& state, std::coroutine_handle<> h, WaitKind kind) {
  state.leaf = h;
  state.kind = kind;
  state.readyFrame = CurrentFrame() + 1;
  state.waitTick = g_tick;
  ++state.generation;
}

void ResumeExternal(const std::shared_ptr<RoutineState>& state, std::uint64_t generation) {
  // Resume resets kind but leaves generation alone, so the kind test also rejects a second
  // completion of the same wait.
  if (!state || state->generation != generation || state->kind != WaitKind::External) return;
  auto* app = Application::Current();
  if (!app) return;
  app->scheduler().Resume(state);
}

std::shared_ptr<RoutineState> StartChain(std::coroutine_handle<> root, PromiseBase& promise, Component* owner,
                                         bool stopOnDeactivate, bool ownsRoot) {
  auto state = std::make_shared<RoutineState>();
  state->root = root;
  state->ownsRoot = ownsRoot;
  state->stopOnDeactivate = stopOnDeactivate;
  if (owner) {
    state->owner = Ref<Component>(owner);
    state->hasOwner = true;
  }
  // Must precede the first resume, because the waits reach the chain through the promise's state.
  promise.state = state;
  auto* app = Application::Current();
  if (app) app->scheduler().Add(state);
  ++state->running;
  root.resume();
  --state->running;
  if (state->finished || state->stopped) state->DestroyFrames();
  return state;
}

int CurrentFrame() { return Time::frameCount(); }
float CurrentScaledTime() { return Time::time(); }
double CurrentRealTime() { return Time::realtimeSinceStartup(); }

}  // namespace detail

Scheduler::~Scheduler() { DestroyAll(); }

void Scheduler::Resume(const std::shared_ptr<detail::RoutineState>& s) {
  if (s->stopped || s->finished) return;
  if (!s->OwnerAlive()) {
    Stop(s);
    return;
  }
  // The resumed code may register its next wait at once, so the old one is copied out and cleared
  // beforehand.
  auto leaf = s->leaf;
  s->kind = detail::WaitKind::None;
  s->leaf = {};
  s->predicate = nullptr;
  if (!leaf) return;
  ++s->running;
  leaf.resume();
  --s->running;
  if (s->finished || s->stopped) s->DestroyFrames();
}

void Scheduler::ResumeDue(detail::WaitKind kind) {
  using detail::WaitKind;
  std::uint64_t tick = ++g_tick;
  int frame = Time::frameCount();
  float scaled = Time::time();
  double real = Time::realtimeSinceStartup();
  // Resumed code can start chains, which changes states_, so the pass walks a copy that also keeps
  // the states alive.
  auto snapshot = states_;
  for (auto& s : snapshot) {
    if (s->stopped || s->finished) continue;
    if (!s->OwnerAlive()) {
      Stop(s);
      continue;
    }
    if (s->waitTick >= tick) continue;
    bool afterUpdate = kind == WaitKind::NextFrame;
    bool match = s->kind == kind || (afterUpdate && (s->kind == WaitKind::ScaledTime || s->kind == WaitKind::RealTime ||
                                                     s->kind == WaitKind::Until));
    if (!match) continue;
    bool due = false;
    switch (s->kind) {
      case WaitKind::NextFrame: due = frame >= s->readyFrame; break;
      case WaitKind::ScaledTime: due = frame >= s->readyFrame && scaled >= s->scaledUntil; break;
      case WaitKind::RealTime: due = frame >= s->readyFrame && real >= s->realUntil; break;
      case WaitKind::Until:
        if (frame >= s->readyFrame) {
          try {
            due = s->predicate && s->predicate();
          } catch (...) {
            Log::CurrentException("routine wait predicate");
            Stop(s);
            continue;
          }
        }
        break;
      case WaitKind::FixedUpdate:
      case WaitKind::EndOfFrame: due = true; break;
      default: break;
    }
    if (due) Resume(s);
  }
}

void Scheduler::Stop(const std::shared_ptr<detail::RoutineState>& s) {
  if (!s) return;
  s->stopped = true;
  s->DestroyFrames();
}

void Scheduler::StopAllFor(const Component* c, bool deactivation) {
  if (states_.empty()) return;
  auto snapshot = states_;
  for (auto& s : snapshot) {
    if (!s->hasOwner || s->stopped || s->finished) continue;
    if (s->owner.unsafeRaw() != c) continue;
    if (deactivation && !s->stopOnDeactivate) continue;
    Stop(s);
  }
}

void Scheduler::Sweep() {
  std::erase_if(states_, [](const std::shared_ptr<detail::RoutineState>& s) {
    if (s->running > 0) return false;
    if (s->stopped || s->finished) {
      s->DestroyFrames();
      return true;
    }
    return false;
  });
}

void Scheduler::DestroyAll() {
  // The list is emptied first, so code run by frame destructors does not alter the vector being
  // walked.
  auto all = std::move(states_);
  states_.clear();
  for (auto& s : all) {
    s->stopped = true;
    s->DestroyFrames();
  }
}

}  // namespace engine
