#pragma once
// engine::testing::FakePeerConnection: a scripted RtcPeerConnection for unit tests. Install() makes
// WebRtc::CreatePeerConnection return fakes (listed by Created()). Operations end through WebRtc's mailbox, so they
// end only while WebRtc::Update runs, as real ones do: with the scripted descriptions, or with the failure scripted
// for that operation. Held operations stay pending until Release(). Tests raise connection states and remote tracks,
// which also arrive through the update.
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/RtcPeerConnection.h"

namespace engine::testing {

class FakePeerConnection final : public RtcPeerConnection, public std::enable_shared_from_this<FakePeerConnection> {
 public:
  /// The operations a test can script.
  enum class Op { CreateOffer, CreateAnswer, SetLocalDescription, SetRemoteDescription };

  /// Makes the current application's WebRtc create fakes.
  static void Install();
  /// Every fake created in this application, oldest first.
  static const std::vector<std::shared_ptr<FakePeerConnection>>& Created();
  /// The newest fake, or null.
  static std::shared_ptr<FakePeerConnection> Last();

  explicit FakePeerConnection(RtcConfiguration configuration) : configuration_(std::move(configuration)) {}

  RtcOperation CreateOffer() override;
  RtcOperation CreateAnswer() override;
  RtcOperation SetLocalDescription(const RtcSessionDescription& description) override;
  RtcOperation SetRemoteDescription(const RtcSessionDescription& description) override;
  RtcSessionDescription LocalDescription() const override { return local_; }
  bool AddTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) override;
  RtcPeerConnectionState ConnectionState() const override { return state_; }
  void Close() override;

  // Script.
  /// The SDP of created offers and answers (set local descriptions get " candidates" appended).
  std::string offerSdp = "v=0 fake-offer";
  std::string answerSdp = "v=0 fake-answer";
  /// The next `op` fails with `message` (an empty message fails without one).
  void FailNext(Op op, std::string message) { failures_[op] = std::move(message); }
  /// Keeps later operations pending until Release.
  void Hold() { holding_ = true; }
  /// Ends the held operations as scripted, and stops holding.
  void Release();
  /// Raises a state change (through the update, like the library's).
  void RaiseState(RtcPeerConnectionState state);
  /// Raises a remote track of `kind` (through the update); returns it.
  std::shared_ptr<MediaStreamTrack> RaiseTrack(RtcTrackKind kind = RtcTrackKind::Audio);

  // What happened.
  const RtcConfiguration& configuration() const { return configuration_; }
  /// "CreateOffer", "SetLocalDescription offer <sdp>", "SetRemoteDescription answer <sdp>", "AddTrack", "Close", ...
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::shared_ptr<MediaStreamTrack>>& tracks() const { return tracks_; }
  bool closed() const { return closed_; }

 private:
  RtcOperation Run(Op op, RtcSessionDescription result);
  void End(Op op, RtcOperation operation, RtcSessionDescription result);

  RtcConfiguration configuration_;
  RtcSessionDescription local_;
  RtcPeerConnectionState state_ = RtcPeerConnectionState::New;
  bool closed_ = false;
  bool holding_ = false;
  std::map<Op, std::string> failures_;
  struct Held {
    Op op;
    RtcOperation operation;
    RtcSessionDescription result;
  };
  std::vector<Held> held_;
  std::vector<std::string> calls_;
  std::vector<std::shared_ptr<MediaStreamTrack>> tracks_;
};

}  // namespace engine::testing
