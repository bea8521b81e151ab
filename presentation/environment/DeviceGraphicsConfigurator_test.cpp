#include "presentation/environment/DeviceGraphicsConfigurator.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Core {
namespace {

class DeviceGraphicsConfiguratorTest : public engine::testing::EngineTest {};

TEST_F(DeviceGraphicsConfiguratorTest, ApplyPresetClampsStoresAndAnnouncesThePreset) {
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 1);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("zor_quality"));
  std::vector<int> seen;
  DeviceGraphicsConfigurator::PresetChanged().Add([&](int preset) {
    // Raised after the preset was stored and made current.
    EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), preset);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("zor_quality", -1), preset);
    seen.push_back(preset);
  });
  for (int preset : {5, -3, 1, 2}) DeviceGraphicsConfigurator::ApplyPreset(preset);
  EXPECT_EQ(seen, (std::vector<int>{2, 0, 1, 2}));
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 2);
}

TEST_F(DeviceGraphicsConfiguratorTest, ANewApplicationStartsAtMedium) {
  DeviceGraphicsConfigurator::ApplyPreset(0);
  RestartApplication();
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 1);
}

}  // namespace
}  // namespace Zor::Core
