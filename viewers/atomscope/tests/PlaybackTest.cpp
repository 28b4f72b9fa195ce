#include "atomscope/Playback.h"

#include <gtest/gtest.h>

#include <vector>

using velt::atomscope::Playback;

namespace {

// The steps shown until playback stops or `limit` ticks have passed.
std::vector<int> PlayTicks(Playback& p, int storedSteps, int limit)
{
    std::vector<int> shown;
    for (int i = 0; i < limit; ++i) {
        const int step = p.Tick(storedSteps);
        if (step < 0)
            break;
        shown.push_back(step);
    }
    return shown;
}

} // namespace

TEST(Playback, StepsShownByStateAndEndMode)
{
    const struct {
        const char* what;
        Playback::State state;
        int endMode;
        int from;
        int skip;
        int limit;
        std::vector<int> shown;
        Playback::State after;
    } cases[] = {
        {"forward, stop", Playback::Forward, 0, 0, 2, 20, {0, 1, 2, 3, 4, 5}, Playback::Stopped},
        {"forward, wrap", Playback::Forward, 1, 0, 2, 14, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1},
         Playback::Forward},
        {"forward, reverse once", Playback::Forward, 2, 0, 2, 30, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0},
         Playback::Stopped},
        {"forward, reverse always", Playback::Forward, 3, 3, 2, 10, {3, 4, 5, 5, 4, 3, 2, 1, 0, 0},
         Playback::Forward},
        {"fast forward skip 2", Playback::FastForward, 0, 0, 2, 20, {0, 2, 4, 5}, Playback::Stopped},
        {"fast forward, reverse once", Playback::FastForward, 2, 1, 3, 20, {1, 4, 5, 5, 2, 0}, Playback::Stopped},
        {"backward, stop", Playback::Backward, 0, 2, 2, 20, {2, 1, 0}, Playback::Stopped},
        {"backward, wrap", Playback::Backward, 1, 1, 2, 5, {1, 0, 5, 4, 3}, Playback::Backward},
        {"backward, reverse always", Playback::Backward, 3, 1, 2, 5, {1, 0, 0, 1, 2}, Playback::Forward},
        {"fast backward skip 2", Playback::FastBackward, 0, 5, 2, 20, {5, 3, 1, 0}, Playback::Stopped},
        {"fast backward, wrap", Playback::FastBackward, 1, 1, 2, 4, {1, 0, 5, 3}, Playback::FastBackward},
    };
    for (const auto& c : cases) {
        Playback p;
        p.endMode = c.endMode;
        p.skip = c.skip;
        ASSERT_TRUE(p.Start(c.state, c.from)) << c.what;
        EXPECT_EQ(PlayTicks(p, 5, c.limit), c.shown) << c.what;
        EXPECT_EQ(p.GetState(), c.after) << c.what;
    }
}

TEST(Playback, StartingTheRunningStateAgainChangesNothingAndStopEndsTicks)
{
    Playback p;
    EXPECT_EQ(p.Tick(5), -1);
    ASSERT_TRUE(p.Start(Playback::Forward, 0));
    EXPECT_EQ(p.Tick(5), 0);
    EXPECT_EQ(p.Tick(5), 1);
    EXPECT_FALSE(p.Start(Playback::Forward, 4));
    EXPECT_EQ(p.Tick(5), 2);
    // Another direction goes on from the slider's step.
    EXPECT_TRUE(p.Start(Playback::Backward, 2));
    EXPECT_EQ(p.Tick(5), 2);
    EXPECT_EQ(p.Tick(5), 1);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.Tick(5), -1);
    // A trajectory without stored steps shows its initial configuration only.
    ASSERT_TRUE(p.Start(Playback::FastForward, 0));
    EXPECT_EQ(PlayTicks(p, 0, 5), std::vector<int> {0});
}
