/*
 * Runs a WebRTC peer connection on a GStreamer pipeline built around webrtcbin. Create starts the
 * pipeline; each sender links a payloading chain to a webrtcbin sink pad, and a source pad
 * webrtcbin adds gets the receiving chain its incoming handler chose. Offers, answers and
 * descriptions go through promises that report once; a local description is reported after
 * gathering ends, with its candidates written in. GStreamer's threads and callers meet in the
 * peer's Impl under its mutex, released before callbacks run. Shutdown marks senders stopped,
 * stops the pipeline, then disconnects the handlers before dropping the refs.
 */
#include "engine/webrtc/gst/GstPeer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/webrtc/gst/GstAudioSender.h"
#include "engine/webrtc/gst/GstBundleEventFilter.h"
#include "engine/webrtc/gst/GstIncoming.h"
#include "engine/webrtc/gst/GstWebRtc.h"

namespace engine::gst {

namespace {

// Also the report of a request whose promise was dropped, interrupted or expired without a reply.
constexpr const char* kClosed = "Peer connection closed.";
// What every audio transceiver negotiates: Opus at 48 kHz, payload type 111.
constexpr const char* kOpusRtpCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
// Frames a sender keeps while its transceiver cannot send yet (about 2 s of 20 ms frames).
constexpr guint64 kSenderQueueBuffers = 100;

GstWebRTCRTPTransceiverDirection ToGst(Direction d) {
  switch (d) {
    case Direction::SendRecv:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case Direction::SendOnly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case Direction::RecvOnly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    case Direction::Inactive:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
  }
  // Reached only by a value outside the enum, which then neither sends nor receives.
  return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
}

PeerState FromGst(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
      return PeerState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
      return PeerState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
      return PeerState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
      return PeerState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
      return PeerState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
      return PeerState::Closed;
  }
  // A state this switch does not know reads as New, which SetState ignores while the peer is still
  // New.
  return PeerState::New;
}

/// The message of a promise's reply: its "error" field, or a fallback.
std::string ReplyError(const GstStructure* reply, const char* fallback) {
  // A reply can be null, lack the field or carry an error without a message; each of these cases
  // ends in the fallback. The GError taken from the structure is a copy, so it is freed here.
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    if (error) {
      std::string message = error->message ? error->message : fallback;
      g_error_free(error);
      return message;
    }
  }
  return fallback;
}

/// Links `chain` in order (all already in the bin); false when a link fails.
bool LinkAll(const std::vector<GstElement*>& chain) {
  // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty chain. An
  // empty chain or a single element links trivially and gives true.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    if (!gst_element_link(chain[i], chain[i + 1])) return false;
  }
  return true;
}

// Null when the plugin is not installed. The element comes with a floating ref that gst_bin_add
// takes over, so one that never reaches a bin has to be unreffed by hand.
GstElement* Make(const char* factory) { return gst_element_factory_make(factory, nullptr); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Sender

struct GstAudioSender::Impl {
  // Chooses the sender's path for life: PushPcm does nothing on an Opus sender and PushOpus
  // nothing on a PCM one.
  bool pcm = false;
  int sampleRate = 48000;
  GstElement* appsrc = nullptr;  // PCM senders: owned by the pipeline; a ref is kept here
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  GstElement* pipeline = nullptr;  // ref
  // Guards the direction and the PCM timing below; the Opus path has feedMutex, so a direction
  // change does not wait for a push in progress.
  std::mutex mutex;
  Direction direction = Direction::SendRecv;
  // PCM timing: stream time of the next sample, anchored to the pipeline's running time.
  bool anchored = false;
  // Running time at which samplesSinceAnchor was last zero. The two together give the next
  // buffer's stamp.
  GstClockTime anchor = 0;
  std::uint64_t samplesSinceAnchor = 0;
  // The Opus caps last sent down the feed because a frame carried them. Null until then, so the
  // first frame with caps sends them even after the default caps from AddSender.
  std::shared_ptr<const std::string> caps;
  // Set by the peer's Shutdown and never cleared. Atomic because PushPcm and PushOpus test it
  // before taking a lock.
  std::atomic<bool> stopped{false};

  // Opus senders push each frame down the payloader from the caller's thread (no queue and no thread of their own)
  // through `feed`, a source pad of no element, once the frames can go without blocking: webrtcbin holds a
  // transceiver's pad until the transceiver is negotiated, and the transport until DTLS has its keys (the peer's
  // first Connected). Until then frames wait in `backlog` (the oldest dropped beyond the queue's bound).
  GstPad* feed = nullptr;
  GstPad* webrtcSink = nullptr;  // ref
  // The peer's own flag, shared rather than copied: a sender added before the connection sees it
  // turn true, and the flag stays valid if the sender outlives the peer.
  std::shared_ptr<std::atomic<bool>> transportReady;
  std::mutex feedMutex;  // one push at a time, in order; Shutdown waits for the one under way
  std::deque<GstBuffer*> backlog;

  // Needs no lock, since the last holder is letting go. Frames still in the backlog belong to the
  // sender and are released here; those already pushed belong to GStreamer.
  ~Impl() {
    for (GstBuffer* b : backlog) gst_buffer_unref(b);
    if (feed) {
      gst_pad_set_active(feed, FALSE);
      gst_object_unref(feed);
    }
    if (webrtcSink) gst_object_unref(webrtcSink);
    if (appsrc) gst_object_unref(appsrc);
    if (transceiver) gst_object_unref(transceiver);
    if (pipeline) gst_object_unref(pipeline);
  }

  // Time since the pipeline began playing, the scale buffer stamps are on. Gives
  // GST_CLOCK_TIME_NONE while no clock has been chosen, which both push methods take as a reason
  // to drop the input.
  GstClockTime RunningTime() {
    GstClock* clock = gst_element_get_clock(pipeline);
    if (!clock) return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(pipeline);
    // Both are unsigned, so a clock at or behind the base time gives 0 instead of wrapping to an
    // enormous stamp.
    return now > base ? now - base : 0;
  }
};

GstAudioSender::GstAudioSender(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
GstAudioSender::~GstAudioSender() = default;

void GstAudioSender::PushPcm(const float* samples, std::size_t count) {
  Impl& s = *impl_;
  if (!s.pcm || count == 0 || s.stopped) return;
  const std::lock_guard lock(s.mutex);
  const GstClockTime now = s.RunningTime();
  if (now == GST_CLOCK_TIME_NONE) return;  // not playing yet
  // Computed from the whole sample count since the anchor, not by adding up durations, so rounding
  // never accumulates. At 48000 Hz, 96000 samples put the stamp 2 s past the anchor.
  GstClockTime pts =
      s.anchor + gst_util_uint64_scale(s.samplesSinceAnchor, GST_SECOND, static_cast<guint64>(s.sampleRate));
  const GstClockTimeDiff drift = GST_CLOCK_DIFF(now, pts);
  // Stamps follow the sample count while they stay within 200 ms of the clock, which hides the
  // caller's jitter. With the stamp at 2 s and the clock at 2.1 s the drift is -100 ms and the
  // stamp stands; at 2.25 s it is -250 ms, as after a pause in the input, and counting starts
  // again from now.
  if (!s.anchored || drift > 200 * GST_MSECOND || drift < -200 * GST_MSECOND) {
    s.anchored = true;
    s.anchor = now;
    s.samplesSinceAnchor = 0;
    pts = now;
  }
  const gsize bytes = count * sizeof(float);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, samples, bytes);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(count, GST_SECOND, static_cast<guint64>(s.sampleRate));
  // Counted after the stamp is taken, so the next buffer starts exactly where this one ends.
  s.samplesSinceAnchor += count;
  // Takes over the buffer. The appsrc is set up not to block, so holding the mutex here does not
  // stall on a full queue.
  gst_app_src_push_buffer(GST_APP_SRC(s.appsrc), buffer);
}

void GstAudioSender::PushOpus(const OpusFrame& frame) {
  Impl& s = *impl_;
  if (s.pcm || frame.data.empty() || s.stopped) return;
  const std::lock_guard lock(s.feedMutex);
  // Tested again under the lock: Shutdown may have run while this thread waited, and a frame added
  // now would land in a backlog already emptied and a feed already unlinked.
  if (s.stopped) return;
  // Pointers are compared first because a stream normally hands over the same caps object with
  // every frame; the text is compared only when the object is new. Equal text sends no event, so
  // the payloader is not set up again for nothing.
  if (frame.caps && frame.caps != s.caps && (!s.caps || *s.caps != *frame.caps)) {
    s.caps = frame.caps;
    if (GstCaps* caps = gst_caps_from_string(frame.caps->c_str())) {
      gst_pad_push_event(s.feed, gst_event_new_caps(caps));
      gst_caps_unref(caps);
    }
  }
  const GstClockTime now = s.RunningTime();
  if (now == GST_CLOCK_TIME_NONE) return;  // not playing yet
  // Copies the bytes, as the frame belongs to the caller and the buffer may wait in the backlog
  // long after this call returns.
  GstBuffer* buffer = gst_buffer_new_memdup(frame.data.data(), frame.data.size());
  GST_BUFFER_PTS(buffer) = now;
  if (frame.durationNs) GST_BUFFER_DURATION(buffer) = frame.durationNs;
  // Both conditions matter: a push into a blocked pad would hold the caller's thread until
  // negotiation, and an unblocked pad says nothing about whether DTLS has its keys.
  const bool ready = s.transportReady && *s.transportReady && !gst_pad_is_blocked(s.webrtcSink);
  if (!ready) {
    s.backlog.push_back(buffer);
    // At 100 waiting frames the next one makes 101 and the oldest goes, so what is finally sent is
    // the most recent audio.
    while (s.backlog.size() > kSenderQueueBuffers) {
      gst_buffer_unref(s.backlog.front());
      s.backlog.pop_front();
    }
    return;
  }
  // Waiting frames go first to keep the order of arrival. They leave only here, so they wait for
  // the next PushOpus even when the transport becomes ready earlier. gst_pad_push takes over each
  // buffer whatever its result, so none is unreffed.
  for (; !s.backlog.empty(); s.backlog.pop_front()) gst_pad_push(s.feed, s.backlog.front());
  gst_pad_push(s.feed, buffer);
}

void GstAudioSender::SetDirection(Direction direction) {
  const std::lock_guard lock(impl_->mutex);
  impl_->direction = direction;
  // Changes what the next offer or answer says; the description in force is not renegotiated from
  // here.
  if (impl_->transceiver) g_object_set(impl_->transceiver, "direction", ToGst(direction), nullptr);
}

Direction GstAudioSender::direction() const {
  const std::lock_guard lock(impl_->mutex);
  // The direction last asked for, not the one negotiated with the other side.
  return impl_->direction;
}

bool GstAudioSender::encodes() const { return impl_->pcm; }

// ---------------------------------------------------------------------------------------------------------------
// Peer

struct GstPeer::Impl : std::enable_shared_from_this<GstPeer::Impl> {
  Options options;
  Callbacks callbacks;
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;

  // Guards the fields from state to senders. Callbacks run with it released, because they may call
  // back into the peer and it is not recursive.
  mutable std::mutex mutex;
  PeerState state = PeerState::New;
  // Set once, in Shutdown, and never cleared: a closed peer cannot be opened again.
  bool closed = false;
  bool gatheringComplete = false;
  // mline index and candidate text ("candidate:..."), in the order gathered.
  std::vector<std::pair<guint, std::string>> candidates;
  // Local descriptions set and waiting for gathering to end.
  std::vector<SdpDone> waitingForGathering;
  // Lets SetReceiveDirection tell the lines made by AddSender from those the other side brought.
  std::vector<GstWebRTCRTPTransceiver*> senderTransceivers;  // not owned; compared only
  // Weak, so that dropping a sender's handle frees its state at once; Shutdown skips those already
  // gone.
  std::vector<std::weak_ptr<GstAudioSender::Impl>> senders;
  // Set at the first Connected: DTLS has its keys and the transport no longer holds what is sent.
  std::shared_ptr<std::atomic<bool>> transportReady = std::make_shared<std::atomic<bool>>(false);

  // Also cleans up after a Create that fails once the pipeline is built, since Impl is then
  // destroyed without Close being called.
  ~Impl() { Shutdown(); }

  void Shutdown();
  void SetState(PeerState s);
  std::string LocalDescriptionText();
  void FlushGathering();
  void OnPadAdded(GstPad* pad);
  std::shared_ptr<GstAudioSender> AddSender(bool pcm, int sampleRate, Direction direction, std::string* error);
};

namespace {

/// What a promise's change function gets: the peer (weak: a promise may outlive it) and what to do with the reply.
struct PromiseContext {
  // Locked for the length of a reply, so the peer cannot be destroyed while its handler runs.
  std::weak_ptr<GstPeer::Impl> peer;
  SdpDone done;
  std::function<void(GstPeer::Impl&, GstPromise*, SdpDone&)> onReply;
  bool called = false;

  // Reports at most once. Both the change function and the destroy function may get here, and the
  // second finds `called` set.
  void Finish(bool ok, const std::string& text) {
    if (called) return;
    called = true;
    if (done) done(ok, text);
  }
};

void OnPromiseChanged(GstPromise* promise, gpointer data) {
  auto* ctx = static_cast<PromiseContext*>(data);
  auto peer = ctx->peer.lock();
  // The wait does not block, because this function runs when the promise has already left the
  // pending state; it only reads which way it ended.
  if (!peer || gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
    ctx->Finish(false, kClosed);
    return;
  }
  // The reply handler reports through `finish` or hands it on (to wait for gathering): either way the single report
  // is no longer this context's.
  SdpDone finish = std::move(ctx->done);
  if (!finish) finish = [](bool, const std::string&) {};
  ctx->called = true;
  ctx->onReply(*peer, promise, finish);
}

void DestroyPromiseContext(gpointer data) {
  auto* ctx = static_cast<PromiseContext*>(data);
  // Covers a promise released without any change, so a caller waiting for its answer still gets
  // one. Does nothing after a normal reply.
  ctx->Finish(false, kClosed);
  delete ctx;
}

GstPromise* NewPromise(const std::shared_ptr<GstPeer::Impl>& peer, SdpDone done,
                       std::function<void(GstPeer::Impl&, GstPromise*, SdpDone&)> onReply) {
  // The context belongs to the promise and is deleted with its last ref. The caller owns the
  // returned promise and unrefs it after emitting the signal that uses it.
  auto* ctx = new PromiseContext{peer, std::move(done), std::move(onReply)};
  return gst_promise_new_with_change_func(OnPromiseChanged, ctx, DestroyPromiseContext);
}

// Runs at once on the thread that posted the message, often a streaming thread. Errors and
// warnings become one log line prefixed with the peer's name; they do not change the peer's state,
// which follows webrtcbin's connection state alone.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* peer = static_cast<GstPeer::Impl*>(data);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    if (type == GST_MESSAGE_ERROR)
      gst_message_parse_error(message, &error, &debug);
    else
      gst_message_parse_warning(message, &error, &debug);
    std::string line = peer->options.name + ": " + GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) + ": " +
                       (error && error->message ? error->message : "unknown");
    if (error) g_error_free(error);
    g_free(debug);
    GstWebRtc::Report(type == GST_MESSAGE_ERROR, line);
  }
  return GST_BUS_DROP;
}

void OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* peer = static_cast<GstPeer::Impl*>(data);
  if (!candidate) return;
  const std::lock_guard lock(peer->mutex);
  // Candidates are not passed on one by one; they are collected until LocalDescriptionText writes
  // them into the description.
  peer->candidates.emplace_back(mline, candidate);
}

void OnGatheringState(GObject* webrtc, GParamSpec*, gpointer data) {
  auto* peer = static_cast<GstPeer::Impl*>(data);
  GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
  g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
  if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
  {
    const std::lock_guard lock(peer->mutex);
    // Set before FlushGathering, which otherwise returns without answering. The lock is released
    // in between because FlushGathering takes it again.
    peer->gatheringComplete = true;
  }
  peer->FlushGathering();
}

void OnConnectionState(GObject* webrtc, GParamSpec*, gpointer data) {
  auto* peer = static_cast<GstPeer::Impl*>(data);
  GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  peer->SetState(FromGst(state));
}

// webrtcbin's bundle funnel repeats the segment and DSCP update of every stream it switches to; see
// GstBundleEventFilter.
void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
  // Recognised by factory, since element names are generated. The signal also covers elements
  // inside nested bins, which is where webrtcbin keeps its funnel.
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory || g_strcmp0(GST_OBJECT_NAME(factory), "rtpfunnel") != 0) return;
  if (GstPad* src = gst_element_get_static_pad(element, "src")) {
    GstBundleEventFilter::Attach(src);
    gst_object_unref(src);
  }
}

void OnPadAddedSignal(GstElement*, GstPad* pad, gpointer data) {
  static_cast<GstPeer::Impl*>(data)->OnPadAdded(pad);
}

GstFlowReturn OnPcmSample(GstAppSink* sink, gpointer data) {
  auto* fn = static_cast<GstIncoming::PcmSink*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
    GstMapInfo map;
    // The samples are handed over in place and are valid only during the call, so a sink that
    // keeps them must copy. A map of 3840 bytes gives 960 samples.
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      (*fn)(reinterpret_cast<const float*>(map.data), map.size / sizeof(float));
      gst_buffer_unmap(buffer, &map);
    }
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

struct OpusSinkContext {
  GstIncoming::OpusSink sink;
  std::shared_ptr<const std::string> caps;
  GstCaps* lastCaps = nullptr;  // ref: the caps `caps` was written from (a stream keeps its caps object)
  ~OpusSinkContext() {
    if (lastCaps) gst_caps_unref(lastCaps);
  }
};

GstFlowReturn OnOpusSample(GstAppSink* sink, gpointer data) {
  auto* ctx = static_cast<OpusSinkContext*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  // Converting caps to text for every frame would be wasteful, so it happens only when the caps
  // object changes. The ref held in lastCaps keeps that address from being reused by other caps,
  // which makes the pointer test reliable. When the new text is equal, the shared string stays the
  // same and PushOpus can go on comparing pointers.
  if (GstCaps* caps = gst_sample_get_caps(sample); caps && caps != ctx->lastCaps) {
    gst_caps_replace(&ctx->lastCaps, caps);
    gchar* text = gst_caps_to_string(caps);
    if (!ctx->caps || *ctx->caps != text) ctx->caps = std::make_shared<const std::string>(text);
    g_free(text);
  }
  if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      OpusFrame frame;
      // Copied so that the frame outlives the sample and the buffer can be unmapped before the
      // sink runs.
      frame.data.assign(map.data, map.data + map.size);
      // 0 stands for an unknown duration; PushOpus then leaves the buffer's duration unset.
      frame.durationNs = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
      frame.caps = ctx->caps;
      gst_buffer_unmap(buffer, &map);
      ctx->sink(frame);
    }
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

void GstPeer::Impl::SetState(PeerState s) {
  std::function<void(PeerState)> notify;
  {
    const std::lock_guard lock(mutex);
    // Once closed, a late notification from webrtcbin must not make the peer look alive again.
    if (closed && s != PeerState::Closed) return;
    if (s == state) return;
    state = s;
    // Never reset, so a later disconnection does not send Opus frames back to the backlog. Set
    // before the callback, so a sender used from inside it already finds the transport ready.
    if (s == PeerState::Connected) *transportReady = true;
    notify = callbacks.stateChanged;
  }
  if (notify) notify(s);
}

std::string GstPeer::Impl::LocalDescriptionText() {
  GstWebRTCSessionDescription* desc = nullptr;
  g_object_get(webrtc, "local-description", &desc, nullptr);
  if (!desc) return {};
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_copy(desc->sdp, &sdp);
  gst_webrtc_session_description_free(desc);
  std::vector<std::pair<guint, std::string>> gathered;
  {
    const std::lock_guard lock(mutex);
    // Copied under the lock, so that candidates arriving from another thread cannot disturb the
    // loops below.
    gathered = candidates;
  }
  // Bundled media share the first transport: a section without candidates of its own gets those of section 0.
  const guint medias = gst_sdp_message_medias_len(sdp);
  for (guint i = 0; i < medias; ++i) {
    GstSDPMedia* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(sdp, i));
    // A section that webrtcbin already gave candidates is left as it is; adding the gathered ones
    // would list them twice.
    if (gst_sdp_media_get_attribute_val(media, "candidate")) continue;
    bool own = std::any_of(gathered.begin(), gathered.end(), [i](const auto& c) { return c.first == i; });
    for (const auto& [mline, text] : gathered) {
      // With candidates gathered only for section 0 and three sections, sections 1 and 2 have none
      // of their own and take those of 0. A section with its own gets only those.
      if (mline != (own ? i : 0u)) continue;
      // The attribute name is written separately, so the 10 characters of "candidate:" are cut:
      // "candidate:1 1 UDP" becomes the value "1 1 UDP". Left in, the line would carry the prefix
      // twice.
      const std::string value = text.rfind("candidate:", 0) == 0 ? text.substr(10) : text;
      gst_sdp_media_add_attribute(media, "candidate", value.c_str());
    }
    if (!gst_sdp_media_get_attribute_val(media, "end-of-candidates"))
      gst_sdp_media_add_attribute(media, "end-of-candidates", "");
  }
  gchar* text = gst_sdp_message_as_text(sdp);
  std::string out = text ? text : "";
  g_free(text);
  gst_sdp_message_free(sdp);
  return out;
}

// Called both when gathering ends and when a local description is set, since either can come last.
// Whichever call finds gathering complete and someone waiting gives the answer.
void GstPeer::Impl::FlushGathering() {
  std::vector<SdpDone> ready;
  {
    const std::lock_guard lock(mutex);
    if (!gatheringComplete) return;
    // Taken out under the lock, so two threads flushing at once cannot answer the same caller
    // twice.
    ready.swap(waitingForGathering);
  }
  if (ready.empty()) return;
  const std::string text = LocalDescriptionText();
  for (auto& done : ready) {
    if (done) done(!text.empty(), text.empty() ? std::string("No local description.") : text);
  }
}

void GstPeer::Impl::OnPadAdded(GstPad* pad) {
  // The signal also fires for the sink pads AddSender requests, which carry nothing incoming.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  std::string kind;
  // The stream's RTP caps, cut to the fields a media line is written from: the receiving chain starts with a filter
  // of exactly these, so a later offer of this side, which asks the chain what the line takes, gets one fixed answer.
  GstCaps* fixed = nullptr;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // A new pad may not have had its caps event yet; what it could carry is then the best
  // description there is.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  if (caps && gst_caps_get_size(caps) > 0) {
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    if (const gchar* media = gst_structure_get_string(s, "media")) kind = media;
    GstStructure* cut = gst_structure_new_empty("application/x-rtp");
    for (const char* field : {"media", "encoding-name", "payload", "clock-rate", "encoding-params"}) {
      const GValue* value = gst_structure_get_value(s, field);
      // Only settled values are kept: a list or a range, as a query may return, would leave the
      // filter open to several answers.
      if (value && G_VALUE_TYPE(value) != GST_TYPE_LIST && G_VALUE_TYPE(value) != GST_TYPE_INT_RANGE)
        gst_structure_set_value(cut, field, value);
    }
    fixed = gst_caps_new_full(cut, nullptr);
  }
  if (caps) gst_caps_unref(caps);

  GstIncoming incoming(kind);
  Callbacks cb;
  {
    const std::lock_guard lock(mutex);
    if (closed) return;
    cb = callbacks;
  }
  // Runs on the thread that added the pad, with the mutex released, and must choose before it
  // returns: the chain is built from the choice right after.
  if (cb.incoming) cb.incoming(incoming);

  // Decoding gets a thread of its own; depayloaded frames go on from the jitter buffer's thread, whose sink hands
  // them on without waiting.
  std::vector<GstElement*> chain;
  // GstIncoming clears one sink when the other is set, so at most one is present here.
  const bool depayloadOnly = kind == "audio" && !incoming.pcmSink() && incoming.opusSink();
  if (!depayloadOnly) chain.push_back(Make("queue"));
  if (fixed) {
    GstElement* filter = Make("capsfilter");
    if (filter) g_object_set(filter, "caps", fixed, nullptr);
    chain.push_back(filter);
    gst_caps_unref(fixed);
  }
  if (kind == "audio" && incoming.pcmSink()) {
    GstElement* sink = Make("appsink");
    GstElement* filter = Make("capsfilter");
    GstCaps* want = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                        incoming.sampleRate(), "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING,
                                        "interleaved", nullptr);
    g_object_set(filter, "caps", want, nullptr);
    gst_caps_unref(want);
    chain.insert(chain.end(), {Make("rtpopusdepay"), Make("opusdec"), Make("audioconvert"), Make("audioresample"),
                               filter, sink});
    // Samples go out as they arrive, not at their presentation time. If the callback falls behind,
    // the sink holds at most 50 buffers and drops old ones rather than stall the stream.
    g_object_set(sink, "sync", FALSE, "emit-signals", FALSE, "max-buffers", 50u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnPcmSample;
    // The sink function is copied to the heap because `incoming` ends with this method while the
    // appsink goes on calling it. The appsink releases the copy through the given destroy
    // function.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new GstIncoming::PcmSink(incoming.pcmSink()),
                               [](gpointer p) { delete static_cast<GstIncoming::PcmSink*>(p); });
  } else if (kind == "audio" && incoming.opusSink()) {
    GstElement* sink = Make("appsink");
    chain.insert(chain.end(), {Make("rtpopusdepay"), sink});
    g_object_set(sink, "sync", FALSE, "emit-signals", FALSE, "max-buffers", 50u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnOpusSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new OpusSinkContext{incoming.opusSink(), nullptr},
                               [](gpointer p) { delete static_cast<OpusSinkContext*>(p); });
  } else {
    // A stream nobody chose, or one that is not audio, still needs somewhere to flow: an unlinked
    // pad would return an error to webrtcbin's streaming thread. With async off, the sink does not
    // hold up the pipeline's state while it waits for data.
    GstElement* sink = Make("fakesink");
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    chain.push_back(sink);
  }
  for (GstElement* e : chain) {
    if (!e) {
      GstWebRtc::Report(true, options.name + ": an element of the receiving chain is missing");
      for (GstElement* other : chain)
        if (other) gst_object_unref(other);
      return;
    }
  }
  for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline), e);
  if (!LinkAll(chain)) GstWebRtc::Report(true, options.name + ": the receiving chain does not link");
  for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
  // Linked last, when the elements follow the pipeline's state: a buffer reaching a pad that is
  // not active yet is refused as flushing.
  GstPad* sinkPad = gst_element_get_static_pad(chain.front(), "sink");
  if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK)
    GstWebRtc::Report(true, options.name + ": an incoming stream does not link");
  gst_object_unref(sinkPad);
}

std::shared_ptr<GstAudioSender> GstPeer::Impl::AddSender(bool pcm, int sampleRate, Direction direction,
                                                          std::string* error) {
  auto fail = [error](const std::string& why) -> std::shared_ptr<GstAudioSender> {
    if (error) *error = why;
    return nullptr;
  };
  {
    const std::lock_guard lock(mutex);
    if (closed) return fail(kClosed);
  }
  auto s = std::make_shared<GstAudioSender::Impl>();
  s->pcm = pcm;
  // Keeps the divisor in PushPcm's time arithmetic above zero: a rate of 0 becomes 8000.
  s->sampleRate = std::max(8000, sampleRate);
  s->direction = direction;
  s->pipeline = GST_ELEMENT(gst_object_ref(pipeline));

  // PCM: appsrc, conversion and the encoder before the payloader; Opus: the payloader fed by a pad of no element.
  std::vector<GstElement*> chain;
  GstElement* src = nullptr;
  if (pcm) {
    src = Make("appsrc");
    GstElement* encoder = Make("opusenc");
    if (encoder) g_object_set(encoder, "bitrate", 32000, nullptr);
    chain.insert(chain.end(), {src, Make("audioconvert"), Make("audioresample"), encoder});
  }
  GstElement* payloader = Make("rtpopuspay");
  // Must equal the payload in kOpusRtpCaps, or the packets would not match the line that was
  // negotiated.
  if (payloader) g_object_set(payloader, "pt", 111u, nullptr);
  chain.push_back(payloader);
  for (GstElement* e : chain) {
    if (!e) {
      for (GstElement* other : chain)
        if (other) gst_object_unref(other);
      return fail("An element of the sending chain is missing.");
    }
  }
  if (pcm) {
    GstCaps* srcCaps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                           s->sampleRate, "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING,
                                           "interleaved", nullptr);
    // PushPcm stamps the buffers itself, so the source must not. With blocking off, a full queue
    // costs old audio and not the caller's time.
    g_object_set(src, "do-timestamp", FALSE, "is-live", TRUE, "format", GST_FORMAT_TIME, "caps", srcCaps,
                 "max-buffers", kSenderQueueBuffers, "leaky-type", 2 /* downstream: drop the oldest */, "block",
                 FALSE, nullptr);
    gst_caps_unref(srcCaps);
    s->appsrc = GST_ELEMENT(gst_object_ref(src));
  }

  for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline), e);
  if (!LinkAll(chain)) return fail("The sending chain does not link.");
  GstPad* sinkPad = gst_element_request_pad_simple(webrtc, "sink_%u");
  if (!sinkPad) return fail("webrtcbin gave no sink pad.");
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  // webrtcbin ties a transceiver to each sink pad it gives out; reading it back is how the sender
  // gets the one its direction applies to.
  g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
  if (transceiver) {
    GstCaps* prefs = gst_caps_from_string(kOpusRtpCaps);
    g_object_set(transceiver, "direction", ToGst(direction), "codec-preferences", prefs, nullptr);
    gst_caps_unref(prefs);
    s->transceiver = transceiver;  // the ref from g_object_get
  }
  GstPad* srcPad = gst_element_get_static_pad(payloader, "src");
  const GstPadLinkReturn linked = gst_pad_link(srcPad, sinkPad);
  gst_object_unref(srcPad);
  if (linked != GST_PAD_LINK_OK) {
    gst_object_unref(sinkPad);
    return fail("The sending chain does not link to webrtcbin.");
  }
  if (!pcm) {
    // Frames are stamped with the pipeline's running time on a time segment, as a live source would.
    s->feed = gst_pad_new("feed", GST_PAD_SRC);
    gst_pad_set_active(s->feed, TRUE);
    GstPad* payloaderSink = gst_element_get_static_pad(payloader, "sink");
    const GstPadLinkReturn fed = gst_pad_link(s->feed, payloaderSink);
    gst_object_unref(payloaderSink);
    if (fed != GST_PAD_LINK_OK) {
      gst_object_unref(sinkPad);
      return fail("The sending chain does not link to its feed.");
    }
    s->webrtcSink = GST_PAD(gst_object_ref(sinkPad));
    s->transportReady = transportReady;
  }
  gst_object_unref(sinkPad);
  // After linking, so that the chain is complete when it starts; the pipeline is already playing
  // and does not start elements added later by itself.
  for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
  if (!pcm) {
    // Sent at once (the payloader is playing): webrtcbin negotiates a transceiver only once its pad has had caps.
    gchar* streamId = g_strdup_printf("opus-feed-%p", static_cast<void*>(s.get()));
    // GStreamer requires this order on a pad: stream start, then caps, then segment, and buffers
    // only after all three. The sender's address makes the stream id distinct among live senders.
    GstEvent* start = gst_event_new_stream_start(streamId);
    g_free(streamId);
    gst_event_set_group_id(start, gst_util_group_id_next());
    gst_pad_push_event(s->feed, start);
    GstCaps* caps = gst_caps_from_string("audio/x-opus,channel-mapping-family=(int)0,channels=(int)1,rate=(int)48000");
    gst_pad_push_event(s->feed, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    // A fresh time segment starts at 0, so a buffer's stamp equals its running time, which is just
    // what PushOpus writes.
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(s->feed, gst_event_new_segment(&segment));
  }
  {
    const std::lock_guard lock(mutex);
    senderTransceivers.push_back(transceiver);
    senders.push_back(s);
  }
  return std::make_shared<GstAudioSender>(s);
}

void GstPeer::Impl::Shutdown() {
  std::vector<SdpDone> waiting;
  std::vector<std::shared_ptr<GstAudioSender::Impl>> live;
  {
    const std::lock_guard lock(mutex);
    // A second call finds the pipeline gone and does nothing, so Close followed by the destructor
    // is fine.
    if (!pipeline) return;
    closed = true;
    waiting.swap(waitingForGathering);
    for (auto& weak : senders)
      if (auto s = weak.lock()) {
        // Marked before the pipeline stops, so that new pushes turn back at once instead of
        // entering pads that are being shut down.
        s->stopped = true;
        live.push_back(std::move(s));
      }
  }
  // Stopping flushes the pads, so a push under way from another thread returns; then none is left.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  // feedMutex is taken only after the pipeline has stopped. Taken earlier, it could wait forever
  // for a push blocked inside webrtcbin, which only the stop releases. The mutex of the peer is
  // not held either, as streaming threads take it in their callbacks.
  for (auto& s : live) {
    if (!s->feed) continue;
    const std::lock_guard lock(s->feedMutex);
    for (GstBuffer* b : s->backlog) gst_buffer_unref(b);
    s->backlog.clear();
    if (GstPad* peer = gst_pad_get_peer(s->feed)) {
      gst_pad_unlink(s->feed, peer);
      gst_object_unref(peer);
    }
  }
  // The handlers hold a plain pointer to this object, while a sender's ref may keep the pipeline
  // alive longer; the bus handler is removed for the same reason.
  g_signal_handlers_disconnect_by_data(webrtc, this);
  if (GstBus* bus = gst_element_get_bus(pipeline)) {
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
  }
  gst_object_unref(webrtc);
  gst_object_unref(pipeline);
  webrtc = nullptr;
  pipeline = nullptr;
  // Callers still waiting for gathering get their one answer here, last, when the peer is already
  // closed and unlocked.
  for (auto& done : waiting)
    if (done) done(false, kClosed);
}

// ---------------------------------------------------------------------------------------------------------------

GstPeer::GstPeer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// May call stateChanged with Closed from inside the destructor, so what that callback uses must
// still exist.
GstPeer::~GstPeer() { Close(); }

std::shared_ptr<GstPeer> GstPeer::Create(Options options, Callbacks callbacks, std::string* error) {
  auto fail = [error](const std::string& why) -> std::shared_ptr<GstPeer> {
    if (error) *error = why;
    return nullptr;
  };
  if (std::string why = GstWebRtc::Initialize(); !why.empty()) return fail(why);
  auto impl = std::make_shared<Impl>();
  impl->options = std::move(options);
  impl->callbacks = std::move(callbacks);
  impl->pipeline = gst_pipeline_new(impl->options.name.c_str());
  impl->webrtc = gst_element_factory_make("webrtcbin", "webrtc");
  // Both pointers are set to null after the release, so that the destructor's Shutdown returns
  // early instead of releasing them again.
  if (!impl->pipeline || !impl->webrtc) {
    if (impl->webrtc) gst_object_unref(impl->webrtc);
    impl->webrtc = nullptr;
    if (impl->pipeline) gst_object_unref(impl->pipeline);
    impl->pipeline = nullptr;
    return fail("webrtcbin could not be made.");
  }
  // The new element's ref is floating and the bin takes it over, so this second one is the peer's
  // own, dropped in Shutdown.
  gst_object_ref(impl->webrtc);  // kept past the bin's ref
  gst_bin_add(GST_BIN(impl->pipeline), impl->webrtc);
  g_object_set(impl->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
               static_cast<guint>(std::max(0, impl->options.latencyMs)), nullptr);
  GstWebRTCICE* ice = nullptr;
  g_object_get(impl->webrtc, "ice-agent", &ice, nullptr);
  if (!ice) return fail("webrtcbin has no ICE agent.");
  gboolean added = FALSE;
  // Limits gathering to this one address; it has to be set before the pipeline starts. `added`
  // tells whether the agent accepted the text as an address.
  g_signal_emit_by_name(ice, "add-local-ip-address", impl->options.localAddress.c_str(), &added);
  g_object_set(ice, "ice-tcp", FALSE, nullptr);
  gst_object_unref(ice);
  if (!added) return fail("ICE cannot use the address " + impl->options.localAddress + ".");

  Impl* raw = impl.get();
  GstBus* bus = gst_element_get_bus(impl->pipeline);
  gst_bus_set_sync_handler(bus, OnBusMessage, raw, nullptr);
  gst_object_unref(bus);
  // Connected before the pipeline plays, so no state change or early element is missed. The last
  // handler gets no peer pointer because it needs none.
  g_signal_connect(impl->webrtc, "on-ice-candidate", G_CALLBACK(OnIceCandidate), raw);
  g_signal_connect(impl->webrtc, "notify::ice-gathering-state", G_CALLBACK(OnGatheringState), raw);
  g_signal_connect(impl->webrtc, "notify::connection-state", G_CALLBACK(OnConnectionState), raw);
  g_signal_connect(impl->webrtc, "pad-added", G_CALLBACK(OnPadAddedSignal), raw);
  g_signal_connect(impl->pipeline, "deep-element-added", G_CALLBACK(OnDeepElementAdded), nullptr);
  if (gst_element_set_state(impl->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return fail("The WebRTC pipeline does not start.");
  return std::shared_ptr<GstPeer>(new GstPeer(std::move(impl)));
}

namespace {

/// Emits webrtcbin's "create-offer" or "create-answer" (`kind`: "offer" or "answer") and hands the description's
/// text, or the library's reason (else `failure`), to `done`.
void CreateDescription(const std::shared_ptr<GstPeer::Impl>& impl, SdpDone done, const char* kind,
                       const char* failure) {
  GstElement* webrtc = nullptr;
  {
    const std::lock_guard lock(impl->mutex);
    if (!impl->closed) webrtc = impl->webrtc;
  }
  if (!webrtc) {
    if (done) done(false, kClosed);
    return;
  }
  // `kind` doubles as the reply's field name and the end of the signal's name: "offer" emits
  // "create-offer" and reads the field "offer". Both strings are captured as plain pointers and
  // read when the reply comes, so they must be literals.
  GstPromise* promise =
      NewPromise(impl, std::move(done), [kind, failure](GstPeer::Impl&, GstPromise* p, SdpDone& finish) {
        const GstStructure* reply = gst_promise_get_reply(p);
        GstWebRTCSessionDescription* description = nullptr;
        if (reply && gst_structure_has_field(reply, kind))
          gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
        if (!description) {
          finish(false, ReplyError(reply, failure));
          return;
        }
        gchar* text = gst_sdp_message_as_text(description->sdp);
        std::string sdp = text ? text : "";
        g_free(text);
        gst_webrtc_session_description_free(description);
        // The text has no gathered candidates added and nothing has been applied yet; the caller
        // passes it to SetLocalDescription next.
        finish(true, sdp);
      });
  g_signal_emit_by_name(webrtc, std::string("create-").append(kind).c_str(), nullptr, promise);
  gst_promise_unref(promise);
}

}  // namespace

void GstPeer::CreateOffer(SdpDone done) {
  CreateDescription(impl_, std::move(done), "offer", "Could not create an offer.");
}

void GstPeer::CreateAnswer(SdpDone done) {
  CreateDescription(impl_, std::move(done), "answer", "Could not create an answer.");
}

namespace {

/// Parses SDP text into a description of `kind`; null with the parser's complaint in `error`.
GstWebRTCSessionDescription* ParseDescription(SdpKind kind, const std::string& text, std::string& error) {
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(text.c_str(), &sdp) != GST_SDP_OK || !sdp) {
    if (sdp) gst_sdp_message_free(sdp);
    error = "The SDP text cannot be read.";
    return nullptr;
  }
  // Text can parse and still hold no media section, which webrtcbin could do nothing with, so it
  // is turned down here with a clear reason.
  if (gst_sdp_message_medias_len(sdp) == 0 || !gst_sdp_message_get_version(sdp)) {
    gst_sdp_message_free(sdp);
    error = "The SDP text holds no media.";
    return nullptr;
  }
  // The description takes over the parsed message, so only the failing paths above free it.
  return gst_webrtc_session_description_new(
      kind == SdpKind::Offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
}

// The open element and the parsed description a description step needs; when either is missing, answers `done`
// with the reason and gives false.
bool PrepareDescription(GstPeer::Impl& impl, SdpKind kind, const std::string& sdp, SdpDone& done,
                        GstElement*& webrtc, GstWebRTCSessionDescription*& desc) {
  {
    const std::lock_guard lock(impl.mutex);
    if (!impl.closed) webrtc = impl.webrtc;
  }
  // On false `done` has already been called, so the caller just returns. On true it is untouched
  // and the caller owns `desc`.
  if (!webrtc) {
    if (done) done(false, kClosed);
    return false;
  }
  std::string why;
  desc = ParseDescription(kind, sdp, why);
  if (!desc) {
    if (done) done(false, why);
    return false;
  }
  return true;
}

}  // namespace

// Success is reported when gathering has ended, not when webrtcbin accepts the description, and
// the report carries the full text with candidates to send to the other side. The text passed in
// has none of them.
void GstPeer::SetLocalDescription(SdpKind kind, const std::string& sdp, SdpDone done) {
  GstElement* webrtc = nullptr;
  GstWebRTCSessionDescription* desc = nullptr;
  if (!PrepareDescription(*impl_, kind, sdp, done, webrtc, desc)) return;
  GstPromise* promise = NewPromise(impl_, std::move(done), [](Impl& peer, GstPromise* p, SdpDone& finish) {
    const GstStructure* reply = gst_promise_get_reply(p);
    if (reply && gst_structure_has_field(reply, "error")) {
      finish(false, ReplyError(reply, "Could not set the local description."));
      return;
    }
    {
      const std::lock_guard lock(peer.mutex);
      // The report moves to the waiting list; FlushGathering answers at once if gathering was
      // already complete, as in a later negotiation, and otherwise OnGatheringState or Shutdown
      // does.
      peer.waitingForGathering.push_back(std::move(finish));
      finish = nullptr;
    }
    peer.FlushGathering();
  });
  g_signal_emit_by_name(webrtc, "set-local-description", desc, promise);
  gst_promise_unref(promise);
  gst_webrtc_session_description_free(desc);
}

void GstPeer::SetRemoteDescription(SdpKind kind, const std::string& sdp, SdpDone done) {
  GstElement* webrtc = nullptr;
  GstWebRTCSessionDescription* desc = nullptr;
  if (!PrepareDescription(*impl_, kind, sdp, done, webrtc, desc)) return;
  GstPromise* promise = NewPromise(impl_, std::move(done), [](Impl&, GstPromise* p, SdpDone& finish) {
    const GstStructure* reply = gst_promise_get_reply(p);
    if (reply && gst_structure_has_field(reply, "error")) {
      finish(false, ReplyError(reply, "Could not set the remote description."));
      return;
    }
    // Nothing has to be gathered for the other side's description, so the report comes at once,
    // with an empty text.
    finish(true, std::string());
  });
  g_signal_emit_by_name(webrtc, "set-remote-description", desc, promise);
  gst_promise_unref(promise);
  gst_webrtc_session_description_free(desc);
}

std::shared_ptr<GstAudioSender> GstPeer::AddPcmSender(int sampleRate, Direction direction, std::string* error) {
  return impl_->AddSender(true, sampleRate, direction, error);
}

std::shared_ptr<GstAudioSender> GstPeer::AddOpusSender(Direction direction, std::string* error) {
  // The rate is only a placeholder in the sender's state here: Opus frames are stamped from the
  // clock, not from a sample count.
  return impl_->AddSender(false, 48000, direction, error);
}

// Applies to the transceivers that exist now, so it has to be called after the remote description
// that creates them and before the answer; ones added later keep their own direction.
void GstPeer::SetReceiveDirection(Direction direction) {
  GstElement* webrtc = nullptr;
  std::vector<GstWebRTCRTPTransceiver*> own;
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->closed) return;
    webrtc = impl_->webrtc;
    own = impl_->senderTransceivers;
  }
  GArray* transceivers = nullptr;
  g_signal_emit_by_name(webrtc, "get-transceivers", &transceivers);
  if (!transceivers) return;
  for (guint i = 0; i < transceivers->len; ++i) {
    GstWebRTCRTPTransceiver* t = g_array_index(transceivers, GstWebRTCRTPTransceiver*, i);
    // Lines this side sends on have their direction set through GstAudioSender::SetDirection and
    // must not be overwritten.
    if (std::find(own.begin(), own.end(), t) != own.end()) continue;
    // Pinned to Opus: without preferences a later offer derives this line from the caps of the stream received on
    // it, which cannot be written back as a media line.
    GstCaps* prefs = gst_caps_from_string(kOpusRtpCaps);
    g_object_set(t, "direction", ToGst(direction), "codec-preferences", prefs, nullptr);
    gst_caps_unref(prefs);
  }
  g_array_unref(transceivers);
}

PeerState GstPeer::state() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

void GstPeer::Close() {
  bool report = false;
  {
    const std::lock_guard lock(impl_->mutex);
    // Only the call that actually closes the peer reports it; later ones leave at the next line.
    report = impl_->pipeline && !impl_->closed;
  }
  if (!impl_->pipeline) return;
  std::function<void(PeerState)> notify;
  {
    const std::lock_guard lock(impl_->mutex);
    notify = impl_->callbacks.stateChanged;
  }
  impl_->Shutdown();
  if (report) {
    {
      const std::lock_guard lock(impl_->mutex);
      // Written directly, because webrtcbin's notifications are disconnected by now and would no
      // longer bring the state to Closed.
      impl_->state = PeerState::Closed;
    }
    // Called after everything has stopped and with the mutex released, so the callback may ask for
    // state() and gets Closed.
    if (notify) notify(PeerState::Closed);
  }
}

}  // namespace engine::gst
