/*
 * Drops events that would only repeat what has already passed a pad: a segment equal to the last
 * one, and a TOS update for a mid already seen. Attach installs a probe that asks Keep about each
 * event; a new stream or a flush makes the filter forget what it has seen.
 */
#include "engine/webrtc/gst/GstBundleEventFilter.h"

namespace engine::gst {

namespace {
constexpr const char* kTosEvent = "GstWebRtcBinUpdateTos";
}

GstBundleEventFilter::GstBundleEventFilter() { gst_segment_init(&segment_, GST_FORMAT_UNDEFINED); }
GstBundleEventFilter::~GstBundleEventFilter() = default;

bool GstBundleEventFilter::Keep(GstEvent* event) {
  const std::lock_guard lock(mutex_);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      if (haveSegment_ && gst_segment_is_equal(&segment_, segment)) return false;
      gst_segment_copy_into(segment, &segment_);
      haveSegment_ = true;
      return true;
    }
    case GST_EVENT_CUSTOM_DOWNSTREAM_STICKY: {
      const GstStructure* s = gst_event_get_structure(event);
      const gchar* mid = s && gst_structure_has_name(s, kTosEvent) ? gst_structure_get_string(s, "mid") : nullptr;
      if (!mid) return true;
      // insert reports false for a known mid, and the repeat is dropped.
      return tosMids_.insert(mid).second;
    }
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_STREAM_START:
      // A flush clears the segment downstream, so the next one must pass even if it is equal.
      haveSegment_ = false;
      tosMids_.clear();
      return true;
    default:
      return true;
  }
}

void GstBundleEventFilter::Attach(GstPad* pad) {
  auto* filter = new GstBundleEventFilter();
  // Flush events reach a probe only when asked for explicitly. The probe owns the filter and
  // deletes it when it is removed.
  gst_pad_add_probe(
      pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<GstBundleEventFilter*>(data);
        return self->Keep(GST_PAD_PROBE_INFO_EVENT(info)) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
      },
      filter, [](gpointer data) { delete static_cast<GstBundleEventFilter*>(data); });
}

}  // namespace engine::gst
