#pragma once
// engine::gst::GstPeer: one WebRTC peer connection on GStreamer's webrtcbin, in a pipeline of its own, without any
// engine type (servers link it too).
// - ICE gathers host candidates of one address only (127.0.0.1 by default: "add-local-ip-address" stops the discovery
//   of interfaces), UDP only, with no STUN or TURN server; bundle policy max-bundle.
// - Descriptions are handed out after gathering and carry their candidates (the signalling carries none apart):
//   SetLocalDescription reports the local description as it stands once gathering is complete, with every gathered
//   candidate in each media section.
// - Audio goes out through senders (Opus from PCM, or Opus frames forwarded as they are) and comes in through the
//   incoming handler, which chooses for each new stream: decode to PCM, depayload to Opus frames, or discard.
// Every callback runs on a GStreamer thread and must not block or call Close.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::gst {

/// What a description is.
enum class SdpKind {
  Offer = 0,  ///< an offer
  Answer = 1  ///< an answer
};

/// The connection's aggregate state, as the WebRTC standard names it.
enum class PeerState {
  New = 0,           ///< nothing negotiated yet
  Connecting = 1,    ///< ICE or DTLS under way
  Connected = 2,     ///< media can flow
  Disconnected = 3,  ///< connectivity lost for now
  Failed = 4,        ///< connectivity lost for good
  Closed = 5         ///< closed by this side
};

/// Which way a transceiver carries media.
enum class Direction {
  SendRecv = 0,  ///< both ways
  SendOnly = 1,  ///< this side sends
  RecvOnly = 2,  ///< this side receives
  Inactive = 3   ///< neither (a retired transceiver)
};

/// One encoded Opus packet as depayloaded from RTP, with the stream's caps (shared by the stream's frames).
struct OpusFrame {
  std::vector<unsigned char> data;
  std::uint64_t durationNs = 0;
  std::shared_ptr<const std::string> caps;
};

/// Reports an operation: ok with the SDP text (an offer, an answer or the local description; empty for a remote
/// description), or false with the library's message. Called exactly once, on a GStreamer thread.
using SdpDone = std::function<void(bool ok, const std::string& sdpOrError)>;

class GstAudioSender;
class GstIncoming;

class GstPeer {
 public:
  struct Options {
    /// Names the pipeline in log lines.
    std::string name = "peer";
    /// The one address ICE gathers candidates on.
    std::string localAddress = "127.0.0.1";
    /// Milliseconds the receiving jitter buffer holds packets.
    int latencyMs = 40;
  };
  struct Callbacks {
    /// Every change of the aggregate connection state.
    std::function<void(PeerState)> stateChanged;
    /// A new incoming stream: call one of GstIncoming's choices inside (none: the stream is discarded).
    std::function<void(GstIncoming&)> incoming;
  };

  /// A started peer; null with the reason in `error` when GStreamer or webrtcbin cannot run.
  static std::shared_ptr<GstPeer> Create(Options options, Callbacks callbacks, std::string* error = nullptr);
  ~GstPeer();
  GstPeer(const GstPeer&) = delete;
  GstPeer& operator=(const GstPeer&) = delete;

  /// Creates an offer of the present transceivers.
  void CreateOffer(SdpDone done);
  /// Creates an answer to the remote offer.
  void CreateAnswer(SdpDone done);
  /// Sets the local description from SDP text; done reports the local description once gathering is complete.
  void SetLocalDescription(SdpKind kind, const std::string& sdp, SdpDone done);
  /// Sets the remote description from SDP text (candidates inside it are used).
  void SetRemoteDescription(SdpKind kind, const std::string& sdp, SdpDone done);

  /// A sender that encodes mono float PCM at `sampleRate` to Opus on a new transceiver; null with `error` on failure.
  std::shared_ptr<GstAudioSender> AddPcmSender(int sampleRate, Direction direction, std::string* error = nullptr);
  /// A sender that payloads Opus frames as they come, without decoding, on a new transceiver.
  std::shared_ptr<GstAudioSender> AddOpusSender(Direction direction, std::string* error = nullptr);
  /// Sets the direction of every transceiver created from a remote offer (not by a sender) to `direction`, and pins
  /// its codec to Opus (so later offers of this side can describe it).
  void SetReceiveDirection(Direction direction);

  /// The last state reported.
  PeerState state() const;
  /// Stops the pipeline and reports Closed (once); pending operations fail. Idempotent; never from a callback.
  void Close();

  struct Impl;

 private:
  explicit GstPeer(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::gst
