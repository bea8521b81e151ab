/*
 * Mixes the enabled sources into one interleaved block per step, clips it, copies it into a ring
 * buffer and passes it to the taps. The state belongs to the current application, so without one
 * the calls that need it do nothing or return zero or empty. Step has no effect until Enable has
 * allocated the ring. The level functions touch no state and work on any samples given to them.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"

namespace engine {
namespace {

// Counts single values, not frames. Being a multiple of the channel count, it makes the ring wrap
// between frames and never inside one.
constexpr std::size_t kRingSamples =
    static_cast<std::size_t>(AudioMixer::kSampleRate) * AudioMixer::kRingSeconds * AudioMixer::kChannels;

struct MixerState {
  bool enabled = false;
  double pendingFrames = 0.0;  // fraction of a frame carried to the next step
  std::int64_t rendered = 0;
  std::vector<float> ring;     // kRingSamples once enabled
  std::size_t ringWrite = 0;   // next sample index
  std::vector<float> scratch;  // one step's mix
  int nextTapId = 1;
  std::vector<std::pair<int, AudioMixer::Tap>> taps;
};

MixerState* S() {
  Application* app = Application::Current();
  return app ? &app->Service<MixerState>() : nullptr;
}

}  // namespace

void AudioMixer::Enable() {
  MixerState* s = S();
  if (!s) return;
  // Allocated once, so enabling again keeps the earlier audio and the write position.
  if (s->ring.empty()) s->ring.assign(kRingSamples, 0.0f);
  s->enabled = true;
  AudioSystem::Ensure();  // render silence too, so the mix keeps time
}

void AudioMixer::Disable() {
  // The ring, the taps and the frame count stay, so Recent still returns the last audio.
  if (MixerState* s = S()) s->enabled = false;
}

bool AudioMixer::enabled() {
  const MixerState* s = S();
  return s && s->enabled;
}

int AudioMixer::AddTap(Tap tap) {
  MixerState* s = S();
  // Ids start at 1, which leaves 0 free to mean that nothing was added.
  if (!s || !tap) return 0;
  const int id = s->nextTapId++;
  s->taps.emplace_back(id, std::move(tap));
  return id;
}

void AudioMixer::RemoveTap(int id) {
  if (MixerState* s = S()) std::erase_if(s->taps, [id](const auto& t) { return t.first == id; });
}

std::vector<float> AudioMixer::Recent(float seconds) {
  const MixerState* s = S();
  if (!s || s->ring.empty()) return {};
  const auto wanted = static_cast<std::int64_t>(std::max(0.0f, seconds) * kSampleRate);
  // Limited by what was rendered and by what the ring can hold: asking for one second after a
  // quarter second of mixing returns a quarter second.
  const std::int64_t frames = std::min({wanted, s->rendered, static_cast<std::int64_t>(kRingSamples / kChannels)});
  std::vector<float> out(static_cast<std::size_t>(frames) * kChannels);
  // The ring size is added first because the unsigned subtraction could drop below zero. With a
  // ring of 100, a write position of 10 and 30 values wanted, reading starts at 80.
  std::size_t from = (s->ringWrite + kRingSamples - out.size()) % kRingSamples;
  for (float& v : out) {
    v = s->ring[from];
    from = (from + 1) % kRingSamples;
  }
  return out;
}

std::int64_t AudioMixer::framesRendered() {
  const MixerState* s = S();
  return s ? s->rendered : 0;
}

float AudioMixer::Peak(std::span<const float> samples) {
  float peak = 0.0f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

float AudioMixer::Rms(std::span<const float> samples) {
  if (samples.empty()) return 0.0f;
  double sum = 0.0;
  for (float v : samples) sum += static_cast<double>(v) * v;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// Measures one frequency with the Goertzel algorithm, a two-value recurrence over one channel that
// needs no full transform.
float AudioMixer::ToneLevel(std::span<const float> samples, int channels, int channel, int sampleRate, float hz) {
  if (channels <= 0 || channel < 0 || channel >= channels || sampleRate <= 0) return 0.0f;
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  if (frames == 0) return 0.0f;
  const double coefficient = 2.0 * std::cos(2.0 * 3.14159265358979323846 * hz / sampleRate);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double s =
        samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // Scaled to amplitude: a full-scale sine at this frequency over whole cycles gives about 1.
  // Rounding can push the power slightly below zero, hence the max before the root.
  return static_cast<float>(2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(frames));
}

void AudioMixer::Step(float dt, std::span<AudioSource* const> sources) {
  MixerState* s = S();
  if (!s || !s->enabled || dt <= 0.0f) return;
  s->pendingFrames += static_cast<double>(dt) * kSampleRate;
  const auto frames = static_cast<std::size_t>(s->pendingFrames);
  // Carrying the fraction keeps the mix from drifting behind: steps worth 800.4 frames yield 800,
  // 800, then 801.
  s->pendingFrames -= static_cast<double>(frames);
  if (frames == 0) return;
  s->scratch.resize(frames * kChannels);
  // Cleared in full because resizing keeps the values of the previous step.
  std::memset(s->scratch.data(), 0, s->scratch.size() * sizeof(float));
  // Taken once, so all sources in this step are mixed against the same hearing state.
  const AudioHearing hearing = AudioHearing::Now();
  for (AudioSource* source : sources) {
    if (source && source->enabled()) source->MixInto(s->scratch, kSampleRate, hearing);
  }
  // Clipped (NaN as silence) on the way into the ring, in one pass.
  for (std::size_t done = 0; done < s->scratch.size();) {
    // Stops at the end of the block or of the ring, whichever is nearer; the next pass continues
    // at the ring's start.
    const std::size_t count = std::min(s->scratch.size() - done, kRingSamples - s->ringWrite);
    float* __restrict from = s->scratch.data() + done;
    float* __restrict to = s->ring.data() + s->ringWrite;
    for (std::size_t i = 0; i < count; ++i) {
      // The argument order matters: max and min return their first argument when a comparison with
      // NaN is false, so NaN survives to the self-comparison below, which turns it into 0.
      const float c = std::min(std::max(from[i], -1.0f), 1.0f);
      from[i] = to[i] = c == c ? c : 0.0f;
    }
    done += count;
    s->ringWrite = (s->ringWrite + count) % kRingSamples;
  }
  // Counted before the taps run, so a tap that calls Recent gets this block too.
  s->rendered += static_cast<std::int64_t>(frames);
  const std::span<const float> mix(s->scratch);
  // By index: a tap may add or remove taps; one added now first hears the next step.
  const std::size_t count = s->taps.size();
  // The size is read again each time because a tap may have shortened the list.
  for (std::size_t i = 0; i < count && i < s->taps.size(); ++i) {
    const Tap tap = s->taps[i].second;  // kept alive while it runs, even if it removes itself
    tap(mix);
  }
}

}  // namespace engine
