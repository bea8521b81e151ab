#pragma once
// engine::MediaStreamTrack: one track of media, local (this side sends it) or remote (it arrived on a connection).
// A disabled track carries silence (audio) instead of its source. Main thread.
#include <string>

namespace engine {

/// What a track carries.
enum class RtcTrackKind {
  Audio = 0,  ///< sound
  Video = 1   ///< pictures
};

class MediaStreamTrack {
 public:
  virtual ~MediaStreamTrack() = default;
  MediaStreamTrack(const MediaStreamTrack&) = delete;
  MediaStreamTrack& operator=(const MediaStreamTrack&) = delete;

  RtcTrackKind kind() const { return kind_; }
  /// A unique id ("track-1", ...).
  const std::string& id() const { return id_; }
  bool enabled() const { return enabled_; }
  /// Switches the track on or off.
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  /// True once stopped: it carries nothing more.
  bool stopped() const { return stopped_; }
  /// Stops the track for good.
  virtual void Stop() { stopped_ = true; }

 protected:
  explicit MediaStreamTrack(RtcTrackKind kind);

 private:
  RtcTrackKind kind_;
  std::string id_;
  bool enabled_ = true;
  bool stopped_ = false;
};

}  // namespace engine
