#pragma once
// engine::WebRtc: where peer connections come from, and the periodic update that serves them (per application).
// - CreatePeerConnection makes a connection through the factory: GStreamer's (GstPeerConnection) unless a test set
//   another (the scripted fake).
// - Update is a routine to start on a component while connections live. Every frame it feeds each local audio track
//   added to a connection (AudioStreamTrack::Feed, once a frame however many updates run) and then runs the work the
//   connections posted from their library threads (operation ends, state changes, new tracks), on the main thread.
//   Without a running update, operations never end and no event is raised.
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/core/Routine.h"
#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/RtcPeerConnection.h"

namespace engine {

class WebRtc {
 public:
  using Factory = std::function<std::shared_ptr<RtcPeerConnection>(const RtcConfiguration&)>;

  /// Where a connection posts main-thread work from any thread; it outlives the application safely (posts to a
  /// mailbox whose application is gone are dropped unrun).
  class Mailbox {
   public:
    virtual ~Mailbox() = default;
    virtual void Post(std::function<void()> work) = 0;
  };

  /// A new connection (never null: a connection the library cannot make fails its operations with the reason).
  static std::shared_ptr<RtcPeerConnection> CreatePeerConnection(const RtcConfiguration& configuration = {});
  /// Replaces the factory for this application; null restores GStreamer's.
  static void SetFactory(Factory factory);

  /// The periodic update (see above).
  static Routine Update();
  /// One step of it: feeds the local tracks (once per frame) and runs the posted work.
  static void Step();
  /// The current application's mailbox.
  static std::shared_ptr<Mailbox> CurrentMailbox();
  /// Work posted and not yet run.
  static std::size_t Pending();
  /// Feeds `track` every frame from now on, while it lives (connections call this when a local track is added).
  static void FeedEveryFrame(const std::shared_ptr<AudioStreamTrack>& track);

  WebRtc() = delete;
};

}  // namespace engine
