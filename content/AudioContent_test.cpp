/*
 * Loads the registered clips and the language icon strip back through Resources and checks them
 * against their specs. SetUp registers both before a test body runs, and TearDown clears the
 * resources before the engine base shuts down. Level measures one frequency in a clip, which lets
 * the pitch test compare a clip's own tone with the others'.
 */
#include "content/AudioContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "content/LanguageContent.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Content {
namespace {

/// Amplitude of one frequency in a clip.
float Level(const engine::AudioClip& clip, float hz) {
  return engine::AudioMixer::ToneLevel(clip.data(), clip.channels(), 0, clip.frequency(), hz);
}

class AudioContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAudioContent();
    RegisterLanguageContent();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(AudioContentTest, EveryClipLoadsUnderItsNameAndSoundsAtAPitchOfItsOwn) {
  const auto& specs = AudioClipSpecs();
  ASSERT_EQ(specs.size(), 22u);
  std::set<float> pitches;
  for (const AudioClipSpec& spec : specs) {
    SCOPED_TRACE(std::string(spec.name));
    pitches.insert(spec.pitchHz);
    auto clip = engine::Resources::Load<engine::AudioClip>("Audio/" + std::string(spec.name));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), spec.name);
    EXPECT_EQ(clip->frequency(), 48000);
    EXPECT_EQ(clip->channels(), 1);
    if (spec.loop) {
      // Whole cycles: the clip ends where the next cycle starts.
      const double cycles = clip->samples() * static_cast<double>(spec.pitchHz) / 48000.0;
      // A 0.5 s loop at 440 Hz, for example, has 24000 samples and 24000 * 440 / 48000 = 220
      // cycles; a fraction left over would break the wave at the seam.
      EXPECT_NEAR(cycles, std::round(cycles), 1e-6);
      EXPECT_NEAR(clip->data().front(), 0.0f, 1e-6f);
    }
    // Its own pitch stands out over every other clip's.
    const float own = Level(*clip, spec.pitchHz);
    for (const AudioClipSpec& other : specs) {
      if (other.name != spec.name) {
        // A clip with level 0.3 at its own pitch passes while the other pitches measure below 0.1
        // in it.
        EXPECT_GT(own, 3.0f * Level(*clip, other.pitchHz)) << other.name;
      }
    }
  }
  EXPECT_EQ(pitches.size(), specs.size());
}

TEST_F(AudioContentTest, TheLanguageIconStripHasSixCellsOfTheirOwnColour) {
  auto icons = engine::Resources::Load<engine::Texture2D>(kLanguageIconsPath);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->width(), 6 * icons->height());
  std::set<std::tuple<float, float, float>> colours;
  for (int cell = 0; cell < 6; ++cell) {
    // Reads the middle of the cell, away from its borders: with a cell of 64, cell 2 would be
    // sampled at x = 160, y = 32.
    const engine::Color c = icons->GetPixel(cell * kLanguageIconCell + kLanguageIconCell / 2, kLanguageIconCell / 2);
    colours.insert({c.r, c.g, c.b});
  }
  EXPECT_EQ(colours.size(), 6u);
}

}  // namespace
}  // namespace Zor::Content
