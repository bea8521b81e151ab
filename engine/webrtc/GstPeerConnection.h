#pragma once
// engine::GstPeerConnection: the RtcPeerConnection of GStreamer's webrtcbin (through gst::GstPeer): host candidates
// of the configuration's address only, max-bundle, descriptions with their candidates. A local audio track becomes
// an Opus transceiver (send and receive) fed by the track; an incoming audio stream is decoded to 48 kHz mono into a
// new remote AudioStreamTrack; an incoming video stream raises OnTrack with a video track and is discarded. The
// library's callbacks reach the main thread through WebRtc::Update. When GStreamer cannot run, every operation fails
// with the reason.
#include <memory>
#include <string>
#include <vector>

#include "engine/webrtc/RtcPeerConnection.h"

namespace engine {

namespace gst {
class GstAudioSender;
class GstPeer;
}  // namespace gst

class AudioStreamTrack;

class GstPeerConnection final : public RtcPeerConnection, public std::enable_shared_from_this<GstPeerConnection> {
  struct Key {};

 public:
  static std::shared_ptr<GstPeerConnection> Create(const RtcConfiguration& configuration);
  GstPeerConnection(Key, const RtcConfiguration& configuration);
  ~GstPeerConnection() override;

  RtcOperation CreateOffer() override;
  RtcOperation CreateAnswer() override;
  RtcOperation SetLocalDescription(const RtcSessionDescription& description) override;
  RtcOperation SetRemoteDescription(const RtcSessionDescription& description) override;
  RtcSessionDescription LocalDescription() const override { return local_; }
  bool AddTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) override;
  RtcPeerConnectionState ConnectionState() const override { return state_; }
  void Close() override;

  /// Why the library could not make the connection (empty when it did).
  const std::string& failure() const { return failure_; }

 private:
  void Start();
  /// Runs `work` on the main thread (through the update) unless the connection is gone or closed by then.
  void Deliver(std::function<void(GstPeerConnection&)> work);

  RtcConfiguration configuration_;
  std::shared_ptr<gst::GstPeer> peer_;
  std::string failure_;
  RtcPeerConnectionState state_ = RtcPeerConnectionState::New;
  RtcSessionDescription local_;
  bool closed_ = false;
  std::vector<std::shared_ptr<gst::GstAudioSender>> senders_;
  std::vector<std::shared_ptr<AudioStreamTrack>> localTracks_;
  std::vector<std::shared_ptr<AudioStreamTrack>> remoteTracks_;
};

}  // namespace engine
