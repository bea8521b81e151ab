#pragma once
// Internal: per-application state of the rendering model. Each module keeps its state in an application service so
// every application (and so every test) starts fresh; without an application a process-wide fallback is used.
#include "engine/core/Application.h"

namespace engine::render_detail {

template <class T>
T& State() {
  if (Application* app = Application::Current()) return app->Service<T>();
  static T fallback;
  return fallback;
}

}  // namespace engine::render_detail
