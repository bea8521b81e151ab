#include "player/MobileInputBridge.h"

#include "engine/core/Singleton.h"

namespace Zor::Input {

namespace {
struct BridgeRegistry {
  engine::Ref<MobileInputBridge> instance;
};
}  // namespace

engine::Ref<MobileInputBridge> MobileInputBridge::Instance() {
  return engine::PerApplication<BridgeRegistry>().instance;
}

void MobileInputBridge::Awake() {
  auto& registry = engine::Application::Current()->Service<BridgeRegistry>();
  if (registry.instance && registry.instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  registry.instance = this;
  engine::DontDestroyOnLoad(gameObject());
  ResetAll();
}

}  // namespace Zor::Input
