#include "backend/service/Progression.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

TEST(ProgressionTest, ExperienceAndRankPointsPerResult)
{
    const struct {
        bool won;
        int kills;
        int placement;
        std::int64_t xp;
        std::int64_t rank;
    } cases[] = {
        {true, 0, 1, 500, 30},       {true, 5, 9, 750, 40},  // a win is 1st whatever the placement
        {false, 0, 2, 300, 15},      {false, 2, 5, 400, 19},  {false, 0, 6, 200, 5},
        {false, 1, 10, 250, 7},      {false, 0, 11, 100, 0},  {false, 0, 20, 100, 0},
        {false, 0, 21, 100, -10},    {false, 30, 30, 1100, 10}, // kills count up to 20 (xp) and 10 (rank)
        {false, -4, 0, 500, 30},     // no negative kills; placement below 1 is 1st
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Progression::ExperienceFor(c.won, c.kills, c.placement), c.xp)
            << c.won << " " << c.kills << " " << c.placement;
        EXPECT_EQ(Progression::RankPointsFor(c.won, c.kills, c.placement), c.rank)
            << c.won << " " << c.kills << " " << c.placement;
    }
}

} // namespace
} // namespace Zor::Backend::Service
