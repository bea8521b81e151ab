#pragma once
// engine::gst::GstAudioSender: one outgoing audio transceiver of a GstPeer, fed from any thread. A PCM sender encodes
// mono float samples to Opus (timestamps follow the sample count, re-anchored to the pipeline's clock when the
// feeding falls behind or runs ahead by more than 200 ms); an Opus sender payloads encoded frames as they come, on
// the pushing thread (no queue or thread of its own), stamped with the pipeline's running time.
// Frames queue in a bounded buffer that drops its oldest when the transceiver cannot send yet.
#include <cstddef>
#include <memory>

#include "engine/webrtc/gst/GstPeer.h"

namespace engine::gst {

class GstAudioSender {
 public:
  struct Impl;
  explicit GstAudioSender(std::shared_ptr<Impl> impl);
  ~GstAudioSender();
  GstAudioSender(const GstAudioSender&) = delete;
  GstAudioSender& operator=(const GstAudioSender&) = delete;

  /// Encodes `count` mono samples (PCM senders; ignored by Opus senders). Thread-safe.
  void PushPcm(const float* samples, std::size_t count);
  /// Sends one Opus frame as it is (Opus senders; ignored by PCM senders). Thread-safe.
  void PushOpus(const OpusFrame& frame);
  /// The transceiver's direction for the next negotiation.
  void SetDirection(Direction direction);
  Direction direction() const;
  /// True for a sender of PCM.
  bool encodes() const;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::gst
