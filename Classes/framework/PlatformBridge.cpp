/*
 * Passes host events on to the registered application and keeps the state they need: the attached
 * view and a table of live touches. A touch is allocated when its finger goes down, updated in
 * place while it moves, and deleted once the application has been told that it ended or was
 * cancelled. Surface calls create the view the first time and only resize it afterwards. Without
 * an application, events still update the view and the touch table.
 */
#include "PlatformBridge.h"

#include "BooAssert.h"
#include "JniHelper.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"

namespace bridge {

namespace {

const char kTag[] = "main";

// Indexed by pointer id; a slot holds the touch while its finger is down.
platform::Touch* g_touches[kMaxTouches] = {};

bool ValidId(int id)
{
    return id >= 0 && id < kMaxTouches;
}

// View pixels to view points. The view is created at the surface size, so
// this is the identity here, but the conversion belongs to the path.
void ToViewPoints(float x, float y, float& outX, float& outY)
{
    float originX = 0.0f, originY = 0.0f, scale = 1.0f;
    if (platform::IGLView* view = platform::GetGLView()) {
        view->GetViewportOrigin(originX, originY);
        scale = view->GetScreenScaleFactor();
    }
    // A zero scale would turn positions into infinities or NaN, so it counts as 1.
    if (scale == 0.0f)
        scale = 1.0f;
    // With origin 10 and scale 2, view pixel 110 becomes point (110 - 10) / 2 = 50.
    outX = (x - originX) / scale;
    outY = (y - originY) / scale;
}

platform::IApplication* App()
{
    return platform::GetApplication();
}

// Creates the host's view at the given size and attaches it; attaching
// applies the GL defaults once.
platform::IGLView* CreateAndAttachView(int width, int height)
{
    platform::IGLView* view = platform::CreateGLView();
    // The frame size must be set before attaching, because AttachGLView copies it into the design
    // size.
    view->SetFrameSize(float(width), float(height));
    platform::AttachGLView(view);
    return view;
}

}  // namespace

void SetPaths(const char* packageName, const char* packagePath, long archiveOffset)
{
    SetResourcePath(packagePath, archiveOffset);
    setPackageNameJNI(packageName);
}

void SurfaceCreated(int width, int height)
{
    platform::IApplication* app = App();
    if (platform::IGLView* view = platform::GetGLView()) {
        view->SetFrameSize(float(width), float(height));
        if (app) {
            app->ApplyGLDefaults();
            app->SurfaceRestored();
        }
        return;
    }
    CreateAndAttachView(width, height);
    SetRelativePath("assets");
    if (app) {
        app->ApplyGLDefaults();
        app->StartUp();
    }
}

void SurfaceChanged(int width, int height)
{
    if (platform::IGLView* view = platform::GetGLView()) {
        view->SetFrameSize(float(width), float(height));
        if (platform::IApplication* app = App())
            app->ApplyGLDefaults();
        return;
    }
    // The first surface's steps, all but the start-up: that waits for the
    // surface-created call, which then finds the view and only restores.
    CreateAndAttachView(width, height);
    SetRelativePath("assets");
    if (platform::IApplication* app = App())
        app->ApplyGLDefaults();
}

void Frame(long long elapsedMilliseconds)
{
    // Milliseconds to seconds: 16 becomes 0.016.
    platform::MainLoop(float(elapsedMilliseconds) / 1000.0);
}

void Pause()
{
    if (platform::IApplication* app = App())
        app->EnterBackground();
}

void Resume()
{
    // A resume before the first surface is dropped, so the application does not enter the
    // foreground without a view.
    if (!platform::GetGLView())
        return;
    if (platform::IApplication* app = App())
        app->EnterForeground();
}

void TouchBegan(int id, float x, float y)
{
    // A second down for a live id is ignored; overwriting the slot would leak the first touch and
    // lose its position history.
    if (!ValidId(id) || g_touches[id])
        return;
    float px = 0.0f, py = 0.0f;
    ToViewPoints(x, y, px, py);
    platform::Touch* touch = new platform::Touch(id, px, py);
    g_touches[id] = touch;
    if (platform::IApplication* app = App())
        app->TouchesBegan(platform::TouchList(1, touch));
}

void TouchEnded(int id, float x, float y)
{
    if (!ValidId(id) || !g_touches[id]) {
        platform::LogPrint(kTag, "Ending touches with id: %d error", id);
        return;
    }
    platform::LogPrint(kTag, "Ending touches with id: %d, x=%f, y=%f", id, x, y);
    platform::Touch* touch = g_touches[id];
    float px = 0.0f, py = 0.0f;
    ToViewPoints(x, y, px, py);
    touch->SetLocation(px, py);
    // The slot is freed before the callback, so IsTouchDown already reports false there. The
    // object itself lives until the delete below, so the application must not keep the pointer.
    g_touches[id] = nullptr;
    if (platform::IApplication* app = App())
        app->TouchesEnded(platform::TouchList(1, touch));
    delete touch;
}

void TouchesMoved(int count, const int* ids, const float* xs, const float* ys)
{
    // Null arrays are allowed only with a count of zero or less; the loop is then skipped and the
    // application receives an empty list.
    BOO_ASSERT(count <= 0 || (ids && xs && ys));
    platform::TouchList list;
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        platform::LogPrint(kTag, "Moving touches with id: %d, x=%f, y=%f", id, xs[i], ys[i]);
        if (!ValidId(id) || !g_touches[id]) {
            // One stale pointer spoils the whole event: the platform and the
            // table disagree, so nothing of it is trusted.
            platform::LogPrint(kTag, "Moving touches with id: %d error", id);
            return;
        }
        float px = 0.0f, py = 0.0f;
        ToViewPoints(xs[i], ys[i], px, py);
        g_touches[id]->SetLocation(px, py);
        list.push_back(g_touches[id]);
    }
    if (platform::IApplication* app = App())
        app->TouchesMoved(list);
}

void TouchesCancelled(int count, const int* ids, const float* xs, const float* ys)
{
    BOO_ASSERT(count <= 0 || (ids && xs && ys));
    platform::TouchList list;
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        // An unknown id is skipped and does not end the event as in TouchesMoved, so the remaining
        // fingers are still released.
        if (!ValidId(id) || !g_touches[id])
            continue;
        float px = 0.0f, py = 0.0f;
        ToViewPoints(xs[i], ys[i], px, py);
        g_touches[id]->SetLocation(px, py);
        list.push_back(g_touches[id]);
        // Clearing the slot here also guards against a repeated id: for ids {2, 2} the second pass
        // finds an empty slot, so the touch is listed and deleted once.
        g_touches[id] = nullptr;
    }
    if (platform::IApplication* app = App())
        app->TouchesCancelled(list);
    for (platform::Touch* touch : list)
        delete touch;
}

bool KeyDown(int)
{
    return false;
}

void KeyChanged(int keyCode, bool down)
{
    if (platform::IApplication* app = App())
        app->KeyChanged(keyCode, down);
}

void RightButton(float x, float y, bool down)
{
    float px = 0.0f, py = 0.0f;
    ToViewPoints(x, y, px, py);
    if (platform::IApplication* app = App())
        app->RightButton(px, py, down);
}

void AccelerometerSample(float x, float y, float z, long long timestamp)
{
    float px = 0.0f, py = 0.0f;
    ToViewPoints(x, y, px, py);
    if (platform::IApplication* app = App())
        app->AccelerometerSample(px, py, z, timestamp);
}

bool IsTouchDown(int id)
{
    return ValidId(id) && g_touches[id] != nullptr;
}

void ResetTouches()
{
    // The loop variable is a reference, so the null reaches the table itself; otherwise stale
    // pointers would make TouchBegan ignore those ids. Deleting an empty slot is harmless.
    for (platform::Touch*& touch : g_touches) {
        delete touch;
        touch = nullptr;
    }
}

}  // namespace bridge
