#include "app/lib/StartupHooks.h"

namespace Zor::App {

std::vector<engine::StartupHook> BeforeFirstSceneHooks() {
  return {};
}

std::vector<engine::StartupHook> AfterFirstSceneHooks() {
  return {};
}

}  // namespace Zor::App
