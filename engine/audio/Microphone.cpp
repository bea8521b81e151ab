/*
 * Simulates recording devices that produce a sine tone instead of capturing real sound. Devices
 * live in a list belonging to the current application, and the public calls look them up there by
 * name. Start creates the clip and resets the device's counters; from then on Advance, called once
 * per audio step, turns elapsed time into whole frames and writes them into that clip. A recording
 * without looping ends by itself when the clip is full.
 */
#include "engine/audio/Microphone.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Device {
  std::string name;
  float toneHz = 440.0f;
  float amplitude = 0.5f;
  int minFrequency = 8000;
  int maxFrequency = 48000;
  bool stalled = false;  // records nothing: the position never moves
  // Recording.
  std::shared_ptr<AudioClip> clip;
  bool recording = false;
  bool loop = false;
  int position = 0;
  double pending = 0.0;      // seconds not yet written as whole frames
  std::int64_t written = 0;  // frames written since start (phase of the tone)
};

struct MicrophoneState {
  std::vector<Device> devices;
};

// Without a current application, callers share one static state, so devices installed then are not
// seen once an application exists.
MicrophoneState& S() {
  if (Application* app = Application::Current()) return app->Service<MicrophoneState>();
  static MicrophoneState fallback;
  return fallback;
}

// An empty name selects the first device in the list. The pointer refers into the vector, so it
// must not be kept across an install or removal.
Device* FindDevice(std::string_view name) {
  auto& d = S().devices;
  if (d.empty()) return nullptr;
  if (name.empty()) return &d.front();
  for (auto& dev : d)
    if (dev.name == name) return &dev;
  return nullptr;
}

}  // namespace

std::vector<std::string> Microphone::devices() {
  std::vector<std::string> out;
  for (const auto& d : S().devices) out.push_back(d.name);
  return out;
}

void Microphone::InstallTestDevice(std::string name, float toneHz, float amplitude, int minFrequency,
                                   int maxFrequency) {
  auto& list = S().devices;
  // Installing a name again replaces the old device and forgets its recording; a clip already
  // handed out lives on with its holder.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Device& d) { return d.name == name; }), list.end());
  Device d;
  d.name = std::move(name);
  d.toneHz = toneHz;
  d.amplitude = std::clamp(amplitude, 0.0f, 1.0f);
  d.minFrequency = std::max(1, minFrequency);
  d.maxFrequency = std::max(d.minFrequency, maxFrequency);
  list.push_back(std::move(d));
}

void Microphone::InstallStalledTestDevice(std::string name, int minFrequency, int maxFrequency) {
  // The name is passed as a copy because the loop below still needs it.
  InstallTestDevice(name, 0.0f, 0.0f, minFrequency, maxFrequency);
  for (Device& d : S().devices)
    if (d.name == name) d.stalled = true;
}

void Microphone::RemoveAllDevices() { S().devices.clear(); }

std::shared_ptr<AudioClip> Microphone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) {
  Device* d = FindDevice(deviceName);
  if (!d) {
    Log::Error("Microphone: no recording device" +
               (deviceName.empty() ? std::string() : " named '" + std::string(deviceName) + "'"));
    return nullptr;
  }
  const int seconds = std::clamp(lengthSec, 1, 3600);
  // The requested rate is forced into the device's range, so the clip may differ from the request:
  // 96000 on a device limited to 48000 records at 48000.
  const int rate = std::clamp(frequency, d->minFrequency, d->maxFrequency);
  d->clip = AudioClip::Create("Microphone", seconds * rate, 1, rate);
  if (!d->clip) return nullptr;
  d->recording = true;
  d->loop = loop;
  d->position = 0;
  d->pending = 0.0;
  d->written = 0;
  // The recording only progresses when the audio step calls Advance, so the system must exist even
  // if no source was ever enabled.
  AudioSystem::Ensure();
  return d->clip;
}

void Microphone::End(std::string_view deviceName) {
  // The device keeps its clip and position, but GetPosition reports 0 from here on.
  if (Device* d = FindDevice(deviceName)) d->recording = false;
}

bool Microphone::IsRecording(std::string_view deviceName) {
  Device* d = FindDevice(deviceName);
  return d && d->recording;
}

int Microphone::GetPosition(std::string_view deviceName) {
  Device* d = FindDevice(deviceName);
  return d && d->recording ? d->position : 0;
}

bool Microphone::GetDeviceCaps(std::string_view deviceName, int& minFrequency, int& maxFrequency) {
  Device* d = FindDevice(deviceName);
  minFrequency = d ? d->minFrequency : 0;
  maxFrequency = d ? d->maxFrequency : 0;
  return d != nullptr;
}

void Microphone::Advance(double dt) {
  if (dt <= 0.0) return;
  for (Device& d : S().devices) {
    if (!d.recording || !d.clip || d.stalled) continue;
    const int rate = d.clip->frequency();
    const int total = d.clip->samples();
    // Counted in frames, with the fraction carried over so that no time is lost: 1/60 s at 8000 Hz
    // is 133.33 frames, of which 133 are written now and 0.33 waits for the next step.
    d.pending += dt * rate;
    int frames = static_cast<int>(std::floor(d.pending));
    d.pending -= frames;
    if (!d.loop) frames = std::min(frames, total - d.position);
    if (frames <= 0) {
      if (!d.loop && d.position >= total) d.recording = false;
      continue;
    }
    std::vector<float> block(static_cast<std::size_t>(std::min(frames, total)));
    for (std::size_t i = 0; i < block.size(); ++i) {
      // The phase comes from the total written and not from the position, so the tone does not
      // restart when a loop wraps.
      const double t = static_cast<double>(d.written + static_cast<std::int64_t>(i)) / rate;
      block[i] = static_cast<float>(d.amplitude * std::sin(2.0 * 3.14159265358979323846 * d.toneHz * t));
    }
    d.clip->SetData(block, d.position);
    d.written += frames;
    d.position = static_cast<int>((static_cast<std::int64_t>(d.position) + frames) % total);
    // The modulo has already turned a full clip's position into 0, so the total written is what
    // shows that it is full.
    if (!d.loop && d.written >= total) {
      d.recording = false;
      d.position = 0;
    }
  }
}

}  // namespace engine
