#pragma once
// engine::gst::GstBundleEventFilter: drops the repeated events webrtcbin's bundle funnel sends each time the stream it
// passes on changes. That funnel re-sends the new stream's segment and its custom sticky events before every buffer
// that comes from another stream than the one before, so with several senders on one transport nearly every packet
// drags a segment and a DSCP update ("GstWebRtcBinUpdateTos", a socket option set per event) down the whole sending
// chain. Kept: a segment that differs from the last one passed, the first DSCP update of each media id (every
// transceiver made here is audio at one priority, so each sets the same DSCP) and every other event; a flush forgets
// what was passed, as it clears the segment downstream. Thread-safe.
#include <gst/gst.h>

#include <mutex>
#include <set>
#include <string>

namespace engine::gst {

class GstBundleEventFilter {
 public:
  GstBundleEventFilter();
  ~GstBundleEventFilter();
  GstBundleEventFilter(const GstBundleEventFilter&) = delete;
  GstBundleEventFilter& operator=(const GstBundleEventFilter&) = delete;

  /// True when `event`, the next one down the pad, must go on; false when it repeats what was passed.
  bool Keep(GstEvent* event);
  /// Filters the downstream events of `pad` (a funnel's source pad) for the pad's life with a filter of its own.
  static void Attach(GstPad* pad);

 private:
  std::mutex mutex_;
  bool haveSegment_ = false;
  GstSegment segment_;
  std::set<std::string> tosMids_;
};

}  // namespace engine::gst
