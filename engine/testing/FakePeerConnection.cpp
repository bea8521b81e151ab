/*
 * Plays the part of a peer connection whose outcomes a test decides. Each operation is logged as
 * text and passed to Run, which fails it on a closed connection, stores it while holding, or hands
 * it to End. End picks success or the scripted failure and posts the result to the WebRtc mailbox,
 * so the caller has its operation before the result arrives. Raised states and tracks take the
 * same mailbox, and are dropped if the connection is closed by then.
 */
#include "engine/testing/FakePeerConnection.h"

#include "engine/core/Application.h"
#include "engine/webrtc/WebRtc.h"

namespace engine::testing {
namespace {

struct FakeRegistry {
  std::vector<std::shared_ptr<FakePeerConnection>> created;
};

// Needs a current application, because the list is one of its services and not a static.
FakeRegistry& Registry() { return Application::Current()->Service<FakeRegistry>(); }

const char* TypeName(RtcSdpType t) { return t == RtcSdpType::Offer ? "offer" : "answer"; }

class FakeVideoTrack final : public MediaStreamTrack {
 public:
  FakeVideoTrack() : MediaStreamTrack(RtcTrackKind::Video) {}
};

}  // namespace

void FakePeerConnection::Install() {
  WebRtc::SetFactory([](const RtcConfiguration& configuration) -> std::shared_ptr<RtcPeerConnection> {
    auto fake = std::make_shared<FakePeerConnection>(configuration);
    // The registry shares ownership, so a test can still inspect a fake after the code under test
    // has let go of it.
    Registry().created.push_back(fake);
    return fake;
  });
}

const std::vector<std::shared_ptr<FakePeerConnection>>& FakePeerConnection::Created() { return Registry().created; }

std::shared_ptr<FakePeerConnection> FakePeerConnection::Last() {
  const auto& all = Registry().created;
  return all.empty() ? nullptr : all.back();
}

RtcOperation FakePeerConnection::CreateOffer() {
  calls_.push_back("CreateOffer");
  return Run(Op::CreateOffer, {RtcSdpType::Offer, offerSdp});
}

RtcOperation FakePeerConnection::CreateAnswer() {
  calls_.push_back("CreateAnswer");
  return Run(Op::CreateAnswer, {RtcSdpType::Answer, answerSdp});
}

RtcOperation FakePeerConnection::SetLocalDescription(const RtcSessionDescription& description) {
  // Logged before the outcome is known, so calls that fail or are refused appear too.
  calls_.push_back(std::string("SetLocalDescription ") + TypeName(description.type) + " " + description.sdp);
  // Setting "v=0 fake-offer" yields "v=0 fake-offer candidates", which becomes the local
  // description only when the operation succeeds.
  return Run(Op::SetLocalDescription, {description.type, description.sdp + " candidates"});
}

RtcOperation FakePeerConnection::SetRemoteDescription(const RtcSessionDescription& description) {
  calls_.push_back(std::string("SetRemoteDescription ") + TypeName(description.type) + " " + description.sdp);
  return Run(Op::SetRemoteDescription, {description.type, {}});
}

RtcOperation FakePeerConnection::Run(Op op, RtcSessionDescription result) {
  RtcOperation operation;
  // This failure is immediate, without the mailbox, and leaves a failure scripted for the
  // operation unused.
  if (closed_) {
    operation.Fail("Peer connection closed.");
    return operation;
  }
  if (holding_) {
    held_.push_back({op, operation, std::move(result)});
    return operation;
  }
  End(op, operation, std::move(result));
  return operation;
}

void FakePeerConnection::End(Op op, RtcOperation operation, RtcSessionDescription result) {
  std::optional<std::string> failure;
  // A scripted failure is used once. It is looked up here and not in Run, so FailNext called after
  // a held CreateOffer still applies to it on Release.
  if (auto it = failures_.find(op); it != failures_.end()) {
    failure = it->second;
    failures_.erase(it);
  }
  // The weak pointer keeps a queued result from extending the fake's life. The operation still
  // ends if the fake is gone; only the local description is not stored.
  WebRtc::CurrentMailbox()->Post(
      [weak = weak_from_this(), op, operation, result = std::move(result), failure]() mutable {
        if (failure) {
          operation.Fail(*failure);
          return;
        }
        auto self = weak.lock();
        // Copied here because the next statement moves the result away.
        if (self && op == Op::SetLocalDescription) self->local_ = result;
        operation.Succeed(std::move(result));
      });
}

void FakePeerConnection::Release() {
  holding_ = false;
  // Taking the list out leaves held_ empty, and the operations are then posted in the order they
  // were called.
  auto held = std::exchange(held_, {});
  for (auto& h : held) End(h.op, h.operation, std::move(h.result));
}

bool FakePeerConnection::AddTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) {
  calls_.push_back("AddTrack");
  if (closed_ || !track) return false;
  tracks_.push_back(track);
  if (stream) stream->AddTrack(track);
  return true;
}

void FakePeerConnection::RaiseState(RtcPeerConnectionState state) {
  // Closed is tested on delivery, so a state raised before Close but not yet delivered is dropped.
  WebRtc::CurrentMailbox()->Post([weak = weak_from_this(), state] {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    // Set before the event, so a handler that asks for ConnectionState sees the new value.
    self->state_ = state;
    self->OnConnectionStateChange.Raise(state);
  });
}

std::shared_ptr<MediaStreamTrack> FakePeerConnection::RaiseTrack(RtcTrackKind kind) {
  std::shared_ptr<MediaStreamTrack> track;
  if (kind == RtcTrackKind::Audio)
    track = std::make_shared<AudioStreamTrack>(std::make_shared<AudioStream>(48000, 1.0f));
  else
    track = std::make_shared<FakeVideoTrack>();
  // The caller gets the track at once, while the event comes later with a new stream holding just
  // that track.
  WebRtc::CurrentMailbox()->Post([weak = weak_from_this(), track] {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    auto stream = std::make_shared<MediaStream>();
    stream->AddTrack(track);
    self->OnTrack.Raise(RtcTrackEvent{track, stream});
  });
  return track;
}

void FakePeerConnection::Close() {
  calls_.push_back("Close");
  if (closed_) return;
  closed_ = true;
  state_ = RtcPeerConnectionState::Closed;
  // Held operations fail right here, without the mailbox, and a later Release finds none. Results
  // already posted still arrive, and no state event is raised for the close.
  for (auto& h : std::exchange(held_, {})) h.operation.Fail("Peer connection closed.");
}

}  // namespace engine::testing
