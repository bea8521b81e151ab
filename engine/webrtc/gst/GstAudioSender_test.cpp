/*
 * Sends numbered Opus frames from one GstPeer to another and checks which arrive and in what
 * order. Each frame carries its number in its first two bytes, the listener's callback decodes it
 * into Heard, and the test thread waits on Heard's condition variable. Frames are pushed before,
 * just after and well after the connection is made, to cover the bounded queue, its release and
 * direct sending.
 */
#include "engine/webrtc/gst/GstAudioSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "engine/webrtc/gst/GstIncoming.h"
#include "engine/webrtc/gst/GstPeer.h"

namespace engine::gst {
namespace {

using namespace std::chrono_literals;

// Turns a callback operation into a blocking call of at most 10 s. The promise is shared with the
// callback, so a reply that comes after the timeout still has a live promise to set. The callback
// may run once only, as a second set_value would throw.
std::pair<bool, std::string> Await(const std::function<void(SdpDone)>& op) {
  auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  auto future = promise->get_future();
  op([promise](bool ok, const std::string& text) { promise->set_value({ok, text}); });
  if (future.wait_for(10s) != std::future_status::ready) return {false, "timed out"};
  return future.get();
}

// The number is stored high byte first: 150 becomes 0x00 0x96. The last two bytes are the same in
// every frame.
OpusFrame Frame(std::uint32_t n) {
  OpusFrame frame;
  frame.data = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n), 0x55, 0xaa};
  frame.durationNs = 20'000'000;
  return frame;
}

/// What a receiving peer got: the numbers of the frames, in order; and whether it is connected.
struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint32_t> frames;
  bool connected = false;
  // `done` runs with the mutex held, so it may read the fields directly but must not lock the
  // mutex itself. Returns false if it does not hold within 10 s.
  template <class P>
  bool WaitFor(P done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return done(); });
  }
};

// The callbacks keep a reference to `heard`, so it must outlive the peer.
std::shared_ptr<GstPeer> Listener(Heard& heard) {
  GstPeer::Callbacks callbacks;
  callbacks.stateChanged = [&heard](PeerState s) {
    const std::lock_guard lock(heard.mutex);
    if (s == PeerState::Connected) heard.connected = true;
    heard.changed.notify_all();
  };
  callbacks.incoming = [&heard](GstIncoming& incoming) {
    incoming.DepayloadOpus([&heard](const OpusFrame& frame) {
      const std::lock_guard lock(heard.mutex);
      // Reverses Frame: 0x00 0x96 gives 0 << 8 | 150 = 150. A frame under two bytes has no number
      // and is skipped.
      if (frame.data.size() >= 2) heard.frames.push_back(frame.data[0] << 8 | frame.data[1]);
      heard.changed.notify_all();
    });
  };
  return GstPeer::Create({}, callbacks);
}

// Frames pushed before the transceiver can send wait in a bounded queue; once connected they go out, oldest first,
// as the plain bounded queue would keep them: the newest 100, then the frame that follows.
TEST(GstAudioSenderTest, FramesBeforeTheConnectionWaitInABoundedQueueAndGoOutInOrder) {
  // Declared before the peers, so they are destroyed after them and no callback is left with a
  // dead reference.
  Heard senderSide, listenerSide;
  auto sender = Listener(senderSide);
  auto listener = Listener(listenerSide);
  ASSERT_TRUE(sender && listener);
  auto opus = sender->AddOpusSender(Direction::SendOnly);
  ASSERT_TRUE(opus);

  std::deque<std::uint32_t> expected;
  for (std::uint32_t n = 0; n < 150; ++n) {
    opus->PushOpus(Frame(n));
    expected.push_back(n);
    // After 150 pushes, frames 0 to 49 have been dropped and 50 to 149 remain.
    if (expected.size() > 100) expected.pop_front();
  }

  const auto offer = Await([&](SdpDone d) { sender->CreateOffer(d); });
  ASSERT_TRUE(offer.first) << offer.second;
  // The text this returns, not the created offer, is what the listener is given; the answer is
  // treated likewise.
  const auto local = Await([&](SdpDone d) { sender->SetLocalDescription(SdpKind::Offer, offer.second, d); });
  ASSERT_TRUE(local.first) << local.second;
  ASSERT_TRUE(Await([&](SdpDone d) { listener->SetRemoteDescription(SdpKind::Offer, local.second, d); }).first);
  const auto answer = Await([&](SdpDone d) { listener->CreateAnswer(d); });
  ASSERT_TRUE(answer.first) << answer.second;
  const auto reply = Await([&](SdpDone d) { listener->SetLocalDescription(SdpKind::Answer, answer.second, d); });
  ASSERT_TRUE(reply.first) << reply.second;
  ASSERT_TRUE(Await([&](SdpDone d) { sender->SetRemoteDescription(SdpKind::Answer, reply.second, d); }).first);
  ASSERT_TRUE(senderSide.WaitFor([&] { return senderSide.connected; }));
  // Both sides are awaited, since each reports Connected on its own.
  ASSERT_TRUE(listenerSide.WaitFor([&] { return listenerSide.connected; }));
  {
    const std::lock_guard lock(listenerSide.mutex);
    // Connecting alone does not release the queue; the next push does.
    EXPECT_TRUE(listenerSide.frames.empty());
  }

  opus->PushOpus(Frame(150));
  expected.push_back(150);
  ASSERT_TRUE(listenerSide.WaitFor([&] { return listenerSide.frames.size() >= expected.size(); }))
      << listenerSide.frames.size();
  {
    const std::lock_guard lock(listenerSide.mutex);
    // Exactly 101 frames, 50 to 150: a gap, a repeat or a swap would fail.
    EXPECT_EQ(listenerSide.frames, std::vector<std::uint32_t>(expected.begin(), expected.end()));
  }

  // Connected, a frame goes out as it comes.
  opus->PushOpus(Frame(151));
  ASSERT_TRUE(listenerSide.WaitFor([&] { return listenerSide.frames.size() > expected.size(); }));
  {
    const std::lock_guard lock(listenerSide.mutex);
    EXPECT_EQ(listenerSide.frames.back(), 151u);
  }
  sender->Close();
  listener->Close();
}

}  // namespace
}  // namespace engine::gst
