/*
 * Wraps one member's WebRTC peer and joins two flows that run on different threads. For media,
 * Opus frames from the member go to the sink given to `Create`, and `Forward` pushes them to the
 * senders registered with `AddTarget`. For signalling, `AddForward` and `RetireForward` change
 * this peer's outgoing transceivers and ask for an offer; one offer is out at a time, and changes
 * made meanwhile are gathered into the next, which `ApplyAnswer` starts. `mutex_` guards the
 * signalling state and `targetsMutex_` the media path, so frames don't wait for signalling.
 */
#include "voice/service/VoiceSession.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "engine/webrtc/gst/GstAudioSender.h"
#include "engine/webrtc/gst/GstIncoming.h"

namespace Zor::Voice::Service {

namespace gst = engine::gst;

// Leaves `peer_` empty: the peer's callbacks need a weak pointer to a session that a shared
// pointer already owns, so `Create` makes the peer afterwards.
VoiceSession::VoiceSession(Identity identity, const VoiceServiceSettings& settings, LogSink log)
    : identity_(std::move(identity)),
      settings_(settings),
      log_(std::move(log)),
      rate_(settings.maxRequestsPerSecond) {}

VoiceSession::~VoiceSession() { Close(); }

std::shared_ptr<VoiceSession> VoiceSession::Create(Identity identity, const VoiceServiceSettings& settings,
                                                   FrameSink frames, LogSink log, std::string* error) {
  std::shared_ptr<VoiceSession> session(new VoiceSession(std::move(identity), settings, std::move(log)));
  // The session holds the peer and the peer holds these callbacks; a shared pointer in them would
  // close a circle and keep both alive for good.
  std::weak_ptr<VoiceSession> weak = session;
  gst::GstPeer::Options options;
  options.name = "voice-session";
  options.localAddress = settings.iceAddress;
  options.latencyMs = settings.jitterLatencyMs;
  gst::GstPeer::Callbacks callbacks;
  callbacks.incoming = [weak, frames](gst::GstIncoming& incoming) {
    if (incoming.kind() != "audio") return;  // anything else is discarded
    incoming.DepayloadOpus([weak, frames](const gst::OpusFrame& frame) {
      // The locked pointer keeps the session alive while `frames` runs; frames that come after
      // `Close` has begun are dropped here.
      if (auto self = weak.lock(); self && !self->stopped_) frames(*self, frame);
    });
  };
  session->peer_ = gst::GstPeer::Create(options, callbacks, error);
  if (!session->peer_) return nullptr;
  return session;
}

// Turns a WebRTC call with a callback into a blocking one. The state is shared with the callback
// because that may still fire after a time-out, when this stack frame is gone.
VoiceSession::Outcome VoiceSession::Wait(const std::function<void(gst::SdpDone)>& start) const {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Outcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  start([shared](bool ok, const std::string& text) {
    const std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->outcome.ok = ok;
    shared->outcome.text = text;
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  // The flag is checked before sleeping, so a callback that already ran inside `start` is not
  // missed. The third field of the outcome marks a time-out, as opposed to a refusal by WebRTC.
  if (!shared->done.wait_for(lock, settings_.operationTimeout, [&] { return shared->finished; })) {
    return Outcome{false, "The voice service timed out.", true};
  }
  return shared->outcome;
}

// Runs three waits in a fixed order, stopping at the first failure; with the default 10 s each, a
// call can block for up to 30 s.
VoiceSession::Outcome VoiceSession::Answer(const std::string& offer) {
  const auto peer = peer_;
  Outcome remote = Wait([&](gst::SdpDone done) { peer->SetRemoteDescription(gst::SdpKind::Offer, offer, done); });
  if (!remote.ok) return remote;
  // The member's transceivers only bring its voice here; the others' voices go out on transceivers of their own.
  peer->SetReceiveDirection(gst::Direction::RecvOnly);
  Outcome answer = Wait([&](gst::SdpDone done) { peer->CreateAnswer(done); });
  if (!answer.ok) return answer;
  // The caller gets the text that comes back from setting the description, not the one
  // `CreateAnswer` gave.
  return Wait([&](gst::SdpDone done) { peer->SetLocalDescription(gst::SdpKind::Answer, answer.text, done); });
}

// The lock is let go while WebRTC works. The offer stays pending until the answer has been
// applied, so after a failure the member can still answer it.
VoiceSession::Outcome VoiceSession::ApplyAnswer(const std::string& answer) {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return Outcome{false, "The voice session has ended."};
    if (!pendingOffer_) return Outcome{false, "No offer awaits an answer."};
  }
  const auto peer = peer_;
  Outcome applied = Wait([&](gst::SdpDone done) { peer->SetRemoteDescription(gst::SdpKind::Answer, answer, done); });
  if (!applied.ok) return applied;
  bool next = false;
  {
    const std::lock_guard lock(mutex_);
    // Freeing the slot and taking `offerDue_` happen under one lock: a change made meanwhile is
    // either seen here or finds the slot free. If two members joined while the offer was out, one
    // new offer covers both.
    pendingOffer_.reset();
    next = std::exchange(offerDue_, false);
  }
  if (next) RequestOffer();
  return applied;
}

// Reading does not use the offer up, so repeated syncs get the same one until it is answered.
std::optional<std::string> VoiceSession::PendingOffer() const {
  const std::lock_guard lock(mutex_);
  return pendingOffer_;
}

std::shared_ptr<gst::GstAudioSender> VoiceSession::AddForward(const std::string& userId) {
  std::shared_ptr<gst::GstAudioSender> sender;
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    if (auto it = forwards_.find(userId); it != forwards_.end()) return it->second;
    // SDP media sections can't be removed once negotiated, so a retired transceiver is turned
    // around and used again. If C leaves and D joins, D takes C's place and the SDP does not grow.
    if (!retired_.empty()) {
      sender = retired_.back();
      retired_.pop_back();
      sender->SetDirection(gst::Direction::SendOnly);
    }
  }
  if (!sender) {
    std::string error;
    sender = peer_->AddOpusSender(gst::Direction::SendOnly, &error);
    if (!sender) {
      if (log_) log_("voice: no transceiver for a member: " + error);
      return nullptr;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    forwards_[userId] = sender;
  }
  // Outside the block above, because `RequestOffer` takes `mutex_` itself.
  RequestOffer();
  return sender;
}

std::shared_ptr<gst::GstAudioSender> VoiceSession::ForwardOf(const std::string& userId) const {
  const std::lock_guard lock(mutex_);
  const auto it = forwards_.find(userId);
  return it == forwards_.end() ? nullptr : it->second;
}

// An unknown user or a closed session changes nothing and asks for no offer. This handles the
// outgoing transceiver alone; the session that feeds it drops it through `RemoveTarget`.
void VoiceSession::RetireForward(const std::string& userId) {
  {
    const std::lock_guard lock(mutex_);
    const auto it = forwards_.find(userId);
    if (it == forwards_.end() || closed_) return;
    it->second->SetDirection(gst::Direction::Inactive);
    retired_.push_back(it->second);
    forwards_.erase(it);
  }
  RequestOffer();
}

void VoiceSession::RequestOffer() {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    if (offerInFlight_ || pendingOffer_) {
      offerDue_ = true;  // made once the offer out is answered
      return;
    }
    // Stays set through both steps, creating the offer and setting it locally, until `OfferMade`
    // clears it.
    offerInFlight_ = true;
  }
  std::weak_ptr<VoiceSession> weak = weak_from_this();
  const auto peer = peer_;
  // Called without the lock, since the callbacks end in `OfferMade`, which takes it. They hold the
  // peer but not the session, so a session can go away in the meantime.
  peer->CreateOffer([weak, peer](bool ok, const std::string& offer) {
    auto self = weak.lock();
    if (!self) return;
    if (!ok) {
      self->OfferMade(false, offer);
      return;
    }
    peer->SetLocalDescription(gst::SdpKind::Offer, offer, [weak](bool set, const std::string& text) {
      if (auto again = weak.lock()) again->OfferMade(set, text);
    });
  });
}

void VoiceSession::OfferMade(bool ok, const std::string& text) {
  const std::lock_guard lock(mutex_);
  offerInFlight_ = false;
  if (closed_) return;
  if (ok) {
    // `offerDue_` is left as it is: a change that came while this offer was being made may not be
    // in it and gets the next one.
    pendingOffer_ = text;
    return;
  }
  // Tried again at the next change; the session keeps its present media meanwhile.
  offerDue_ = false;
  if (log_) log_("voice: an offer could not be made: " + text);
}

void VoiceSession::AddTarget(std::shared_ptr<gst::GstAudioSender> sender) {
  if (!sender) return;
  const std::lock_guard lock(targetsMutex_);
  // A sender listed twice would play each packet twice to its member.
  if (std::find(targets_.begin(), targets_.end(), sender) == targets_.end()) targets_.push_back(std::move(sender));
}

// `Forward` holds the same lock for its whole loop, so once this returns no further frame from
// this session reaches the sender.
void VoiceSession::RemoveTarget(const std::shared_ptr<gst::GstAudioSender>& sender) {
  const std::lock_guard lock(targetsMutex_);
  std::erase(targets_, sender);
}

void VoiceSession::Forward(const gst::OpusFrame& frame) {
  const std::lock_guard lock(targetsMutex_);
  if (stopped_) return;  // RTP after a leave goes nowhere
  for (const auto& target : targets_) target->PushOpus(frame);
  // Counts frames, not deliveries: 50 frames to three targets add 50.
  ++forwarded_;
}

void VoiceSession::Touch(std::int64_t nowMs) {
  const std::lock_guard lock(mutex_);
  lastSyncMs_ = nowMs;
}

std::int64_t VoiceSession::lastSyncMs() const {
  const std::lock_guard lock(mutex_);
  return lastSyncMs_;
}

// May be called repeatedly; the destructor relies on that. The flags are set first, so callbacks
// that arrive while the peer shuts down find the session closed, and the peer is closed with
// neither lock held because those callbacks take them. `peer_` is null when `Create` failed.
void VoiceSession::Close() {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    stopped_ = true;
    pendingOffer_.reset();
  }
  {
    const std::lock_guard lock(targetsMutex_);
    targets_.clear();
  }
  if (peer_) peer_->Close();
}

bool VoiceSession::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

std::uint64_t VoiceSession::forwarded() const {
  const std::lock_guard lock(targetsMutex_);
  return forwarded_;
}

}  // namespace Zor::Voice::Service
