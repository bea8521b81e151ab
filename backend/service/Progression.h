#pragma once

#include <cstdint>

namespace Zor::Backend::Service {

// Experience and rank points that one match result earns. The client derives the level from the experience
// total (experience / 1000 + 1).
//
// Experience: 100 for playing, 50 per kill (at most 20 kills count), and a placement bonus: a win 400,
// places 2-5 200, places 6-10 100, else 0.
// Rank points: a win +30, places 2-5 +15, places 6-10 +5, places 11-20 0, below 20th -10; plus 2 per kill (at
// most 10 kills count). The rank total never drops below 0, so the applied change can be smaller than this.
class Progression {
public:
    // A win counts as 1st place whatever the placement says.
    static std::int64_t ExperienceFor(bool won, std::int64_t kills, std::int64_t placement);
    static std::int64_t RankPointsFor(bool won, std::int64_t kills, std::int64_t placement);
};

} // namespace Zor::Backend::Service
