/*
 * Starts GStreamer and looks up each needed element factory inside a once-flag, and keeps the
 * outcome in a string that later calls return unchanged, so a failed start is not tried again. Log
 * lines take a separate path through a mutex-guarded sink, which can be set before or after
 * initialisation.
 */
#include "engine/webrtc/gst/GstWebRtc.h"

#include <gst/gst.h>

#include <mutex>

namespace engine::gst {
namespace {

std::once_flag gInitOnce;
std::string gInitError;
std::mutex gSinkMutex;
GstWebRtc::LogSink gSink;

constexpr const char* kElements[] = {
    "webrtcbin",    "nicesrc",    "nicesink",      "dtlssrtpenc", "dtlssrtpdec", "srtpenc",  "srtpdec",
    "rtpbin",       "opusenc",    "opusdec",       "rtpopuspay",  "rtpopusdepay", "appsrc", "appsink",
    "audioconvert", "audioresample", "capsfilter", "queue",       "fakesink",
};

}  // namespace

std::string GstWebRtc::Initialize() {
  std::call_once(gInitOnce, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      gInitError = std::string("GStreamer could not start: ") + (error ? error->message : "unknown error");
      if (error) g_error_free(error);
      return;
    }
    std::string missing;
    for (const char* name : kElements) {
      GstElementFactory* factory = gst_element_factory_find(name);
      if (!factory) {
        // Goes on past an absent element so that one message names them all, as in "nicesrc,
        // opusenc".
        missing += missing.empty() ? name : std::string(", ") + name;
        continue;
      }
      gst_object_unref(factory);
    }
    if (!missing.empty()) gInitError = "GStreamer elements missing: " + missing;
  });
  return gInitError;
}

void GstWebRtc::SetLogSink(LogSink sink) {
  const std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

void GstWebRtc::Report(bool error, const std::string& line) {
  // The sink is copied under the lock and called after its release, so a sink that calls
  // SetLogSink or Report itself does not deadlock.
  LogSink sink;
  {
    const std::lock_guard lock(gSinkMutex);
    sink = gSink;
  }
  if (sink) sink(error, line);
}

}  // namespace engine::gst
