#pragma once
// Backend state that reads as process-wide (static classes, singletons) is kept per engine application, so a new
// application (every test case) starts from the defaults.
#include "engine/core/Application.h"

namespace Zor::Backend {

/// The application's one T, created on first use; a process-wide T while no application exists.
template <class T>
T& PerApplication() {
  if (auto* app = engine::Application::Current()) return app->Service<T>();
  static T detached;
  return detached;
}

}  // namespace Zor::Backend
