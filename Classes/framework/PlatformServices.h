#ifndef PLATFORM_SERVICES_H
#define PLATFORM_SERVICES_H

// The platform layer the runtime stands on: the GL view (with the application
// object the platform drives), the image decoder, the texture service, the
// sound engine and the log. Only these interfaces are visible to the engine;
// platform/<os>/ implements them and installs its implementations here. Every
// call comes on the GL rendering thread.

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Touches and the application object

// One finger on the screen. The bridge keeps it while the finger is down and
// moves it with SetLocation; positions are view points, origin top left.
class Touch {
public:
    explicit Touch(int id = 0, float x = 0.0f, float y = 0.0f) : id_(id), x_(x), y_(y), prevX_(x), prevY_(y) { }

    int GetId() const { return id_; }
    // Moves the touch; the old position becomes the previous one.
    void SetLocation(float x, float y)
    {
        prevX_ = x_;
        prevY_ = y_;
        x_ = x;
        y_ = y;
    }
    // The location of the touch in the view, in view points.
    void GetLocationInView(float& x, float& y) const
    {
        x = x_;
        y = y_;
    }
    void GetPreviousLocationInView(float& x, float& y) const
    {
        x = prevX_;
        y = prevY_;
    }

private:
    int id_;
    float x_, y_;
    float prevX_, prevY_;
};

// Touches affected by one event, in the order the platform reported them.
typedef std::vector<Touch*> TouchList;

// The one object the platform drives (the game shell).
class IApplication {
public:
    virtual ~IApplication() { }
    // Surface created, re-created or resized; also once from AttachGLView.
    virtual void ApplyGLDefaults() = 0;
    // Once, after the first surface exists and the GL defaults were applied.
    virtual bool StartUp() = 0;
    // The surface was re-created after a loss: every GL name is gone.
    virtual void SurfaceRestored() = 0;
    virtual void Frame(float elapsedSeconds) = 0;
    virtual void TouchesBegan(const TouchList& touches) = 0;
    virtual void TouchesMoved(const TouchList& touches) = 0;
    virtual void TouchesEnded(const TouchList& touches) = 0;
    virtual void TouchesCancelled(const TouchList& touches) = 0;
    virtual void EnterForeground() = 0;
    virtual void EnterBackground() = 0;
    virtual void AccelerometerSample(float x, float y, float z, long long timestamp) = 0;
    // The process is going away: release the game while the GL context and
    // the caches it uses still exist.
    virtual void ReleaseGame() { }
    // A key of a host with a keyboard, as a code of the scripts' key table
    // (Windows virtual-key codes). Hosts without one never call it.
    virtual void KeyChanged(int keyCode, bool down)
    {
        (void)keyCode;
        (void)down;
    }
    // The second mouse button of a desktop host, at (x, y) in view points.
    virtual void RightButton(float x, float y, bool down)
    {
        (void)x;
        (void)y;
        (void)down;
    }
};

// ---------------------------------------------------------------------------
// GL view service

// The GL surface as the runtime sees it. A view is created with its design
// size equal to the frame size of that moment; the design size (size in
// points) stays, the frame size (size in pixels) follows the surface.
class IGLView {
public:
    virtual ~IGLView() { }
    virtual void SetFrameSize(float width, float height) = 0;
    // Fixes the size in points; AttachGLView passes the frame size.
    virtual void SetDesignSize(float width, float height) = 0;
    virtual void GetFrameSize(float& width, float& height) const = 0;     // pixels
    virtual void GetSizeInPoints(float& width, float& height) const = 0;  // design size
    virtual void GetViewportOrigin(float& x, float& y) const = 0;
    virtual float GetScreenScaleFactor() const = 0;
    virtual float GetContentScaleFactor() const = 0;
    // The GL viewport becomes the rectangle scaled by the screen scale factor
    // and offset by the viewport origin.
    virtual void SetViewportInPoints(float x, float y, float width, float height) = 0;
    // Makes the view's context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    // Presents the frame (a no-op for an off-screen surface).
    virtual void SwapBuffers() = 0;
    // A view that presents in two steps (read the picture back, then hand it
    // to the window system) may leave the second one to this call, which the
    // shell makes once the next picture has gone to the rasteriser, so the
    // two overlap. Views that present in one step need nothing here.
    virtual void CompletePresent() { }
};

// The application object; the shell registers itself when it is constructed.
void SetApplication(IApplication* application);
IApplication* GetApplication();

// The host (window, pbuffer, activity) announces the view over its surface
// before the first surface call; CreateGLView hands it to the bridge.
void RegisterHostView(IGLView* view);
IGLView* CreateGLView();

// Makes view the attached view and calls the application's GL defaults. The
// view's design size is taken from its frame size at this moment.
void AttachGLView(IGLView* view);
// The attached view, or null before the first surface.
IGLView* GetGLView();
// Forgets the attached view (host teardown and tests).
void DetachGLView();

// One frame of the main loop: calls the application's Frame.
void MainLoop(float elapsedSeconds);

// What lies beneath the JNI library besides the Java side. On a device the
// Java side owns the GL surface and no host is registered; a desktop JVM has
// no surface, so the platform registers a host that makes one of the size the
// Java renderer reports.
class IJniHost {
public:
    virtual ~IJniHost() { }
    // When the library is loaded; installs the host's services.
    virtual void Start() = 0;
    // Before the bridge's surface calls; false when no surface can be made.
    virtual bool SurfaceCreated(int width, int height) = 0;
    virtual bool SurfaceChanged(int width, int height) = 0;
};
void SetJniHost(IJniHost* host);
IJniHost* GetJniHost();  // null on a device

// ---------------------------------------------------------------------------
// Image decoder

enum ImageFormat {
    kImageFormatPng = 0,
};

// A decoded image: rows top to bottom, no padding between rows. With alpha,
// 4 bytes per pixel (R, G, B, A) with the colour premultiplied; without, 3
// bytes per pixel (R, G, B).
class Image {
public:
    Image() : width_(0), height_(0), hasAlpha_(false), bitsPerComponent_(0), premultiplied_(false) { }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool HasAlpha() const { return hasAlpha_; }
    int GetBitsPerComponent() const { return bitsPerComponent_; }
    bool IsPremultipliedAlpha() const { return premultiplied_; }
    int GetBytesPerPixel() const { return hasAlpha_ ? 4 : 3; }
    const unsigned char* GetData() const { return data_.get(); }
    unsigned char* GetData() { return data_.get(); }
    size_t GetDataSize() const { return size_t(width_) * size_t(height_) * size_t(GetBytesPerPixel()); }

    // Replaces the content with a zeroed buffer of the given shape; false
    // (and an empty image) when the memory cannot be had.
    bool Reset(int width, int height, bool hasAlpha, int bitsPerComponent, bool premultiplied);
    void Clear();

private:
    std::unique_ptr<unsigned char[]> data_;
    int width_, height_;
    bool hasAlpha_;
    int bitsPerComponent_;
    bool premultiplied_;
};

class IImageDecoder {
public:
    virtual ~IImageDecoder() { }
    // path is package-relative (no leading '/'); the whole file is read
    // through the resource files. Returns false for anything undecodable.
    virtual bool DecodeImageFile(const char* path, ImageFormat format, Image& image) = 0;
};

// ---------------------------------------------------------------------------
// Texture service

// One GL texture made from a decoded image; deleting it deletes the GL name.
class ITexture {
public:
    virtual ~ITexture() { }
    virtual void GetContentSizeInPixels(float& width, float& height) const = 0;
    // Width and height of the power-of-two texture.
    virtual unsigned int GetPixelsWide() const = 0;
    virtual unsigned int GetPixelsHigh() const = 0;
    // Image width / texture width and image height / texture height.
    virtual float GetMaxS() const = 0;
    virtual float GetMaxT() const = 0;
    virtual unsigned int GetName() const = 0;
};

class ITextureService {
public:
    virtual ~ITextureService() { }
    // A new texture, owned by the caller, or null when the image cannot be
    // uploaded (for example larger than the GL maximum texture size).
    virtual ITexture* CreateTexture(const Image& image) = 0;
};

// ---------------------------------------------------------------------------
// Sound engine service; paths are package-relative ("media/sound/...").

class ISoundEngine {
public:
    virtual ~ISoundEngine() { }
    virtual void PreloadEffect(const char* path) = 0;
    virtual unsigned int PlayEffect(const char* path) = 0;
    virtual void UnloadEffect(const char* path) = 0;
    // One music channel: new music replaces what is playing.
    virtual void PlayBackgroundMusic(const char* path, bool loop) = 0;
    virtual void StopBackgroundMusic(bool releaseData) = 0;
    virtual void PauseBackgroundMusic() = 0;
    virtual void ResumeBackgroundMusic() = 0;
};

// ---------------------------------------------------------------------------
// Log

enum LogPriority {
    kLogVerbose = 2,
    kLogDebug = 3,
    kLogInfo = 4,
    kLogWarn = 5,
    kLogError = 6,
};

class ILog {
public:
    virtual ~ILog() { }
    virtual void Write(LogPriority priority, const char* tag, const char* message) = 0;
};

// Formats and writes one line at debug priority; dropped when no log is installed.
void LogPrint(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogPrintPriority(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------
// Installed services. The platform installs them before the first entry point.
// A platform may also register defaults that the getters hand out while no
// service of their kind is installed; without them, a getter used before its
// service is installed is a programming error.

void SetImageDecoder(IImageDecoder* decoder);
void SetTextureService(ITextureService* service);
void SetSoundEngine(ISoundEngine* engine);
void SetLog(ILog* log);

IImageDecoder* GetImageDecoder();
ITextureService* GetTextureService();
ISoundEngine* GetSoundEngine();
ILog* GetLog();  // may be null

void SetDefaultServices(IImageDecoder* decoder, ITextureService* textures, ISoundEngine* sound);

}  // namespace platform

#endif
