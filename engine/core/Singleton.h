#pragma once
// engine::Singleton<T>: the static-instance slot of a singleton component, kept per application (a new application
// starts empty). The usual shape:
//
//   void Awake() override { if (!engine::Singleton<Foo>::ClaimPersistent(this)) return; ... }
//   void OnDestroy() override { engine::Singleton<Foo>::Release(this); }
//   static engine::Ref<Foo> Instance() { return engine::Singleton<Foo>::Get(); }
//
// engine::PerApplication<T>(): plain state kept per application, for accessors that may be called with none.
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

/// The current application's one T (created on first use); a process-wide T while no application exists.
template <class T>
T& PerApplication() {
  if (auto* app = Application::Current()) return app->Service<T>();
  static T detached;
  return detached;
}

template <class T>
class Singleton {
 public:
  /// The live instance, or an empty Ref (also when no application exists).
  static Ref<T> Get() {
    auto* s = Slot();
    return s ? s->instance : Ref<T>();
  }
  /// Takes the slot for `self` unless another live instance holds it; returns whether `self` holds it now.
  static bool Claim(T* self) {
    auto* s = Slot();
    if (!s) return false;
    if (s->instance && s->instance.get() != self) return false;
    s->instance = self;
    return true;
  }
  /// Takes the slot and makes the object persistent; a duplicate destroys its own object and returns false.
  static bool ClaimPersistent(T* self) {
    if (!Claim(self)) {
      Destroy(self->gameObject());
      return false;
    }
    DontDestroyOnLoad(self->gameObject());
    return true;
  }
  /// Replaces the holder (a newer instance takes over).
  static void Replace(T* self) {
    if (auto* s = Slot()) s->instance = self;
  }
  /// Clears the slot when `self` holds it.
  static void Release(const T* self) {
    auto* s = Slot();
    if (s && s->instance.unsafeRaw() == self) s->instance.reset();
  }

 private:
  struct State {
    Ref<T> instance;
  };
  static State* Slot() {
    auto* app = Application::Current();
    return app ? &app->Service<State>() : nullptr;
  }
};

}  // namespace engine
