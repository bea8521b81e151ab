/*
 * Scores one match result as experience and as rank points, in two functions without shared state
 * that each settle the place first, pick a placement amount from it, then add a capped share per
 * kill.
 */
#include "backend/service/Progression.h"

#include <algorithm>

namespace Zor::Backend::Service {

std::int64_t Progression::ExperienceFor(bool won, std::int64_t kills, std::int64_t placement)
{
    const std::int64_t place = won ? 1 : std::max<std::int64_t>(placement, 1);
    std::int64_t bonus = 0;
    if (place == 1) {
        bonus = 400;
    } else if (place <= 5) {
        bonus = 200;
    } else if (place <= 10) {
        bonus = 100;
    }
    // Clamping before multiplying keeps negative or huge counts harmless: 2 kills in 5th place
    // give 100 + 100 + 200 = 400.
    return 100 + 50 * std::clamp<std::int64_t>(kills, 0, 20) + bonus;
}

std::int64_t Progression::RankPointsFor(bool won, std::int64_t kills, std::int64_t placement)
{
    const std::int64_t place = won ? 1 : std::max<std::int64_t>(placement, 1);
    std::int64_t points = -10;
    if (place == 1) {
        points = 30;
    } else if (place <= 5) {
        points = 15;
    } else if (place <= 10) {
        points = 5;
    } else if (place <= 20) {
        points = 0;
    }
    // Can be negative: 21st place with 3 kills gives -10 + 6 = -4.
    return points + 2 * std::clamp<std::int64_t>(kills, 0, 10);
}

} // namespace Zor::Backend::Service
