#pragma once
// VoiceSession: one member's voice session in the forwarding service: one webrtcbin (gst::GstPeer) to that member's
// client. The member's own audio arrives on the transceiver of its offer and is depayloaded (never decoded) and handed
// to the session's frame sink, which forwards it. Every other member of the squad gets a send-only transceiver of its
// own in this session, fed with that member's frames as they come (AddForward); a member who goes leaves its
// transceiver inactive, kept for the next member who comes (RetireForward). Each change asks for an offer
// (RequestOffer), which the client fetches on its next sync and answers through ApplyAnswer; a change while an offer
// is out waits for that answer. The blocking operations wait at most the settings' operation time-out. Thread-safe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/webrtc/gst/GstPeer.h"
#include "voice/service/VoiceRateLimiter.h"
#include "voice/service/VoiceServiceSettings.h"

namespace engine::gst {
class GstAudioSender;
}

namespace Zor::Voice::Service {

class VoiceSession : public std::enable_shared_from_this<VoiceSession> {
 public:
  using LogSink = std::function<void(const std::string&)>;
  /// Receives each frame of the member's own audio (a GStreamer thread).
  using FrameSink = std::function<void(VoiceSession& from, const engine::gst::OpusFrame& frame)>;

  /// How a blocking operation ended: ok with the SDP (or empty), or the reason; `timedOut` when WebRTC never answered.
  struct Outcome {
    bool ok = false;
    std::string text;
    bool timedOut = false;
  };

  struct Identity {
    std::string id;
    std::string userId;
    std::string squadId;
  };

  /// A session with a started webrtcbin; null with the reason in `error`.
  static std::shared_ptr<VoiceSession> Create(Identity identity, const VoiceServiceSettings& settings,
                                              FrameSink frames, LogSink log, std::string* error);
  ~VoiceSession();
  VoiceSession(const VoiceSession&) = delete;
  VoiceSession& operator=(const VoiceSession&) = delete;

  const std::string& id() const { return identity_.id; }
  const std::string& userId() const { return identity_.userId; }
  const std::string& squadId() const { return identity_.squadId; }

  /// Applies the client's offer and returns the answer with its candidates (the member's transceivers receive only).
  Outcome Answer(const std::string& offer);
  /// Applies the client's answer to the offer out; false when none is out. Then the next offer is made if due.
  Outcome ApplyAnswer(const std::string& answer);
  /// The offer out awaiting its answer, if it is ready.
  std::optional<std::string> PendingOffer() const;

  /// A send-only transceiver carrying `userId`'s audio (an inactive one reused, else a new one); asks for an offer.
  /// Returns the sender to feed, or null when the session is closed.
  std::shared_ptr<engine::gst::GstAudioSender> AddForward(const std::string& userId);
  /// The sender carrying `userId`'s audio in this session, or null.
  std::shared_ptr<engine::gst::GstAudioSender> ForwardOf(const std::string& userId) const;
  /// Makes `userId`'s transceiver inactive (kept for reuse); asks for an offer.
  void RetireForward(const std::string& userId);
  /// Makes an offer of the present transceivers, unless one is out (then the next follows its answer).
  void RequestOffer();

  /// Where this member's frames go: the senders in the other members' sessions.
  void AddTarget(std::shared_ptr<engine::gst::GstAudioSender> sender);
  void RemoveTarget(const std::shared_ptr<engine::gst::GstAudioSender>& sender);
  /// Hands a frame of this member's audio to every target (dropped once closed).
  void Forward(const engine::gst::OpusFrame& frame);

  /// Marks a sync at `nowMs`; the last one.
  void Touch(std::int64_t nowMs);
  std::int64_t lastSyncMs() const;
  /// Counts a request; false beyond the settings' rate.
  bool AllowRequest(std::int64_t nowMs) { return rate_.Allow(nowMs); }

  /// Stops the webrtcbin (frames after it are dropped); idempotent. Not from a GStreamer thread.
  void Close();
  bool closed() const;
  /// Frames forwarded and dropped so far (for tests and counters).
  std::uint64_t forwarded() const;

 private:
  VoiceSession(Identity identity, const VoiceServiceSettings& settings, LogSink log);
  Outcome Wait(const std::function<void(engine::gst::SdpDone)>& start) const;
  void OfferMade(bool ok, const std::string& text);

  const Identity identity_;
  const VoiceServiceSettings settings_;
  const LogSink log_;
  std::shared_ptr<engine::gst::GstPeer> peer_;
  VoiceRateLimiter rate_;

  mutable std::mutex mutex_;
  bool closed_ = false;
  std::int64_t lastSyncMs_ = 0;
  std::map<std::string, std::shared_ptr<engine::gst::GstAudioSender>> forwards_;  // by the member carried
  std::vector<std::shared_ptr<engine::gst::GstAudioSender>> retired_;
  // Negotiation: an offer being made, an offer out (ready, awaiting its answer), a change waiting for the next offer.
  bool offerInFlight_ = false;
  std::optional<std::string> pendingOffer_;
  bool offerDue_ = false;

  std::atomic<bool> stopped_{false};  // closed_, read by the media threads without the lock
  mutable std::mutex targetsMutex_;
  std::vector<std::shared_ptr<engine::gst::GstAudioSender>> targets_;
  std::uint64_t forwarded_ = 0;
};

}  // namespace Zor::Voice::Service
