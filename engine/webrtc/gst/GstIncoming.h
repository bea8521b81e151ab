#pragma once
// engine::gst::GstIncoming: a new incoming stream of a GstPeer, handed to the incoming handler, which chooses what
// becomes of it before returning. Without a choice the stream is discarded.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/webrtc/gst/GstPeer.h"

namespace engine::gst {

class GstIncoming {
 public:
  using PcmSink = std::function<void(const float* samples, std::size_t count)>;
  using OpusSink = std::function<void(const OpusFrame& frame)>;

  explicit GstIncoming(std::string kind) : kind_(std::move(kind)) {}

  /// "audio", "video" or "" (unknown).
  const std::string& kind() const { return kind_; }
  /// Decodes the stream's Opus to mono float PCM at `sampleRate`, handed to `sink` from a GStreamer thread.
  void DecodePcm(int sampleRate, PcmSink sink) {
    sampleRate_ = sampleRate;
    pcm_ = std::move(sink);
    opus_ = nullptr;
  }
  /// Depayloads the stream's Opus RTP to frames, handed to `sink` from a GStreamer thread, never decoded.
  void DepayloadOpus(OpusSink sink) {
    opus_ = std::move(sink);
    pcm_ = nullptr;
  }

  // What was chosen (read by the peer).
  int sampleRate() const { return sampleRate_; }
  const PcmSink& pcmSink() const { return pcm_; }
  const OpusSink& opusSink() const { return opus_; }

 private:
  std::string kind_;
  int sampleRate_ = 48000;
  PcmSink pcm_;
  OpusSink opus_;
};

}  // namespace engine::gst
