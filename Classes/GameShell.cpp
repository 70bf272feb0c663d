#include "GameShell.h"

#include <GLES/gl.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "BMFontMgr.h"
#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "Context.h"
#include "LasEnvironment.h"
#include "LasState.h"
#include "MyBlaPlayer.h"
#include "MyContext.h"
#include "PhysicsModule.h"
#include "TextureMgr.h"
#include "XmlModule.h"
#include "TreeItemRoot.h"

namespace {

const char kFirstDocument[] = "velmora.bla";
const char kScriptFolder[] = "%s/media/script";
const char kCommonScriptFolder[] = "%s/media/script/common";
const float kNearPlane = -1024.0f;
const float kFarPlane = 1024.0f;

// The process's one batched renderer; it outlives the shell's use of it.
BlaRenderer g_renderer;

// The script modules every player's `require` finds without a file. Registered
// before the shell exists, so even the first player has them.
struct RegisterScriptModules {
    RegisterScriptModules()
    {
        bla::lasRegisterPreload("physics", luaopen_physics);
        bla::lasRegisterPreload("xml", luaopen_xml);
    }
} g_registerScriptModules;

// Registered with the platform while the library loads, before any entry
// point can be called.
GameShell g_gameShell;

MyBlaPlayer* CreatePlainPlayer(void* owner)
{
    return new MyBlaPlayer(owner);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string FormatFolder(const char* format, const std::string& base)
{
    // The resource path is short (empty on the device); the buffer only has
    // to hold it plus the fixed folder.
    std::string folder(base.size() + 64, '\0');
    const int length = snprintf(&folder[0], folder.size(), format, base.c_str());
    folder.resize(length > 0 ? size_t(length) : 0);
    return folder;
}

}  // namespace

// The build asks the linker for this symbol wherever the shell library is
// linked, so the registrations above are part of every program that has the
// shell, even one that calls nothing in it.
extern "C" {
extern const int velmora_game_shell_anchor;
const int velmora_game_shell_anchor = 1;
}

GameShell::GameShell()
    : player_(nullptr), factory_(nullptr), drawnFrames_(0), deferredPresent_(false), presentPending_(false),
      scriptMemoryLimit_(las::kDefaultMemoryLimit), firstDocument_(kFirstDocument), fit_(false)
{
    platform::SetApplication(this);
}

GameShell::~GameShell()
{
    delete player_;
    player_ = nullptr;
    if (platform::GetApplication() == this)
        platform::SetApplication(nullptr);
}

void GameShell::SetFirstDocument(const char* name)
{
    firstDocument_ = name && *name ? name : kFirstDocument;
}

void GameShell::DestroyPlayer()
{
    delete player_;
    player_ = nullptr;
}

GameShell* GameShell::GetInstance()
{
    return &g_gameShell;
}

BlaRenderer& GameShell::GetRenderer()
{
    return g_renderer;
}

void GameShell::ApplyProjection(float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, width, 0.0f, height, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GameShell::ApplyDrawingState()
{
    glEnable(GL_BLEND);
    glClearDepthf(1.0f);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void GameShell::ApplyGLDefaults()
{
    if (platform::IGLView* view = platform::GetGLView()) {
        float w = 0.0f, h = 0.0f;
        view->GetSizeInPoints(w, h);
        view->SetViewportInPoints(0.0f, 0.0f, w, h);
        ApplyProjection(w, h);
    }
    ApplyDrawingState();
    if (player_)
        ApplyViewportMapping();
}

bool GameShell::StartUp()
{
    CMyContext::Initialize();
    return loadPlayer(firstDocument_.c_str()) == 1;
}

int GameShell::loadPlayer(const char* name)
{
    // The shell calls this once; a second call must not leak the first player.
    delete player_;
    player_ = (factory_ ? factory_ : CreatePlainPlayer)(this);
    if (lua_State* L = player_->GetLuaState())
        las::setMemoryLimit(L, scriptMemoryLimit_);
    const std::string resourcePath = bla::GetContext()->GetResourcePath();
    player_->AddLuaPath(FormatFolder(kScriptFolder, resourcePath).c_str());
    player_->AddLuaPath(FormatFolder(kCommonScriptFolder, resourcePath).c_str());
    player_->Load(name);
    ApplyViewportMapping();
    return 1;
}

void GameShell::SetScriptMemoryLimit(size_t bytes)
{
    scriptMemoryLimit_ = bytes;
    if (player_ && player_->GetLuaState())
        las::setMemoryLimit(player_->GetLuaState(), bytes);
}

void GameShell::SetScriptTimeout(double seconds)
{
    las::setScriptTimeout(seconds);
}

void GameShell::ReloadGame()
{
    platform::GetSoundEngine()->StopBackgroundMusic(false);
    DestroyPlayer();
    // Fonts hold their pages in the texture cache: they go first.
    if (BMFontMgr::Exists())
        delete BMFontMgr::GetSingletonPtr();
    if (TextureMgr::Exists())
        delete TextureMgr::GetSingletonPtr();
    CMyContext::Initialize();
    loadPlayer(firstDocument_.c_str());
}

void GameShell::SetFitToSurface(bool fit)
{
    fit_ = fit;
    if (player_)
        ApplyViewportMapping();
}

void GameShell::GetStageRect(float& x, float& y, float& width, float& height) const
{
    float surfaceW = 0.0f, surfaceH = 0.0f;
    bla::GetContext()->GetDeviceResolution(surfaceW, surfaceH);
    x = 0.0f;
    y = 0.0f;
    width = surfaceW;
    height = surfaceH;
    if (!fit_ || !player_)
        return;
    const bla::BlaData* data = player_->GetData();
    if (!data || data->rcBack.width == 0.0f || data->rcBack.height == 0.0f)
        return;
    const float sx = surfaceW / data->rcBack.width, sy = surfaceH / data->rcBack.height;
    const float s = sx < sy ? sx : sy;
    width = data->rcBack.width * s;
    height = data->rcBack.height * s;
    x = (surfaceW - width) * 0.5f;
    y = (surfaceH - height) * 0.5f;
}

void GameShell::ApplyViewportMapping()
{
    float width = 0.0f, height = 0.0f;
    bla::GetContext()->GetDeviceResolution(width, height);
    boo::TSRECT<float> back;
    if (const bla::BlaData* data = player_->GetData())
        back = data->rcBack;
    float sx = 1.0f, sy = 1.0f;
    if (back.width != 0.0f && back.height != 0.0f) {
        sx = width / back.width;
        sy = height / back.height;
    }
    if (!fit_) {
        player_->SetViewport(boo::TPOINT<float>(sx, -sy), 0.0f, boo::TPOINT<float>(-back.x * sx, height - back.y * sy));
        return;
    }
    // GL's y grows upwards: the stage's top edge lies stageY below the
    // surface's top.
    float stageX = 0.0f, stageY = 0.0f, stageW = 0.0f, stageH = 0.0f;
    GetStageRect(stageX, stageY, stageW, stageH);
    const float s = back.width != 0.0f && back.height != 0.0f ? stageW / back.width : 1.0f;
    player_->SetViewport(boo::TPOINT<float>(s, -s), 0.0f,
                         boo::TPOINT<float>(stageX - back.x * s, height - stageY - back.y * s));
}

void GameShell::SurfaceRestored()
{
    if (TextureMgr* textures = GetTextureMgr())
        textures->InvalidateAll();
}

void GameShell::Frame(float elapsedSeconds)
{
    if (!player_)
        return;
    // Script memory has its limit, but the engine's own allocations can still
    // fail when the process runs out: the frame is abandoned and reported, and
    // the next one is tried, instead of the process ending. (Builds without
    // exceptions, the LuaJIT one, stop at the failed allocation instead.)
#if defined(__cpp_exceptions)
    try {
        RunFrame(elapsedSeconds);
    } catch (const std::bad_alloc&) {
        AbandonFrame();
    }
#else
    RunFrame(elapsedSeconds);
#endif
}

void GameShell::AbandonFrame()
{
    if (fit_)
        glDisable(GL_SCISSOR_TEST);
    player_->OnError("out of memory: the frame was abandoned");
}

void GameShell::RunFrame(float elapsedSeconds)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point tickStart = Clock::now();
    const bool stepped = player_->Run(elapsedSeconds);
    cost_.tickMs = MillisecondsSince(tickStart);
    cost_.renderMs = 0.0;
    cost_.flushMs = 0.0;
    cost_.drew = stepped;
    if (!stepped)
        return;
    // The previous picture goes out only now: its rasterisation overlapped
    // this frame's scripts, and what the view still has to do to show it
    // overlaps the rasterisation of this frame's picture.
    platform::IGLView* view = platform::GetGLView();
    const bool presenting = presentPending_ && view;
    presentPending_ = false;
    if (presenting)
        view->SwapBuffers();
    const Clock::time_point renderStart = Clock::now();
    if (fit_) {
        // The bars around the stage are black; only the stage gets the
        // shell's clear colour.
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        GetStageRect(x, y, w, h);
        float surfaceW = 0.0f, surfaceH = 0.0f;
        bla::GetContext()->GetDeviceResolution(surfaceW, surfaceH);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(x + 0.5f), GLint(surfaceH - y - h + 0.5f), GLsizei(w + 0.5f), GLsizei(h + 0.5f));
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    player_->Render(&g_renderer);
    cost_.renderMs = MillisecondsSince(renderStart);
    const Clock::time_point flushStart = Clock::now();
    g_renderer.Flush();
    if (fit_)
        glDisable(GL_SCISSOR_TEST);
    cost_.flushMs = MillisecondsSince(flushStart);
    if (deferredPresent_) {
        glFlush();
        presentPending_ = true;
    }
    if (presenting)
        view->CompletePresent();
    ++drawnFrames_;
}

bool GameShell::PresentPending()
{
    if (!presentPending_)
        return false;
    presentPending_ = false;
    platform::IGLView* view = platform::GetGLView();
    if (!view)
        return false;
    view->SwapBuffers();
    view->CompletePresent();
    return true;
}

void GameShell::ViewToGLPixels(float viewX, float viewY, float& x, float& y) const
{
    float width = 0.0f, height = 0.0f;
    bla::GetContext()->GetDeviceResolution(width, height);
    float scale = 1.0f;
    if (platform::IGLView* view = platform::GetGLView())
        scale = view->GetContentScaleFactor();
    x = viewX * scale;
    y = (height - viewY) * scale;
}

void GameShell::ToGLPixels(const platform::Touch& touch, float& x, float& y) const
{
    float viewX = 0.0f, viewY = 0.0f;
    touch.GetLocationInView(viewX, viewY);
    ViewToGLPixels(viewX, viewY, x, y);
}

void GameShell::SetMouseFromTouches(const platform::TouchList& touches, bool down)
{
    if (!player_)
        return;
    // Every finger is kept for the scripts' touch list; the mouse follows the
    // first one of the event.
    if (bla::TreeItemRoot* root = player_->GetRoot()) {
        for (const platform::Touch* touch : touches) {
            if (!touch)
                continue;
            if (down) {
                float x = 0.0f, y = 0.0f;
                ToGLPixels(*touch, x, y);
                root->SetTouch(touch->GetId(), x, y);
            } else {
                root->RemoveTouch(touch->GetId());
            }
        }
    }
    if (touches.empty() || !touches.front())
        return;
    float x = 0.0f, y = 0.0f;
    ToGLPixels(*touches.front(), x, y);
    player_->SetMouseState(x, y, down, false);
}

void GameShell::TouchesBegan(const platform::TouchList& touches)
{
    SetMouseFromTouches(touches, true);
}

void GameShell::TouchesMoved(const platform::TouchList& touches)
{
    SetMouseFromTouches(touches, true);
}

void GameShell::TouchesEnded(const platform::TouchList& touches)
{
    SetMouseFromTouches(touches, false);
}

// The mouse stays as it is; the fingers are gone all the same.
void GameShell::TouchesCancelled(const platform::TouchList& touches)
{
    if (!player_ || !player_->GetRoot())
        return;
    for (const platform::Touch* touch : touches)
        if (touch)
            player_->GetRoot()->RemoveTouch(touch->GetId());
}

void GameShell::KeyChanged(int keyCode, bool down)
{
    if (player_)
        player_->SetKeyState(keyCode, down);
}

void GameShell::RightButton(float viewX, float viewY, bool down)
{
    if (!player_ || !player_->GetRoot())
        return;
    float x = 0.0f, y = 0.0f;
    ViewToGLPixels(viewX, viewY, x, y);
    player_->SetMouseState(x, y, player_->GetRoot()->GetMouseState().down, down);
}

void GameShell::EnterForeground()
{
    platform::GetSoundEngine()->ResumeBackgroundMusic();
}

void GameShell::EnterBackground()
{
    platform::GetSoundEngine()->PauseBackgroundMusic();
}

void GameShell::AccelerometerSample(float, float, float, long long) { }
