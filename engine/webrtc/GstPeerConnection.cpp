/*
 * Connects the engine's peer connection interface to a GStreamer peer. Create builds the object
 * and Start opens the peer and installs callbacks, which post their work to the mailbox so that
 * state, events and operation results change on the main thread. Posted work holds a weak pointer
 * and does nothing to a connection that is gone. Outgoing sound runs from a local track's Feed
 * through the sink set in AddTrack to a PCM sender, while incoming sound is written straight into
 * the stream of a remote track.
 */
#include "engine/webrtc/GstPeerConnection.h"

#include <algorithm>
#include <cmath>

#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/WebRtc.h"
#include "engine/webrtc/gst/GstAudioSender.h"
#include "engine/webrtc/gst/GstIncoming.h"
#include "engine/webrtc/gst/GstPeer.h"

namespace engine {
namespace {

constexpr int kReceiveRate = 48000;

/// A remote video track: only its kind matters (its pictures are discarded).
class RemoteVideoTrack final : public MediaStreamTrack {
 public:
  RemoteVideoTrack() : MediaStreamTrack(RtcTrackKind::Video) {}
};

// Converts by number, so both enums must list their states in the same order.
RtcPeerConnectionState FromGst(gst::PeerState s) { return static_cast<RtcPeerConnectionState>(static_cast<int>(s)); }

gst::SdpKind ToGst(RtcSdpType t) { return t == RtcSdpType::Offer ? gst::SdpKind::Offer : gst::SdpKind::Answer; }

}  // namespace

// Start is a separate step because it needs weak_from_this, which is empty until a shared_ptr owns
// the object. The private Key keeps other code from constructing one without it.
std::shared_ptr<GstPeerConnection> GstPeerConnection::Create(const RtcConfiguration& configuration) {
  auto connection = std::make_shared<GstPeerConnection>(Key{}, configuration);
  connection->Start();
  return connection;
}

GstPeerConnection::GstPeerConnection(Key, const RtcConfiguration& configuration) : configuration_(configuration) {}

// Closes the peer for an owner that never called Close. After an explicit Close the peer gets this
// call a second time.
GstPeerConnection::~GstPeerConnection() {
  closed_ = true;
  if (peer_) peer_->Close();
}

void GstPeerConnection::Deliver(std::function<void(GstPeerConnection&)> work) {
  WebRtc::CurrentMailbox()->Post([weak = weak_from_this(), work = std::move(work)] {
    auto self = weak.lock();
    if (self && !self->closed_) work(*self);
  });
}

void GstPeerConnection::Start() {
  std::weak_ptr<GstPeerConnection> weak = weak_from_this();
  // The mailbox is fetched here once and captured, so the callbacks need not look up the current
  // one when they fire.
  std::shared_ptr<WebRtc::Mailbox> mailbox = WebRtc::CurrentMailbox();
  gst::GstPeer::Options options;
  options.name = "rtc";
  options.localAddress = configuration_.iceAddress.empty() ? "127.0.0.1" : configuration_.iceAddress;
  gst::GstPeer::Callbacks callbacks;
  callbacks.stateChanged = [weak, mailbox](gst::PeerState s) {
    mailbox->Post([weak, s] {
      auto self = weak.lock();
      // Close may have run between the post and this delivery, so the flag is tested here, at the
      // time of use.
      if (!self || self->closed_) return;
      self->state_ = FromGst(s);
      self->OnConnectionStateChange.Raise(self->state_);
    });
  };
  callbacks.incoming = [weak, mailbox](gst::GstIncoming& incoming) {
    if (incoming.kind() == "audio") {
      auto stream = std::make_shared<AudioStream>(kReceiveRate, 1.0f);
      // Decoding is set up inside the callback, while the incoming reference is valid. The decoder
      // and the later track share the stream, so sound decoded before the main thread announces
      // the track is already in it.
      incoming.DecodePcm(kReceiveRate, [stream](const float* samples, std::size_t count) {
        stream->Write(samples, count);
      });
      mailbox->Post([weak, stream] {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        auto track = std::make_shared<AudioStreamTrack>(stream);
        auto group = std::make_shared<MediaStream>();
        group->AddTrack(track);
        // Kept so that Close can stop the track and thereby end its stream.
        self->remoteTracks_.push_back(track);
        self->OnTrack.Raise(RtcTrackEvent{track, group});
      });
      return;
    }
    mailbox->Post([weak] {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      auto track = std::make_shared<RemoteVideoTrack>();
      auto group = std::make_shared<MediaStream>();
      group->AddTrack(track);
      self->OnTrack.Raise(RtcTrackEvent{track, group});
    });
  };
  std::string error;
  peer_ = gst::GstPeer::Create(options, callbacks, &error);
  // A null peer marks the connection as unusable: each operation then fails at once with this
  // text, so it must not be empty.
  if (!peer_) failure_ = error.empty() ? "WebRTC is not available." : error;
}

namespace {

/// Ends `op` on the main thread with the outcome of a library call.
gst::SdpDone Completion(std::shared_ptr<WebRtc::Mailbox> mailbox, RtcOperation op, RtcSdpType type,
                        std::function<void(const RtcSessionDescription&)> onSuccess = nullptr) {
  // The operation is captured by value and stands for the same one the caller was given. On
  // failure the text is the error message, on success it is the description.
  return [mailbox = std::move(mailbox), op, type, onSuccess = std::move(onSuccess)](bool ok, const std::string& text) {
    mailbox->Post([op, type, ok, text, onSuccess] {
      if (!ok) {
        op.Fail(text);
        return;
      }
      RtcSessionDescription desc{type, text};
      // Runs before the operation succeeds, so code waiting on SetLocalDescription already finds
      // the new value in LocalDescription.
      if (onSuccess) onSuccess(desc);
      op.Succeed(std::move(desc));
    });
  };
}

}  // namespace

RtcOperation GstPeerConnection::CreateOffer() {
  RtcOperation op;
  if (!peer_ || closed_) {
    op.Fail(peer_ ? "Peer connection closed." : failure_);
    return op;
  }
  peer_->CreateOffer(Completion(WebRtc::CurrentMailbox(), op, RtcSdpType::Offer));
  return op;
}

RtcOperation GstPeerConnection::CreateAnswer() {
  RtcOperation op;
  if (!peer_ || closed_) {
    op.Fail(peer_ ? "Peer connection closed." : failure_);
    return op;
  }
  peer_->CreateAnswer(Completion(WebRtc::CurrentMailbox(), op, RtcSdpType::Answer));
  return op;
}

RtcOperation GstPeerConnection::SetLocalDescription(const RtcSessionDescription& description) {
  RtcOperation op;
  if (!peer_ || closed_) {
    op.Fail(peer_ ? "Peer connection closed." : failure_);
    return op;
  }
  std::weak_ptr<GstPeerConnection> weak = weak_from_this();
  peer_->SetLocalDescription(ToGst(description.type), description.sdp,
                             Completion(WebRtc::CurrentMailbox(), op, description.type,
                                        [weak](const RtcSessionDescription& set) {
                                          // Stores the text the library reported on completion,
                                          // not the argument passed in. The weak pointer lets the
                                          // connection go away while the call is pending.
                                          if (auto self = weak.lock()) self->local_ = set;
                                        }));
  return op;
}

RtcOperation GstPeerConnection::SetRemoteDescription(const RtcSessionDescription& description) {
  RtcOperation op;
  if (!peer_ || closed_) {
    op.Fail(peer_ ? "Peer connection closed." : failure_);
    return op;
  }
  peer_->SetRemoteDescription(ToGst(description.type), description.sdp,
                              Completion(WebRtc::CurrentMailbox(), op, description.type));
  return op;
}

bool GstPeerConnection::AddTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) {
  auto audio = std::dynamic_pointer_cast<AudioStreamTrack>(track);
  // Refuses anything but a live local audio track; a remote track has no source to feed from.
  if (!peer_ || closed_ || !audio || !audio->isLocal() || audio->stopped()) return false;
  // A second add would replace the track's sink and leave the first sender without input.
  if (std::find(localTracks_.begin(), localTracks_.end(), audio) != localTracks_.end()) return false;
  const int rate = audio->sampleRate();
  auto sender = peer_->AddPcmSender(rate, gst::Direction::SendRecv);
  if (!sender) return false;
  // The sender encodes at the rate the track had when added; a clip of another rate later is resampled on the way.
  audio->SetSink([sender, rate, resampled = std::vector<float>()](std::span<const float> samples,
                                                                 int sampleRate) mutable {
    if (sampleRate == rate || sampleRate <= 0) {
      sender->PushPcm(samples.data(), samples.size());
      return;
    }
    // Source samples per output sample. For a 24000 Hz clip on a 48000 Hz sender it is 0.5, so 240
    // samples become 480 and each is used twice.
    const double ratio = static_cast<double>(sampleRate) / rate;
    resampled.resize(static_cast<std::size_t>(std::floor(static_cast<double>(samples.size()) / ratio)));
    // Takes the sample at or before each position without interpolating. The min keeps a rounded
    // index inside the block, and an empty block never enters the loop.
    for (std::size_t i = 0; i < resampled.size(); ++i)
      resampled[i] = samples[std::min(samples.size() - 1, static_cast<std::size_t>(static_cast<double>(i) * ratio))];
    sender->PushPcm(resampled.data(), resampled.size());
  });
  senders_.push_back(std::move(sender));
  localTracks_.push_back(audio);
  if (stream) stream->AddTrack(audio);
  WebRtc::FeedEveryFrame(audio);
  return true;
}

// Later calls return at once. The flag is set first so that work already posted finds the
// connection closed, and the state is set directly without raising the change event.
void GstPeerConnection::Close() {
  if (closed_) return;
  closed_ = true;
  state_ = RtcPeerConnectionState::Closed;
  // Sinks are removed before the peer closes, so no later Feed pushes into it. Local tracks are
  // only detached, not stopped, whereas the remote ones below are stopped.
  for (auto& track : localTracks_) track->SetSink(nullptr);
  if (peer_) peer_->Close();
  for (auto& track : remoteTracks_) track->Stop();
  senders_.clear();
}

}  // namespace engine
