#pragma once
// The start-up hook lists, in their one explicit order. The executable and the tests boot through these lists so
// that a test starts exactly as the app does.
#include <vector>

#include "engine/core/SceneManager.h"

namespace Zor::App {

/// Hooks run before the first scene loads, in order.
std::vector<engine::StartupHook> BeforeFirstSceneHooks();
/// Hooks run once after the first scene has loaded, in order.
std::vector<engine::StartupHook> AfterFirstSceneHooks();

}  // namespace Zor::App
