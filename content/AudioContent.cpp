/*
 * Synthesises the game's sounds in code. A fixed table gives each clip a pitch, a length, a loop
 * flag and a share of noise, and registration hands the resource system one builder per row under
 * the "Audio/" prefix. A builder turns its row into mono samples at 48 kHz.
 */
#include "content/AudioContent.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"

namespace Zor::Content {
namespace {

constexpr int kRate = 48000;
constexpr float kTwoPi = 6.28318531f;

std::shared_ptr<engine::AudioClip> Build(const AudioClipSpec& spec) {
  // A loop holds a whole number of its pitch's cycles; a burst is as long as asked.
  const float seconds = spec.loop ? std::round(spec.pitchHz * spec.seconds) / spec.pitchHz : spec.seconds;
  // For a loop of 90 Hz and 2 s, 180 cycles fit exactly and give 96000 frames. The pitch must not
  // be zero, and a loop shorter than half a cycle would round to no frames.
  const int frames = static_cast<int>(std::lround(seconds * kRate));
  auto clip = engine::AudioClip::Create(std::string(spec.name), frames, 1, kRate);
  std::vector<float> data(static_cast<std::size_t>(frames));
  // Seeded from the pitch alone, so a clip sounds the same on every build, while the two
  // footsteps, at 300 and 340 Hz, get different noise.
  std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(spec.pitchHz * 1000.0f);
  // The tone by a rotating phasor and the fade by a constant factor per frame: no sine or exponential per frame.
  const double w = kTwoPi * spec.pitchHz / kRate;
  const double cw = std::cos(w), sw = std::sin(w);
  double re = 1.0, im = 0.0;  // e^(i w n)
  // After the last frame the level is e^-4, about 0.018. For 0.35 s, or 16800 frames, the factor
  // is about 0.99976.
  const double fade = spec.loop ? 1.0 : std::exp(-4.0 / (seconds * kRate));
  double envelope = 1.0;
  for (int i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and map to -1 up to just under 1.
    const float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    const auto tone = static_cast<float>(im);
    // Bursts start at once (a 2.5 ms attack) and fade out; loops keep a steady level.
    const float attack = spec.loop ? 1.0f : std::min(1.0f, static_cast<float>(i) / (kRate / 400.0f));
    // The weights add up to 1, so the mix stays within -1 to 1 and the output within 0.8.
    const float sample = spec.loop ? tone : (1.0f - spec.noise) * tone + spec.noise * white;
    data[static_cast<std::size_t>(i)] = 0.8f * static_cast<float>(envelope) * attack * sample;
    // Kept aside because the next line still needs the old real part.
    const double nre = re * cw - im * sw;
    im = re * sw + im * cw;
    re = nre;
    envelope *= fade;
  }
  clip->SetData(data, 0);
  return clip;
}

}  // namespace

const std::vector<AudioClipSpec>& AudioClipSpecs() {
  static const std::vector<AudioClipSpec> specs = {
      {"qam_lobby_theme", 220.0f, 4.0f, true, 0.0f},
      {"qam_match_ambience", 110.0f, 4.0f, true, 0.0f},
      {"qam_rifle_shot", 1200.0f, 0.35f, false, 0.7f},
      {"qam_reload", 700.0f, 0.45f, false, 0.3f},
      {"qam_empty", 1500.0f, 0.12f, false, 0.2f},
      {"qam_ui_click", 2000.0f, 0.06f, false, 0.1f},
      {"qam_ui_confirm", 880.0f, 0.18f, false, 0.0f},
      {"qam_ui_back", 660.0f, 0.18f, false, 0.0f},
      {"qam_footstep_sand_01", 300.0f, 0.15f, false, 0.6f},
      {"qam_footstep_sand_02", 340.0f, 0.15f, false, 0.6f},
      {"qam_jump", 520.0f, 0.25f, false, 0.2f},
      {"qam_land", 180.0f, 0.3f, false, 0.5f},
      {"qam_pickup", 1046.0f, 0.2f, false, 0.0f},
      {"qam_heal", 784.0f, 0.6f, false, 0.0f},
      {"qam_damage", 250.0f, 0.3f, false, 0.5f},
      {"qam_parachute_open", 400.0f, 0.5f, false, 0.6f},
      {"qam_zone_warning", 960.0f, 0.8f, false, 0.0f},
      {"qam_victory", 587.0f, 1.5f, false, 0.0f},
      {"qam_defeat", 196.0f, 1.5f, false, 0.0f},
      {"qam_plane_engine_loop", 90.0f, 2.0f, true, 0.0f},
      {"qam_parachute_wind_loop", 150.0f, 2.0f, true, 0.0f},
      {"qam_vehicle_engine_loop", 75.0f, 2.0f, true, 0.0f},
  };
  return specs;
}

void RegisterAudioContent() {
  for (const AudioClipSpec& spec : AudioClipSpecs()) {
    // The row is captured by value, so the builder holds its own copy.
    engine::Resources::RegisterAsset("Audio/" + std::string(spec.name), [spec] { return Build(spec); });
  }
}

}  // namespace Zor::Content
