/*
 * Keeps one flag per application, off until set. With no current application, reads give false and
 * writes are dropped, so neither call throws.
 */
#include "engine/os/BackgroundPolicy.h"

#include "engine/core/Application.h"

namespace engine {
namespace {

struct BackgroundState {
  bool runInBackground = false;
};

BackgroundState* State() {
  auto* app = Application::Current();
  return app ? &app->Service<BackgroundState>() : nullptr;
}

}  // namespace

bool BackgroundPolicy::runInBackground() {
  auto* s = State();
  return s && s->runInBackground;
}

void BackgroundPolicy::SetRunInBackground(bool enabled) {
  if (auto* s = State()) s->runInBackground = enabled;
}

}  // namespace engine
