/*
 * Keeps the play records, oldest first, in a service of the current application, or in one static
 * log when there is no current application.
 */
#include "engine/audio/AudioMonitor.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"

namespace engine {
namespace {
struct MonitorState {
  std::vector<AudioPlayRecord> played;
};
MonitorState& S() {
  if (Application* app = Application::Current()) return app->Service<MonitorState>();
  static MonitorState fallback;
  return fallback;
}
// Keeps the log bounded in long sessions: the oldest half goes once it grows past this.
constexpr std::size_t kMaxRecords = 4096;
}  // namespace

const std::vector<AudioPlayRecord>& AudioMonitor::played() { return S().played; }

std::vector<AudioPlayRecord> AudioMonitor::PlayedClip(std::string_view clipName) {
  std::vector<AudioPlayRecord> out;
  for (const auto& r : S().played)
    if (r.clipName == clipName) out.push_back(r);
  return out;
}

void AudioMonitor::Clear() { S().played.clear(); }

void AudioMonitor::Record(AudioPlayRecord record) {
  auto& v = S().played;
  // At 4096 records the oldest 2048 go before the new one is added, which leaves 2049. References
  // to records got from played() do not survive this.
  if (v.size() >= kMaxRecords) v.erase(v.begin(), v.begin() + kMaxRecords / 2);
  v.push_back(std::move(record));
}

}  // namespace engine
