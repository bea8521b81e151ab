#pragma once
// engine::RtcPeerConnection: one WebRTC peer connection, the interface the game speaks (WebRtc::CreatePeerConnection
// makes one: GStreamer's by default, a scripted fake in tests).
// - Offers, answers and descriptions are RtcOperations that end on the main thread; SetLocalDescription ends once ICE
//   gathering is complete, with the description as set and its candidates (so it can be signalled whole).
// - Local audio tracks are added with the stream they belong to; each remote track raises OnTrack with its kind
//   (audio tracks carry their decoded sound, see AudioStreamTrack).
// - Connection-state changes raise OnConnectionStateChange. Nothing is raised after Close.
// Every event and every operation's end is handed to the main thread by WebRtc::Update, which must run while the
// connection lives.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/webrtc/MediaStream.h"
#include "engine/webrtc/MediaStreamTrack.h"
#include "engine/webrtc/RtcOperation.h"
#include "engine/webrtc/RtcSessionDescription.h"

namespace engine {

/// The connection's aggregate state.
enum class RtcPeerConnectionState {
  New = 0,           ///< nothing negotiated yet
  Connecting = 1,    ///< ICE or DTLS under way
  Connected = 2,     ///< media flows
  Disconnected = 3,  ///< connectivity lost for now
  Failed = 4,        ///< connectivity lost for good
  Closed = 5         ///< closed
};

/// "New", "Connecting", "Connected", "Disconnected", "Failed" or "Closed".
std::string_view RtcPeerConnectionStateName(RtcPeerConnectionState state);

/// How a connection is set up. The default (empty) configuration uses no STUN or TURN server: ICE gathers host
/// candidates of the loopback address only.
struct RtcConfiguration {
  /// STUN or TURN server addresses (none by default; the GStreamer connection uses none).
  std::vector<std::string> iceServers;
  /// The one local address ICE gathers candidates on.
  std::string iceAddress = "127.0.0.1";
};

/// A track that arrived, with the stream it came in.
struct RtcTrackEvent {
  std::shared_ptr<MediaStreamTrack> track;
  std::shared_ptr<MediaStream> stream;
};

class RtcPeerConnection {
 public:
  virtual ~RtcPeerConnection() = default;

  /// Creates an offer of the tracks added so far; its desc() is the offer.
  virtual RtcOperation CreateOffer() = 0;
  /// Creates an answer to the remote offer; its desc() is the answer.
  virtual RtcOperation CreateAnswer() = 0;
  /// Sets the local description; ends once gathering is complete, its desc() the description as set with its
  /// candidates.
  virtual RtcOperation SetLocalDescription(const RtcSessionDescription& description) = 0;
  /// Sets the remote description (candidates inside it are used).
  virtual RtcOperation SetRemoteDescription(const RtcSessionDescription& description) = 0;
  /// The last local description set (with its candidates), empty before.
  virtual RtcSessionDescription LocalDescription() const = 0;
  /// Adds a local track sent as part of `stream`; false (nothing added) for a remote, stopped or unsupported track.
  virtual bool AddTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) = 0;
  virtual RtcPeerConnectionState ConnectionState() const = 0;
  /// Closes the connection: pending operations end with an error, remote tracks stop. Idempotent.
  virtual void Close() = 0;

  Event<RtcPeerConnectionState> OnConnectionStateChange;
  Event<const RtcTrackEvent&> OnTrack;
};

}  // namespace engine
