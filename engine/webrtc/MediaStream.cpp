/*
 * Keeps a stream's tracks in the order they were added, without null or duplicate entries, and
 * gives each stream an id from a process-wide atomic counter.
 */
#include "engine/webrtc/MediaStream.h"

#include <algorithm>
#include <atomic>

namespace engine {

MediaStream::MediaStream() {
  static std::atomic<unsigned long long> next{1};
  id_ = "stream-" + std::to_string(next++);
}

void MediaStream::AddTrack(std::shared_ptr<MediaStreamTrack> track) {
  // Tracks compare by pointer, so a second AddTrack of the same object is ignored.
  if (!track || std::find(tracks_.begin(), tracks_.end(), track) != tracks_.end()) return;
  tracks_.push_back(std::move(track));
}

bool MediaStream::RemoveTrack(const std::shared_ptr<MediaStreamTrack>& track) {
  const auto it = std::find(tracks_.begin(), tracks_.end(), track);
  if (it == tracks_.end()) return false;
  tracks_.erase(it);
  return true;
}

}  // namespace engine
