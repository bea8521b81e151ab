/*
 * Checks the mask constants and bit tests at both ends of the layer range, then runs names through
 * a set, look up, clear cycle. The name test depends on its order, since each step builds on names
 * set earlier.
 */
#include "engine/physics/LayerMask.h"

#include <gmock/gmock.h>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class LayerMaskTest : public testing::EngineTest {};

TEST_F(LayerMaskTest, NothingEverythingAndContains) {
  EXPECT_EQ(LayerMask::Nothing().value, 0);
  EXPECT_EQ(LayerMask::Everything().value, -1);
  EXPECT_TRUE(LayerMask::Everything().Contains(31));
  EXPECT_FALSE(LayerMask::Nothing().Contains(0));
  EXPECT_TRUE(LayerMask(1 << 8).Contains(8));
  EXPECT_FALSE(LayerMask(1 << 8).Contains(9));
  // Everything has all 32 bits set, so only the range check in Contains can make 32 and -1 false.
  EXPECT_FALSE(LayerMask::Everything().Contains(32));
  EXPECT_FALSE(LayerMask::Everything().Contains(-1));
}

TEST_F(LayerMaskTest, NamesAndMasksByName) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::LayerToName(0), "Default");
  EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
  LayerMask::SetLayerName(8, "Player");
  LayerMask::SetLayerName(9, "Ground");
  EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
  EXPECT_EQ(LayerMask::LayerToName(9), "Ground");
  EXPECT_EQ(LayerMask::GetMask({"Player", "Ground"}).value, (1 << 8) | (1 << 9));
  // An unknown name must not spoil the known ones: bit 8 stays and the warning names the missing
  // layer.
  EXPECT_EQ(LayerMask::GetMask({"Player", "Nope"}).value, 1 << 8);
  EXPECT_TRUE(log().Contains("Nope", LogType::Warning));
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  LayerMask::SetLayerName(40, "x");
  EXPECT_TRUE(log().Contains("not in 0-31", LogType::Warning));
  LayerMask::SetLayerName(8, "");
  EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
  // Unnamed layers must not match an empty search, even just after layer 8 was cleared.
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
}

}  // namespace
}  // namespace engine
