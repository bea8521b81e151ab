// The headless mixer with 40 playing sources over one 1/60 s frame (800 frames at 48 kHz stereo): 6 non-spatial
// loops at pitch 1 (music, ambience, engine and wind loops), 26 looping 3D sources at scattered pitches and places
// (other players' gunshots and vehicles), and 8 one-shots sounding on one effects source. The frame without the mix
// is measured too: the mix's own cost is the difference.
// BM_OfflineMatch6000Frames/T: the offline match as `make run` plays it (the app's boot, content and hooks, a fixed
// 1/60 s step, one fixed seed so both cases play the same match) for 6,000 frames, without (T = 0) and with (T = 1)
// the mix streaming into a WAV file as --audio-wav does; the time is the main thread's CPU time (the navigation mesh
// is built on other threads).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/lib/StartupHooks.h"
#include "content/Content.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"

namespace {

std::shared_ptr<engine::AudioClip> Tone(float hz, float seconds) {
  const int frames = static_cast<int>(seconds * engine::AudioMixer::kSampleRate);
  auto clip = engine::AudioClip::Create("tone", frames, 1, engine::AudioMixer::kSampleRate);
  std::vector<float> data(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = 0.5f * std::sin(6.2831853f * hz * static_cast<float>(i) / engine::AudioMixer::kSampleRate);
  }
  clip->SetData(data, 0);
  return clip;
}

engine::AudioSource* Source(const std::shared_ptr<engine::AudioClip>& clip, int i) {
  auto* source = engine::GameObject::Create("Source" + std::to_string(i))->AddComponent<engine::AudioSource>().get();
  source->SetPlayOnAwake(false);
  source->SetClip(clip);
  source->SetLoop(true);
  source->SetVolume(0.3f);
  return source;
}

void BuildSoundscape() {
  engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
  auto loop = Tone(110, 2);
  auto shot = Tone(1200, 0.35f);
  for (int i = 0; i < 6; ++i) Source(loop, i)->Play();
  for (int i = 0; i < 26; ++i) {
    engine::AudioSource* s = Source(shot, 6 + i);
    s->SetSpatialBlend(1.0f);
    s->SetMinDistance(3.5f);
    s->SetMaxDistance(140.0f);
    s->SetPitch(0.985f + 0.033f * static_cast<float>(i) / 26.0f);
    s->transform()->SetPosition({static_cast<float>(i * 5 - 60), 0.0f, static_cast<float>(10 + i * 3)});
    s->Play();
  }
  auto* effects = engine::GameObject::Create("Effects")->AddComponent<engine::AudioSource>().get();
  effects->SetVolume(0.78f);
  auto effect = Tone(300, 120);  // long enough to sound through every iteration
  for (int i = 0; i < 8; ++i) effects->PlayOneShot(effect, 0.5f);
}

void RunFrames(benchmark::State& state, bool mix) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildSoundscape();
  if (mix) engine::AudioMixer::Enable();
  app.Step(1.0f / 60.0f);
  for (auto _ : state) app.Step(1.0f / 60.0f);
  state.counters["frames_mixed"] = static_cast<double>(engine::AudioMixer::framesRendered());
}

void BM_Frame40SourcesWithoutMix(benchmark::State& state) { RunFrames(state, false); }
void BM_Frame40SourcesMixed(benchmark::State& state) { RunFrames(state, true); }

void BM_OfflineMatch6000Frames(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  const auto folder = std::filesystem::temp_directory_path() / ("zor-bench-audio-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    // As the app boots, with one seed, so both cases play the same match.
    engine::Application app;
    engine::PlayerPrefs::UseMemory();
    engine::Random::InitState(20260101);
    Zor::Content::RegisterAll();
    engine::WavWriter wav;
    if (state.range(0) == 1) {
      std::string error;
      wav.Open((folder / "mix.wav").string(), engine::AudioMixer::kChannels, engine::AudioMixer::kSampleRate, error);
      engine::AudioMixer::Enable();
      engine::AudioMixer::AddTap([&wav](std::span<const float> mix) { wav.Append(mix); });
    }
    engine::SceneManager::Boot("Match", Zor::App::BeforeFirstSceneHooks(), Zor::App::AfterFirstSceneHooks());
    for (int frame = 0; frame < 6000; ++frame) app.Step(1.0f / 60.0f);
    wav.Close();
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_Frame40SourcesWithoutMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame40SourcesMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OfflineMatch6000Frames)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
