#pragma once
// engine::gst::GstWebRtc: GStreamer for WebRTC, set up once per process. Nothing here knows the engine's types, so
// servers link it too. Initialize is thread-safe and idempotent: it starts GStreamer and checks that every element
// the peers build is installed (webrtcbin, ICE, DTLS, SRTP, Opus and RTP, app elements, conversion).
#include <functional>
#include <string>

namespace engine::gst {

class GstWebRtc {
 public:
  /// Receives GStreamer's warnings and errors from the pipelines (any thread); none: they are dropped.
  using LogSink = std::function<void(bool error, const std::string& line)>;

  /// Starts GStreamer once; empty on success, else why WebRTC cannot run here (the same text on every later call).
  static std::string Initialize();
  /// Where the pipelines' warnings and errors go (replaces the previous sink; any thread).
  static void SetLogSink(LogSink sink);
  /// Passes one line to the sink (pipelines call this from their threads).
  static void Report(bool error, const std::string& line);

  GstWebRtc() = delete;
};

}  // namespace engine::gst
