#ifndef GAME_SHELL_H
#define GAME_SHELL_H

#include <cstddef>
#include <string>

#include "PlatformServices.h"

class BlaRenderer;
class MyBlaPlayer;

// The one application object the platform drives: it installs the engine
// context, configures GL, owns the player, steps and draws it every frame
// and turns touches into the player's single mouse.
class GameShell : public platform::IApplication {
public:
    // Hosts that want the player's traces and errors (the desktop player)
    // make their own MyBlaPlayer subclass; everything else stays the same.
    typedef MyBlaPlayer* (*PlayerFactory)(void* owner);

    GameShell();
    ~GameShell() override;

    // The process's shell (a static object registered with the platform).
    static GameShell* GetInstance();
    // The process's renderer, handed to the player every frame.
    static BlaRenderer& GetRenderer();

    void ApplyGLDefaults() override;
    // The GL state the shell draws with, in the order it sets it: an
    // orthographic projection over width x height points, then blending,
    // depth, the clear colour, the three client arrays and texturing. Code that
    // draws without a shell (tests, benchmarks) sets up the same state with these.
    static void ApplyProjection(float width, float height);
    static void ApplyDrawingState();
    bool StartUp() override;
    void SurfaceRestored() override;
    void Frame(float elapsedSeconds) override;
    void TouchesBegan(const platform::TouchList& touches) override;
    void TouchesMoved(const platform::TouchList& touches) override;
    void TouchesEnded(const platform::TouchList& touches) override;
    void TouchesCancelled(const platform::TouchList& touches) override;
    void EnterForeground() override;
    void EnterBackground() override;
    void AccelerometerSample(float x, float y, float z, long long timestamp) override;
    void ReleaseGame() override { DestroyPlayer(); }
    void KeyChanged(int keyCode, bool down) override;
    void RightButton(float x, float y, bool down) override;

    int loadPlayer(const char* name);
    // Rebuilds the game from the first document, as at start-up, after its
    // package changed: the player goes, the texture and font caches start
    // afresh (so changed images, packs and fonts are read again) and a new
    // player loads. The view and its GL context stay.
    void ReloadGame();

    MyBlaPlayer* GetPlayer() const { return player_; }
    // How many frames drew a picture so far. A frame between two ticks draws
    // nothing; a double-buffered host must not present such a frame, since its
    // back buffer does not hold the previous picture.
    unsigned long GetDrawnFrames() const { return drawnFrames_; }

    // Deletes the player while the GL context and the caches it uses still
    // exist; hosts call it before they tear the surface down. Static
    // destruction order across libraries is not something to rely on.
    void DestroyPlayer();

    // Deferred present: a frame's picture is handed to the rasteriser at the
    // end of the frame and shown during the next one, after that frame's
    // scripts ran, so a threaded rasteriser draws while the scripts run. The
    // host then leaves the swap to the shell (one frame of latency).
    void SetDeferredPresent(bool deferred) { deferredPresent_ = deferred; }
    bool IsDeferredPresent() const { return deferredPresent_; }
    // Shows the picture a deferred frame left waiting; false when none waits.
    bool PresentPending();

    // Must be set before start-up; null restores the plain MyBlaPlayer.
    void SetPlayerFactory(PlayerFactory factory) { factory_ = factory; }
    // The document start-up plays, "velmora.bla" unless a host names another
    // (the desktop player playing one document file). Set before start-up.
    void SetFirstDocument(const char* name);
    const char* GetFirstDocument() const { return firstDocument_.c_str(); }

    // Script limits, applied to the current player and every later one. The
    // memory limit is in bytes (0: none; the default is las::kDefaultMemoryLimit).
    // The timeout is in seconds of one call into scripts (0: no watchdog, the
    // default; a device has its own).
    void SetScriptMemoryLimit(size_t bytes);
    void SetScriptTimeout(double seconds);

    // Letterboxing: the background rectangle keeps its aspect ratio, scaled
    // as large as the surface allows and centred; the bars stay black. Off,
    // the rectangle is stretched over the whole surface (the device's way).
    void SetFitToSurface(bool fit);
    bool GetFitToSurface() const { return fit_; }

    // What the last frame cost, in milliseconds, split into the player's
    // tick (Run), its Render and the renderer's Flush. A frame between two
    // ticks draws nothing and has only the tick's cost.
    struct FrameCost {
        double tickMs = 0.0;
        double renderMs = 0.0;
        double flushMs = 0.0;
        bool drew = false;
    };
    const FrameCost& GetLastFrameCost() const { return cost_; }

private:
    void RunFrame(float elapsedSeconds);
    void AbandonFrame();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    void ApplyViewportMapping();
    void SetMouseFromTouches(const platform::TouchList& touches, bool down);
    // The touch's position in GL pixels, as the mouse gets it.
    void ToGLPixels(const platform::Touch& touch, float& x, float& y) const;
    void ViewToGLPixels(float viewX, float viewY, float& x, float& y) const;
    // The surface rectangle the background rectangle is mapped to.
    void GetStageRect(float& x, float& y, float& width, float& height) const;

    MyBlaPlayer* player_;
    PlayerFactory factory_;
    unsigned long drawnFrames_;
    bool deferredPresent_;
    bool presentPending_;
    size_t scriptMemoryLimit_;
    std::string firstDocument_;
    bool fit_;
    FrameCost cost_;
};

#endif
