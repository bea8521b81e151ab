/*
 * Checks the edge rules of Rect containment and overlap, the derived center and maximum, and a
 * rectangle with negative size.
 */
#include "engine/math/Rect.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Rect, ContainsIncludesMinEdgesAndExcludesMaxEdges) {
  const Rect r(10, 20, 100, 50);
  EXPECT_TRUE(r.Contains(Vector2(10, 20)));
  EXPECT_FALSE(r.Contains(Vector2(110, 30)));
  EXPECT_FALSE(r.Contains(Vector2(50, 70)));
  EXPECT_EQ(r.center(), Vector2(60, 45));
  EXPECT_EQ(r.xMax(), 110.0f);
  EXPECT_TRUE(r.Overlaps(Rect(100, 60, 50, 50)));
  EXPECT_FALSE(r.Overlaps(Rect(110, 20, 5, 5)));  // touching edges share no area
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
  // Both sizes are negative, so the covered span runs from 5 to 10.
  EXPECT_TRUE(Rect(10, 10, -5, -5).Contains(Vector2(7, 7)));
}

}  // namespace
}  // namespace engine
