#include "engine/webrtc/gst/GstBundleEventFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace engine::gst {
namespace {

GstEvent* Segment(guint64 start) {
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  segment.start = start;
  return gst_event_new_segment(&segment);
}

GstEvent* Tos(const std::string& mid) {
  return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_STICKY,
                              gst_structure_new("GstWebRtcBinUpdateTos", "mid", G_TYPE_STRING, mid.c_str(), nullptr));
}

class GstBundleEventFilterTest : public testing::Test {
 protected:
  void SetUp() override { gst_init(nullptr, nullptr); }
  bool Keep(GstEvent* event) {
    const bool kept = filter.Keep(event);
    gst_event_unref(event);
    return kept;
  }
  GstBundleEventFilter filter;
};

TEST_F(GstBundleEventFilterTest, PassesChangesAndDropsRepeats) {
  EXPECT_TRUE(Keep(Segment(0)));
  EXPECT_FALSE(Keep(Segment(0)));
  EXPECT_TRUE(Keep(Segment(5)));
  EXPECT_TRUE(Keep(Segment(0)));
  EXPECT_TRUE(Keep(Tos("0")));
  EXPECT_TRUE(Keep(Tos("1")));
  EXPECT_FALSE(Keep(Tos("0")));
  // Other custom events and events of other types always pass.
  EXPECT_TRUE(Keep(gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_STICKY, gst_structure_new_empty("Other"))));
  EXPECT_TRUE(Keep(gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_STICKY, gst_structure_new_empty("Other"))));
  EXPECT_TRUE(Keep(gst_event_new_eos()));
  // A flush clears the segment downstream: the same segment and updates go again.
  EXPECT_TRUE(Keep(gst_event_new_flush_stop(TRUE)));
  EXPECT_TRUE(Keep(Segment(0)));
  EXPECT_TRUE(Keep(Tos("0")));
}

// Against passing everything: after every event the segment downstream is the last one sent, and every media id
// sent since the last flush has had its update passed.
TEST_F(GstBundleEventFilterTest, MatchesPassingEverythingOnRandomStreams) {
  std::mt19937 random(7);
  GstSegment sent, passed;
  gst_segment_init(&sent, GST_FORMAT_UNDEFINED);
  gst_segment_init(&passed, GST_FORMAT_UNDEFINED);
  std::set<std::string> midsSent, midsPassed;
  int dropped = 0;
  for (int i = 0; i < 2000; ++i) {
    const int what = static_cast<int>(random() % 10);
    if (what < 5) {
      GstEvent* event = Segment((random() % 3) * GST_SECOND);
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      gst_segment_copy_into(segment, &sent);
      if (filter.Keep(event))
        gst_segment_copy_into(segment, &passed);
      else
        ++dropped;
      gst_event_unref(event);
      ASSERT_TRUE(gst_segment_is_equal(&sent, &passed)) << i;
    } else if (what < 9) {
      const std::string mid = std::to_string(random() % 4);
      midsSent.insert(mid);
      if (Keep(Tos(mid))) midsPassed.insert(mid);
      ASSERT_EQ(midsSent, midsPassed) << i;
    } else {
      ASSERT_TRUE(Keep(gst_event_new_flush_stop(TRUE)));
      gst_segment_init(&passed, GST_FORMAT_UNDEFINED);
      midsSent.clear();
      midsPassed.clear();
    }
  }
  EXPECT_GT(dropped, 100);  // the repeats were there to drop
}

}  // namespace
}  // namespace engine::gst
