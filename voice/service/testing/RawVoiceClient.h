#pragma once
// Test helper: a client-side peer of the voice service on the engine's GStreamer core alone: one send-and-receive
// Opus transceiver fed with PCM, and its offer with candidates, ready for "/join". Operations wait at most 10 s.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "engine/webrtc/gst/GstAudioSender.h"
#include "engine/webrtc/gst/GstPeer.h"

namespace Zor::Voice::Service::Testing {

/// Waits (bounded) for a GstPeer operation: ok and the SDP, or false with the reason.
inline std::pair<bool, std::string> AwaitSdp(const std::function<void(engine::gst::SdpDone)>& op) {
  auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  auto future = promise->get_future();
  op([promise](bool ok, const std::string& text) { promise->set_value({ok, text}); });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {false, "timed out"};
  return future.get();
}

struct RawVoiceClient {
  std::shared_ptr<engine::gst::GstPeer> peer;
  std::shared_ptr<engine::gst::GstAudioSender> sender;
  std::string offer;

  static RawVoiceClient Make() {
    namespace gst = engine::gst;
    RawVoiceClient c;
    c.peer = gst::GstPeer::Create({}, {});
    c.sender = c.peer->AddPcmSender(48000, gst::Direction::SendRecv);
    const auto offer = AwaitSdp([&](gst::SdpDone d) { c.peer->CreateOffer(d); });
    c.offer =
        AwaitSdp([&](gst::SdpDone d) { c.peer->SetLocalDescription(gst::SdpKind::Offer, offer.second, d); }).second;
    return c;
  }
};

}  // namespace Zor::Voice::Service::Testing
