#include "app/lib/StartupHooks.h"

#include "backend/QamPresenceHeartbeat.h"
#include "world/SwimVolume.h"

namespace Zor::App {

std::vector<engine::StartupHook> BeforeFirstSceneHooks() {
  return {};
}

std::vector<engine::StartupHook> AfterFirstSceneHooks() {
  return {
      {"SwimVolume.InstallAuthoredWater", &Zor::World::SwimVolume::InstallAuthoredWater},
      {"QamPresenceHeartbeat.Ensure", &Zor::Backend::QamPresenceHeartbeat::Ensure},
  };
}

}  // namespace Zor::App
