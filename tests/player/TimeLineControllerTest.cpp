/*
 * Checks the play head by itself, without a player or a document. The controller keeps a current
 * and a next tick, a scene index, and playing and jumped flags. IncFrame takes the current tick
 * from the next one and wraps to 0 at the given length, while Goto sets both ticks to the target,
 * so the step after a jump shows the target again before moving on.
 */
#include <gtest/gtest.h>

#include "TimeLineController.h"

using bla::CTimeLineController;

TEST(TimeLineController, StartsAtTickZeroPlaying)
{
    CTimeLineController t;
    EXPECT_EQ(0, t.GetCurFrameIdx());
    EXPECT_EQ(1, t.GetNextFrameIdx());
    EXPECT_EQ(0, t.GetCurSceneIdx());
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FALSE(t.IsJumped());
}

TEST(TimeLineController, IncFrameWrapsAfterLength)
{
    CTimeLineController t;
    // With length 3 the ticks are 0, 1 and 2, so the third step passes the end: it returns false
    // and lands on 0.
    const bool results[] = {true, true, false, true};
    const int frames[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], t.IncFrame(3)) << i;
        EXPECT_EQ(frames[i], t.GetCurFrameIdx()) << i;
    }
}

TEST(TimeLineController, OneTickSceneWrapsEveryStep)
{
    CTimeLineController t;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(t.IncFrame(1));
        EXPECT_EQ(0, t.GetCurFrameIdx());
    }
}

TEST(TimeLineController, GotoZeroOnFreshControllerJumps)
{
    CTimeLineController t;
    // The current tick is 0 already, but the next one is 1, so this still counts as a jump.
    t.Goto(0);
    EXPECT_TRUE(t.IsJumped());
    EXPECT_EQ(0, t.GetCurFrameIdx());
    EXPECT_EQ(0, t.GetNextFrameIdx());
    EXPECT_TRUE(t.IncFrame(5));
    EXPECT_EQ(0, t.GetCurFrameIdx());
    EXPECT_TRUE(t.IncFrame(5));
    EXPECT_EQ(1, t.GetCurFrameIdx());
}

TEST(TimeLineController, GotoSamePositionTwiceChangesNothing)
{
    CTimeLineController t;
    t.Goto(5);
    EXPECT_TRUE(t.IsJumped());
    t.ResetJumped();
    t.Goto(5);
    EXPECT_FALSE(t.IsJumped());
    EXPECT_EQ(5, t.GetCurFrameIdx());
    EXPECT_TRUE(t.IncFrame(10));
    EXPECT_EQ(5, t.GetCurFrameIdx());
    EXPECT_TRUE(t.IncFrame(10));
    EXPECT_EQ(6, t.GetCurFrameIdx());
}

TEST(TimeLineController, StoppedIncFrameChangesNothing)
{
    CTimeLineController t;
    t.IncFrame(10);
    t.Stop();
    EXPECT_FALSE(t.IsPlaying());
    // False does not mean a wrap alone; a stopped controller returns it as well.
    EXPECT_FALSE(t.IncFrame(10));
    EXPECT_EQ(1, t.GetCurFrameIdx());
    EXPECT_EQ(2, t.GetNextFrameIdx());
    t.Play();
    EXPECT_TRUE(t.IncFrame(10));
    EXPECT_EQ(2, t.GetCurFrameIdx());
}

TEST(TimeLineController, SetCurSceneIdxKeepsNextFrame)
{
    CTimeLineController t;
    for (int i = 0; i < 4; ++i)
        t.IncFrame(10);
    // Four steps left the next tick at 5. The switch puts the current tick at 0 but keeps that 5,
    // so the following step goes from 0 to 5.
    t.SetCurSceneIdx(2);
    EXPECT_EQ(2, t.GetCurSceneIdx());
    EXPECT_EQ(0, t.GetCurFrameIdx());
    EXPECT_EQ(5, t.GetNextFrameIdx());
    t.IncFrame(10);
    EXPECT_EQ(5, t.GetCurFrameIdx());
}

TEST(TimeLineController, SetFrameLeavesNextAndJumped)
{
    CTimeLineController t;
    t.SetFrame(7);
    EXPECT_EQ(7, t.GetCurFrameIdx());
    EXPECT_EQ(1, t.GetNextFrameIdx());
    EXPECT_FALSE(t.IsJumped());
}

TEST(TimeLineController, InitResetsEverything)
{
    CTimeLineController t;
    // Moves the state away from its defaults first, so that the reset shows.
    t.Goto(4);
    t.Stop();
    t.SetCurSceneIdx(3);
    t.Init();
    EXPECT_EQ(0, t.GetCurFrameIdx());
    EXPECT_EQ(1, t.GetNextFrameIdx());
    EXPECT_EQ(0, t.GetCurSceneIdx());
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FALSE(t.IsJumped());
}
