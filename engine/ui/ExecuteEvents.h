#pragma once
// engine::ExecuteEvents: sends an event to the handlers of one object. Only live, active and enabled handler
// components receive it; a handler that throws is logged and the others still run.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

class ExecuteEvents {
 public:
  /// True when the handler component may receive events.
  template <class T>
  static bool ShouldSend(T* handler) {
    auto* c = dynamic_cast<Component*>(handler);
    return c && !c->IsDestroyed() && c->isActiveAndEnabled();
  }

  /// True when `go` has a handler of type T that may receive events.
  template <class T>
  static bool CanHandle(const GameObject* go) {
    if (!go || go->IsDestroyed()) return false;
    for (T* h : go->GetComponents<T>()) {
      if (ShouldSend(h)) return true;
    }
    return false;
  }

  /// Calls fn(handler) on each handler of type T on `target`; returns whether any received it.
  template <class T, class F>
  static bool Execute(GameObject* target, F&& fn) {
    if (!target || target->IsDestroyed()) return false;
    bool any = false;
    for (T* h : target->GetComponents<T>()) {
      if (!ShouldSend(h)) continue;  // checked again per handler: an earlier one may switch it off
      any = true;
      try {
        fn(*h);
      } catch (...) {
        Log::CurrentException("event handler", dynamic_cast<Component*>(h));
      }
    }
    return any;
  }

  /// The first object from `root` up through its parents with a handler of type T, or nullptr.
  template <class T>
  static GameObject* GetEventHandler(GameObject* root) {
    for (Transform* t = root ? root->transform() : nullptr; t; t = t->parent()) {
      if (CanHandle<T>(t->gameObject())) return t->gameObject();
    }
    return nullptr;
  }

  /// Sends to GetEventHandler<T>(root); returns the object that handled it, or nullptr.
  template <class T, class F>
  static GameObject* ExecuteHierarchy(GameObject* root, F&& fn) {
    GameObject* handler = GetEventHandler<T>(root);
    if (handler) Execute<T>(handler, std::forward<F>(fn));
    return handler;
  }
};

}  // namespace engine
