/*
 * Keeps the process-wide pointers that connect the runtime to its host: the application, the view,
 * the services and the log. They are borrowed and not deleted here, so whoever registers an object
 * must keep it alive while it is registered. A view is first registered by the host and becomes
 * the current one only when attached. The image code at the top manages its own buffer instead.
 */
#include "PlatformServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "BooAssert.h"

namespace platform {

namespace {

// Plain pointers, constant-initialised: static objects (the shell) register
// themselves while the library loads, in any order.
IApplication* g_application = nullptr;
IJniHost* g_jniHost = nullptr;
// The view the host has announced; g_view below is the one attached. DetachGLView clears only
// g_view, so the same host view can be attached again.
IGLView* g_hostView = nullptr;
IGLView* g_view = nullptr;
IImageDecoder* g_decoder = nullptr;
ITextureService* g_textures = nullptr;
ISoundEngine* g_sound = nullptr;
ILog* g_log = nullptr;
IImageDecoder* g_defaultDecoder = nullptr;
ITextureService* g_defaultTextures = nullptr;
ISoundEngine* g_defaultSound = nullptr;

void WriteLog(LogPriority priority, const char* tag, const char* format, va_list args)
{
    if (!g_log)
        return;
    // The platform log truncates long lines as well; one line never needs more.
    char line[1024];
    // Cuts the text at 1023 characters and ends it with a NUL.
    vsnprintf(line, sizeof(line), format, args);
    g_log->Write(priority, tag ? tag : "", line);
}

}  // namespace

bool Image::Reset(int width, int height, bool hasAlpha, int bitsPerComponent, bool premultiplied)
{
    BOO_ASSERT(width >= 0 && height >= 0);
    width_ = width;
    height_ = height;
    hasAlpha_ = hasAlpha;
    bitsPerComponent_ = bitsPerComponent;
    premultiplied_ = premultiplied;
    // Uses the fields set above: 2 x 3 pixels give 24 bytes with alpha, 18 without.
    const size_t size = GetDataSize();
    // The nothrow form yields null on failure, which the check below can handle. A zero size keeps
    // a null buffer and still succeeds.
    data_.reset(size ? new (std::nothrow) unsigned char[size] : nullptr);
    if (size && !data_) {
        // Resets the shape too, so GetDataSize agrees with the missing buffer.
        Clear();
        return false;
    }
    if (size)
        memset(data_.get(), 0, size);
    return true;
}

void Image::Clear()
{
    data_.reset();
    width_ = height_ = 0;
    hasAlpha_ = false;
    bitsPerComponent_ = 0;
    premultiplied_ = false;
}

void SetApplication(IApplication* application)
{
    g_application = application;
}
IApplication* GetApplication()
{
    return g_application;
}

void SetJniHost(IJniHost* host)
{
    g_jniHost = host;
}
IJniHost* GetJniHost()
{
    return g_jniHost;
}

void RegisterHostView(IGLView* view)
{
    g_hostView = view;
}

IGLView* CreateGLView()
{
    BOO_ASSERT(g_hostView);
    return g_hostView;
}

void AttachGLView(IGLView* view)
{
    BOO_ASSERT(view);
    // Stored before ApplyGLDefaults runs, so the application can already reach the view through
    // GetGLView.
    g_view = view;
    float width = 0.0f, height = 0.0f;
    view->GetFrameSize(width, height);
    view->SetDesignSize(width, height);
    if (g_application)
        g_application->ApplyGLDefaults();
}

IGLView* GetGLView()
{
    return g_view;
}

void DetachGLView()
{
    g_view = nullptr;
}

void MainLoop(float elapsedSeconds)
{
    if (g_application)
        g_application->Frame(elapsedSeconds);
}

void LogPrint(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLog(kLogDebug, tag, format, args);
    va_end(args);
}

void LogPrintPriority(LogPriority priority, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLog(priority, tag, format, args);
    va_end(args);
}

void SetImageDecoder(IImageDecoder* decoder)
{
    g_decoder = decoder;
}
void SetTextureService(ITextureService* service)
{
    g_textures = service;
}
void SetSoundEngine(ISoundEngine* engine)
{
    g_sound = engine;
}
void SetLog(ILog* log)
{
    g_log = log;
}

IImageDecoder* GetImageDecoder()
{
    // An installed decoder wins over the default; installing null brings the default back.
    IImageDecoder* decoder = g_decoder ? g_decoder : g_defaultDecoder;
    BOO_ASSERT(decoder);
    return decoder;
}

ITextureService* GetTextureService()
{
    ITextureService* textures = g_textures ? g_textures : g_defaultTextures;
    BOO_ASSERT(textures);
    return textures;
}

ISoundEngine* GetSoundEngine()
{
    ISoundEngine* sound = g_sound ? g_sound : g_defaultSound;
    BOO_ASSERT(sound);
    return sound;
}

void SetDefaultServices(IImageDecoder* decoder, ITextureService* textures, ISoundEngine* sound)
{
    g_defaultDecoder = decoder;
    g_defaultTextures = textures;
    g_defaultSound = sound;
}

ILog* GetLog()
{
    return g_log;
}

}  // namespace platform
