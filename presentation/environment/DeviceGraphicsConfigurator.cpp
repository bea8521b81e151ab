#include "presentation/environment/DeviceGraphicsConfigurator.h"

#include <algorithm>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"

namespace Zor::Core {

namespace {

struct State {
  int current = 1;
  engine::Event<int> changed;
};

State& S() { return engine::PerApplication<State>(); }

}  // namespace

int DeviceGraphicsConfigurator::CurrentPreset() { return S().current; }

engine::Event<int>& DeviceGraphicsConfigurator::PresetChanged() { return S().changed; }

void DeviceGraphicsConfigurator::ApplyPreset(int preset) {
  const int clamped = std::clamp(preset, 0, 2);
  engine::PlayerPrefs::SetInt(kQualityKey, clamped);
  S().current = clamped;
  S().changed.Raise(clamped);
}

}  // namespace Zor::Core
