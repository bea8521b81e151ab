/*
 * Checks how a preset is chosen, stored, announced and written to the engine's settings. Device
 * figures are faked through the platform's system information, and results are read back from the
 * settings, the stored preferences and the buffer scale. Inputs are mostly picked so that the
 * expected preset differs from the initial value 1, which would otherwise hide a call that did
 * nothing.
 */
#include "presentation/environment/DeviceGraphicsConfigurator.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "engine/os/Platform.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/ScalableBufferManager.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LogCapture.h"

namespace Zor::Core {
namespace {

using engine::QualitySettings;

class DeviceGraphicsConfiguratorTest : public engine::testing::EngineTest {
 protected:
  // Starts from the current information, so the fields other than these three keep their values.
  void SetDevice(int memory, int video, int cores) {
    engine::SystemInfoData info = engine::Platform::systemInfo();
    info.systemMemorySize = memory;
    info.graphicsMemorySize = video;
    info.processorCount = cores;
    engine::Platform::SetSystemInfo(info);
  }
};

TEST_F(DeviceGraphicsConfiguratorTest, ApplyPresetClampsStoresAndAnnouncesThePreset) {
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 1);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("zor_quality"));
  std::vector<int> seen;
  // The checks run inside the handler because they are about the moment of the event: a value set
  // only after the event was raised would fail here.
  DeviceGraphicsConfigurator::PresetChanged().Add([&](int preset) {
    // Raised after the preset was stored, made current and its settings applied.
    EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), preset);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("zor_quality", -1), preset);
    EXPECT_EQ(QualitySettings::targetFrameRate(), preset == 0 ? 30 : preset == 1 ? 45 : 60);
    seen.push_back(preset);
  });
  // 5 is clamped to 2 and -3 to 0. The repeated 2 shows that applying the current preset again
  // still raises the event.
  for (int preset : {5, -3, 1, 2, 2}) DeviceGraphicsConfigurator::ApplyPreset(preset);
  EXPECT_EQ(seen, (std::vector<int>{2, 0, 1, 2, 2}));
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 2);
}

TEST_F(DeviceGraphicsConfiguratorTest, ANewApplicationStartsAtMedium) {
  // Low is applied first, so a 1 after the restart can't be a leftover.
  DeviceGraphicsConfigurator::ApplyPreset(0);
  RestartApplication();
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 1);
}

// Rows sit on both sides of the thresholds, such as 3499 and 3500 MB of memory or 999 and 1000 MB
// of video memory, so a shifted bound or a changed comparison shows up.
TEST_F(DeviceGraphicsConfiguratorTest, DetectionFollowsMemoryVideoMemoryAndCores) {
  struct Case {
    int memory, video, cores, preset;
  };
  const Case cases[] = {
      {0, 4096, 16, 1},     // memory not reported
      {-5, 100, 1, 1},      // memory not reported wins over every low sign
      {3499, 0, 8, 0},      // little memory
      {3500, 0, 6, 1},      //
      {8192, 2048, 8, 1},   // video memory between 1 and 2499 blocks high
      {8192, 0, 8, 2},      // video memory not reported does not block high
      {8192, 0, 6, 1},      //
      {8192, 0, 4, 0},      // fewer than 5 cores
      {8192, 999, 8, 0},    // little video memory
      {8192, 1000, 8, 1},   //
      {7500, 2500, 8, 2},   // the bounds of high, inclusive
      {7499, 2500, 8, 1},   //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceGraphicsConfigurator::DetectPreset(c.memory, c.video, c.cores), c.preset)
        << c.memory << " " << c.video << " " << c.cores;
  }
}

TEST_F(DeviceGraphicsConfiguratorTest, StartUpAppliesTheStoredPresetOrDetectsOne) {
  // The absent and negative cases can reach 2 only through this detection, whereas seven reaches
  // it through the cap.
  SetDevice(8192, 0, 8);  // detects high
  struct Case {
    const char* what;
    bool store;
    int stored;
    int preset;
  };
  const Case cases[] = {{"absent", false, 0, 2}, {"seven", true, 7, 2}, {"minus three", true, -3, 2},
                        {"zero", true, 0, 0},    {"one", true, 1, 1}};
  for (const Case& c : cases) {
    // Puts the current preset back to 1 so that one case's result can't pass for the next. This
    // also stores a preference, so the deletion has to come after it.
    DeviceGraphicsConfigurator::ApplyPreset(1);
    engine::PlayerPrefs::DeleteAll();
    if (c.store) engine::PlayerPrefs::SetInt("zor_quality", c.stored);
    DeviceGraphicsConfigurator::Apply();
    EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), c.preset) << c.what;
    // The default -9 is no valid preset, so a missing entry can't pass. In the absent case this
    // shows that the detected preset was stored.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("zor_quality", -9), c.preset) << c.what;
  }
  EXPECT_EQ(engine::Screen::sleepTimeout(), -1);
}

TEST_F(DeviceGraphicsConfiguratorTest, AStoredTextIsWarnedAboutAndDetectionRuns) {
  // Low differs from the initial 1, so the result proves that detection ran.
  SetDevice(3000, 0, 8);  // detects low
  engine::PlayerPrefs::SetString("zor_quality", "high");
  engine::testing::LogCapture log;
  DeviceGraphicsConfigurator::Apply();
  EXPECT_EQ(DeviceGraphicsConfigurator::CurrentPreset(), 0);
  // The text has been replaced by the detected number, so a later start reads a plain integer.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("zor_quality", -9), 0);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

// Repeats the preset table value by value on purpose: changing a row in the table means changing
// it here too.
TEST_F(DeviceGraphicsConfiguratorTest, EachPresetSetsItsRowOfSettings) {
  struct Row {
    int preset, fps, aa;
    float scale;
    engine::ShadowQuality shadows;
    float shadowDistance, lodBias;
    int mip;
    engine::AnisotropicFiltering aniso;
    bool probes, soft;
  };
  const Row rows[] = {
      {0, 30, 0, 0.72f, engine::ShadowQuality::Disable, 20, 0.65f, 1, engine::AnisotropicFiltering::Disable, false,
       false},
      {1, 45, 2, 0.86f, engine::ShadowQuality::HardOnly, 45, 1.0f, 0, engine::AnisotropicFiltering::Enable, false,
       false},
      {2, 60, 4, 1.0f, engine::ShadowQuality::All, 75, 1.35f, 0, engine::AnisotropicFiltering::ForceEnable, true,
       true},
  };
  // A value other than 0 beforehand, so the check below proves that applying a preset turns
  // vertical sync off.
  QualitySettings::SetVSyncCount(2);
  for (const Row& r : rows) {
    DeviceGraphicsConfigurator::ApplyPreset(r.preset);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), r.preset);
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
    EXPECT_EQ(QualitySettings::targetFrameRate(), r.fps);
    EXPECT_EQ(QualitySettings::antiAliasing(), r.aa);
    EXPECT_EQ(QualitySettings::shadows(), r.shadows);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), r.shadowDistance);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), r.lodBias);
    EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), r.mip);
    EXPECT_EQ(QualitySettings::anisotropicFiltering(), r.aniso);
    EXPECT_EQ(QualitySettings::realtimeReflectionProbes(), r.probes);
    EXPECT_EQ(QualitySettings::softParticles(), r.soft);
    EXPECT_FLOAT_EQ(engine::ScalableBufferManager::widthScaleFactor(), r.scale);
    EXPECT_FLOAT_EQ(engine::ScalableBufferManager::heightScaleFactor(), r.scale);
  }
}

TEST_F(DeviceGraphicsConfiguratorTest, WithoutQualityLevelsTheSettingsAreStillApplied) {
  // With no levels there is no valid index to switch to. The unchanged switch count shows that the
  // call was skipped, and the settings below show that the rest still ran.
  QualitySettings::SetLevels({}, 0);
  const int switches = QualitySettings::levelSwitchCount();
  DeviceGraphicsConfigurator::ApplyPreset(0);
  EXPECT_EQ(QualitySettings::levelSwitchCount(), switches);
  EXPECT_EQ(QualitySettings::targetFrameRate(), 30);
  EXPECT_FLOAT_EQ(QualitySettings::shadowDistance(), 20.0f);
}

}  // namespace
}  // namespace Zor::Core
