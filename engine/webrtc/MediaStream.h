#pragma once
// engine::MediaStream: a named group of tracks that are sent (or arrive) together. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/webrtc/MediaStreamTrack.h"

namespace engine {

class MediaStream {
 public:
  MediaStream();
  /// A unique id ("stream-1", ...).
  const std::string& id() const { return id_; }
  const std::vector<std::shared_ptr<MediaStreamTrack>>& tracks() const { return tracks_; }
  /// Adds a track (once).
  void AddTrack(std::shared_ptr<MediaStreamTrack> track);
  /// Removes a track; false when it was not there.
  bool RemoveTrack(const std::shared_ptr<MediaStreamTrack>& track);

 private:
  std::string id_;
  std::vector<std::shared_ptr<MediaStreamTrack>> tracks_;
};

}  // namespace engine
