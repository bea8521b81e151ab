/*
 * Gives each track, whatever its kind, an id from one process-wide atomic counter.
 */
#include "engine/webrtc/MediaStreamTrack.h"

#include <atomic>

namespace engine {

MediaStreamTrack::MediaStreamTrack(RtcTrackKind kind) : kind_(kind) {
  static std::atomic<unsigned long long> next{1};
  id_ = "track-" + std::to_string(next++);
}

}  // namespace engine
