#include "backend/service/BacklogBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace Zor::Backend::Service {
namespace {

TEST(BacklogBudgetTest, TheSlowestReadersGoLargestFirstUntilTheRestFit)
{
    struct Case {
        std::vector<std::size_t> queued;
        std::size_t max;
        std::vector<std::size_t> drop;
    };
    const Case cases[] = {
        {{}, 0, {}},
        {{10, 20, 30}, 60, {}},       // exactly at the bound: nothing goes
        {{10, 20, 30}, 59, {2}},      // one byte over: the largest goes
        {{10, 30, 20, 30}, 35, {1, 3}},  // equal backlogs: the earlier first, then as many as needed
        {{0, 0, 5}, 0, {2}},          // an empty queue is never dropped
        {{7, 7, 7}, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BacklogBudget(c.max).Over(c.queued), c.drop) << "max " << c.max;
    }
}

TEST(BacklogBudgetTest, WhatStaysFitsAndNoSmallerDropWouldDo)
{
    // Against the plain rule on random backlogs: after the drops the rest fits; had the last one dropped stayed,
    // the rest would not fit; and no connection kept has more unsent bytes than one dropped.
    std::mt19937 random(37);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::size_t> queued(random() % 40);
        for (auto& q : queued) q = random() % 5 == 0 ? 0 : random() % 100'000;
        const std::size_t max = random() % 1'000'000;
        const auto drop = BacklogBudget(max).Over(queued);
        std::size_t kept = std::accumulate(queued.begin(), queued.end(), std::size_t{0});
        std::size_t smallestDropped = SIZE_MAX;
        for (const std::size_t i : drop) {
            kept -= queued[i];
            smallestDropped = std::min(smallestDropped, queued[i]);
        }
        EXPECT_LE(kept, max);
        if (!drop.empty()) {
            EXPECT_GT(kept + queued[drop.back()], max);
            for (std::size_t i = 0; i < queued.size(); ++i) {
                if (std::find(drop.begin(), drop.end(), i) == drop.end()) EXPECT_LE(queued[i], smallestDropped);
            }
        }
    }
}

} // namespace
} // namespace Zor::Backend::Service
