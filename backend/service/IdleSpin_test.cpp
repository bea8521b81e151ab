#include "backend/service/IdleSpin.h"

#include <gtest/gtest.h>

#include <string>

namespace Zor::Backend::Service {
namespace {

// Plays idle moments: 'h' an allowed poll that found work, 'm' one that found nothing; returns which moments polled
// ('p') and which blocked at once ('-').
std::string Play(IdleSpin& spin, const std::string& outcomes)
{
    std::string polled;
    for (const char outcome : outcomes) {
        const bool poll = spin.ShouldPoll();
        polled += poll ? 'p' : '-';
        if (poll) {
            spin.Record(outcome == 'h');
        }
    }
    return polled;
}

TEST(IdleSpinTest, PollsWhileItPaysAndProbesNowAndThenAfterMissesInARow)
{
    struct Case {
        const char* name;
        std::string outcomes;
        std::string polled;
    };
    const Case cases[] = {
        {"busy: every poll finds work", "hhhhhhhhhh", "pppppppppp"},
        {"a hit resets the misses", "mmhmmhmm", "pppppppp"},
        {"three misses in a row then blocks, probing every 4th", "mmmmmmmmmmmm", "ppp---p---p-"},
        {"a probe that hits polls again at once", "mmmmmmhhmmmm", "ppp---ppppp-"},
        {"a probe that misses blocks again", "mmmmmmmmmm", "ppp---p---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IdleSpin spin(3, 4);
        EXPECT_EQ(Play(spin, c.outcomes), c.polled);
    }
}

TEST(IdleSpinTest, LimitsBelowOneActAsOne)
{
    IdleSpin spin(0, 0);
    EXPECT_EQ(Play(spin, "mmmhm"), "ppppp");
}

} // namespace
} // namespace Zor::Backend::Service
