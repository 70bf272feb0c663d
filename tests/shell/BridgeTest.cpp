// The bridge against a recording application and view: what reaches the
// shell, in which order, and what is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"

namespace {

// Each callback appends a short name to calls, so comparing that one vector checks both which
// callbacks arrived and their order.
class RecordingApp : public platform::IApplication {
public:
    std::vector<std::string> calls;
    std::vector<std::vector<int>> touchIds;
    std::vector<std::vector<float>> touchXs;
    // The negative start value tells "no frame yet" apart from a frame of zero length.
    float lastElapsed = -1.0f;

    void ApplyGLDefaults() override { calls.push_back("defaults"); }
    bool StartUp() override
    {
        calls.push_back("startup");
        return true;
    }
    void SurfaceRestored() override { calls.push_back("restored"); }
    void Frame(float elapsed) override
    {
        calls.push_back("frame");
        lastElapsed = elapsed;
    }
    // Ids and x positions are copied out during the call, so later assertions do not depend on
    // what the Touch objects hold by then. Each touch callback adds one entry to both vectors,
    // while calls also holds the other callbacks, so indexes into calls do not match indexes into
    // touchIds.
    void Record(const char* name, const platform::TouchList& list)
    {
        calls.push_back(name);
        std::vector<int> ids;
        std::vector<float> xs;
        for (platform::Touch* t : list) {
            ids.push_back(t->GetId());
            float x = 0, y = 0;
            t->GetLocationInView(x, y);
            xs.push_back(x);
        }
        touchIds.push_back(ids);
        touchXs.push_back(xs);
    }
    void TouchesBegan(const platform::TouchList& l) override { Record("began", l); }
    void TouchesMoved(const platform::TouchList& l) override { Record("moved", l); }
    void TouchesEnded(const platform::TouchList& l) override { Record("ended", l); }
    void TouchesCancelled(const platform::TouchList& l) override { Record("cancelled", l); }
    void EnterForeground() override { calls.push_back("foreground"); }
    void EnterBackground() override { calls.push_back("background"); }
    void AccelerometerSample(float, float, float, long long) override { calls.push_back("sensor"); }
};

// A view without GL: only the size bookkeeping the bridge relies on.
class FakeView : public platform::IGLView {
public:
    float fw = 0, fh = 0, dw = 0, dh = 0;
    void SetFrameSize(float w, float h) override { fw = w, fh = h; }
    void SetDesignSize(float w, float h) override { dw = w, dh = h; }
    void GetFrameSize(float& w, float& h) const override { w = fw, h = fh; }
    void GetSizeInPoints(float& w, float& h) const override { w = dw, h = dh; }
    void GetViewportOrigin(float& x, float& y) const override { x = 0, y = 0; }
    float GetScreenScaleFactor() const override { return 1.0f; }
    float GetContentScaleFactor() const override { return 1.0f; }
    void SetViewportInPoints(float, float, float, float) override { }
    bool MakeCurrent() override { return true; }
    void SwapBuffers() override { }
};

// Keeps only debug messages tagged "main". Anything else is dropped, so tests can compare lines
// exactly.
class RecordingLog : public platform::ILog {
public:
    std::vector<std::string> lines;
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        if (priority == platform::kLogDebug && std::string(tag) == "main")
            lines.push_back(message);
    }
};

class BridgeTest : public ::testing::Test {
protected:
    // Registering the view only makes it available: it is attached by the first SurfaceCreated or
    // SurfaceChanged, so a test that calls neither runs without a view.
    void SetUp() override
    {
        previous_ = platform::GetApplication();
        platform::SetApplication(&app_);
        platform::SetLog(&log_);
        platform::RegisterHostView(&view_);
    }
    // The bridge's state outlives the fixture, so it is undone here. A touch left down would make
    // the next test's begin for that pointer a repeated one, which is ignored, and a view left
    // attached would send the next SurfaceCreated down the "restored" path. The pointers to the
    // fixture's members are replaced before those members are destroyed.
    void TearDown() override
    {
        bridge::ResetTouches();
        platform::DetachGLView();
        platform::RegisterHostView(nullptr);
        platform::SetLog(nullptr);
        platform::SetApplication(previous_);
    }

    RecordingApp app_;
    FakeView view_;
    RecordingLog log_;
    platform::IApplication* previous_ = nullptr;
};

}  // namespace

TEST_F(BridgeTest, FirstSurfaceAttachesTheViewAndStartsOnce)
{
    bridge::SurfaceCreated(320, 200);
    ASSERT_EQ(platform::GetGLView(), &view_);
    EXPECT_EQ(view_.dw, 320.0f);  // designed at the frame size
    EXPECT_EQ(ResourceFiles::GetRelativePath(), "assets/");
    // One "defaults" comes from attaching the view and one from the step before start-up. The
    // second SurfaceCreated below attaches nothing, so it gives just one.
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"defaults", "defaults", "startup"}));

    app_.calls.clear();
    bridge::SurfaceCreated(640, 400);  // re-created after a loss
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"defaults", "restored"}));
    EXPECT_EQ(view_.fw, 640.0f);
    EXPECT_EQ(view_.dw, 320.0f);  // the design size stays

    app_.calls.clear();
    bridge::SurfaceChanged(800, 500);
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"defaults"}));
    EXPECT_EQ(view_.fw, 800.0f);
}

// Without a view, a changed surface goes through the first surface's steps
// (attach with its GL defaults, the "assets" folder, GL defaults again) but
// does not start the game.
TEST_F(BridgeTest, SurfaceChangedBeforeCreationAttachesWithoutStartUp)
{
    // The path outlives a test, and the one above leaves it at "assets/". Without this reset the
    // check below could pass on that leftover.
    SetRelativePath("");
    bridge::SurfaceChanged(100, 50);
    EXPECT_EQ(platform::GetGLView(), &view_);
    EXPECT_EQ(view_.dw, 100.0f);
    EXPECT_EQ(ResourceFiles::GetRelativePath(), "assets/");
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"defaults", "defaults"}));
}

TEST_F(BridgeTest, FramePassesSeconds)
{
    // Milliseconds go in and seconds come out: 33 / 1000 = 0.033.
    bridge::Frame(33);
    ASSERT_EQ(app_.calls, (std::vector<std::string> {"frame"}));
    EXPECT_FLOAT_EQ(app_.lastElapsed, 0.033f);
}

// Without a view Resume is dropped but Pause still reaches the application, so only "background"
// is recorded. SurfaceChanged then attaches the view, and the same Resume gets through.
TEST_F(BridgeTest, ResumeNeedsAView)
{
    bridge::Resume();
    bridge::Pause();
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"background"}));
    bridge::SurfaceChanged(10, 10);
    app_.calls.clear();
    bridge::Resume();
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"foreground"}));
}

// Pointer 1 began second but stands first in the arrays, so the result {1, 0} shows that the list
// follows the caller's order, not the order of ids or begins.
TEST_F(BridgeTest, MovedListKeepsArrayOrder)
{
    bridge::TouchBegan(0, 1.0f, 1.0f);
    bridge::TouchBegan(1, 2.0f, 2.0f);
    const int ids[] = {1, 0};
    const float xs[] = {10.0f, 20.0f}, ys[] = {0.0f, 0.0f};
    bridge::TouchesMoved(2, ids, xs, ys);
    ASSERT_EQ(app_.calls.back(), "moved");
    EXPECT_EQ(app_.touchIds.back(), (std::vector<int> {1, 0}));
    EXPECT_EQ(app_.touchXs.back(), (std::vector<float> {10.0f, 20.0f}));
}

// One pointer that is not down voids the whole move: pointer 0 is down, yet its new position is
// not delivered either.
TEST_F(BridgeTest, MoveWithAPointerNotDownDeliversNothing)
{
    bridge::TouchBegan(0, 1.0f, 1.0f);
    app_.calls.clear();
    log_.lines.clear();
    const int ids[] = {0, 3};
    const float xs[] = {5.0f, 6.0f}, ys[] = {7.0f, 8.0f};
    bridge::TouchesMoved(2, ids, xs, ys);
    EXPECT_TRUE(app_.calls.empty());
    // Both positions are logged before the error, so a position line does not mean that the move
    // was delivered.
    EXPECT_EQ(log_.lines, (std::vector<std::string> {"Moving touches with id: 0, x=5.000000, y=7.000000",
                                                     "Moving touches with id: 3, x=6.000000, y=8.000000",
                                                     "Moving touches with id: 3 error"}));
}

// Unlike a move, a failed end logs the error alone, without a position line.
TEST_F(BridgeTest, EndWithoutBeginLogsAndChangesNothing)
{
    bridge::TouchEnded(2, 4.0f, 5.0f);
    EXPECT_TRUE(app_.calls.empty());
    EXPECT_EQ(log_.lines, (std::vector<std::string> {"Ending touches with id: 2 error"}));
}

TEST_F(BridgeTest, EndLogsTheRawPositionAndFreesTheSlot)
{
    bridge::TouchBegan(4, 1.0f, 1.0f);
    bridge::TouchEnded(4, 4.5f, 5.25f);
    // The log was not cleared after TouchBegan, so this exact match also shows that a begin writes
    // no debug line tagged "main".
    EXPECT_EQ(log_.lines, (std::vector<std::string> {"Ending touches with id: 4, x=4.500000, y=5.250000"}));
    EXPECT_FALSE(bridge::IsTouchDown(4));
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"began", "ended"}));
    // The ended touch carries the position where it lifted, 4.5, not the 1.0 where it began.
    EXPECT_EQ(app_.touchXs.back(), (std::vector<float> {4.5f}));
    bridge::TouchBegan(4, 2.0f, 2.0f);  // the pointer can begin again
    EXPECT_TRUE(bridge::IsTouchDown(4));
}

// Ids -1 and 7 are refused without a callback. The second begin for pointer 0, at 9, arrives while
// it is still down and is dropped too.
TEST_F(BridgeTest, PointersOutsideTheTableAndRepeatedBeginsAreIgnored)
{
    bridge::TouchBegan(7, 1.0f, 1.0f);
    bridge::TouchBegan(-1, 1.0f, 1.0f);
    EXPECT_TRUE(app_.calls.empty());
    bridge::TouchBegan(0, 1.0f, 1.0f);
    bridge::TouchBegan(0, 9.0f, 9.0f);
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"began"}));
}

// A cancel skips pointers that are not down and delivers the rest, where a move would drop
// everything: {0, 1} arrives as {1}.
TEST_F(BridgeTest, CancelReportsOnlyLiveTouchesAndFreesThem)
{
    bridge::TouchBegan(1, 1.0f, 1.0f);
    app_.calls.clear();
    const int ids[] = {0, 1};
    const float xs[] = {3.0f, 4.0f}, ys[] = {0.0f, 0.0f};
    bridge::TouchesCancelled(2, ids, xs, ys);
    EXPECT_EQ(app_.calls, (std::vector<std::string> {"cancelled"}));
    EXPECT_EQ(app_.touchIds.back(), (std::vector<int> {1}));
    EXPECT_FALSE(bridge::IsTouchDown(1));
}

TEST_F(BridgeTest, KeysAreNotHandled)
{
    EXPECT_FALSE(bridge::KeyDown(4));
    EXPECT_TRUE(app_.calls.empty());
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against the child's
// stderr, so the failed assertion does not end the test run. Null arrays are accepted only when
// the count is zero or less.
TEST(BridgeDeathTest, TouchArraysMustBeGivenForTheirCount)
{
    EXPECT_DEATH(bridge::TouchesMoved(1, nullptr, nullptr, nullptr),
                 "Classes/framework/PlatformBridge:[0-9]+: .*TouchesMoved.*count <= 0 \\|\\| \\(ids && xs && ys\\)");
    EXPECT_DEATH(bridge::TouchesCancelled(2, nullptr, nullptr, nullptr), "count <= 0");
}
