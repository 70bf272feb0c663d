#include "BlaPlayer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "BlaRsrcMgr.h"
#include "BooAssert.h"
#include "ClipHandlers.h"
#include "DocumentCheck.h"
#include "LasCall.h"
#include "LasCore.h"
#include "LasEnvironment.h"
#include "LasObjectTable.h"
#include "TimeLineController.h"
#include "TreeItemRoot.h"

namespace bla {

namespace {

// Names the tree looks up on every tick. Kept alive in the registry so that the
// interpreter never has to create them again: the tick path then allocates
// nothing even when no script mentions them.
void AnchorNames(lua_State* L)
{
    lua_newtable(L);
    int i = 1;
    for (const char* const* list : {kClipGlobals, kClipHandlers}) {
        for (const char* const* name = list; *name; ++name) {
            lua_pushstring(L, *name);
            lua_rawseti(L, -2, i++);
        }
    }
    lua_setfield(L, LUA_REGISTRYINDEX, "bla.tickNames");
}

}  // namespace

struct CBlaPlayer::TreeCall {
    explicit TreeCall(CBlaPlayer* player) : player_(player) { ++player_->calls_; }
    ~TreeCall()
    {
        if (--player_->calls_ == 0 && player_->root_)
            player_->root_->FreeBuried();
    }
    TreeCall(const TreeCall&) = delete;
    TreeCall& operator=(const TreeCall&) = delete;
    CBlaPlayer* player_;
};

CBlaPlayer::CBlaPlayer()
    : time_(0.0f), accumulator_(0.0f), root_(nullptr), L_(nullptr), hasLastString_(false), calls_(0)
{
    L_ = lasCreateEnvironment();
    las::setPlayerLink(L_, this, &CBlaPlayer::ReportError);
    AnchorNames(L_);
    root_ = new TreeItemRoot(this, L_);
}

void CBlaPlayer::Warn(const std::string& message)
{
    Warn(message, message);
}

void CBlaPlayer::Warn(const std::string& key, const std::string& message)
{
    if (warned_.insert(key).second)
        OnWarning(message.c_str());
}

void CBlaPlayer::ReportError(void* owner, const char* message)
{
    static_cast<CBlaPlayer*>(owner)->OnError(message);
}

CBlaPlayer::~CBlaPlayer()
{
    // Without an earlier Close() the derived hooks are gone already: reports
    // made while the tree goes are dropped instead of reaching them.
    if (L_)
        las::detachPlayerLink(L_);
    Close();
}

void CBlaPlayer::Close()
{
    if (root_) {
        root_->OnMsg(TreeItem::MSG_DEACTIVATE, 0, 0);
        // Deactivation detached every item below the root; the root's own
        // table goes too, so that finalizers run by closing the state (or by a
        // collection before it) meet no item at all.
        if (L_)
            lasDetachRoot(L_, root_);
        delete root_;
        root_ = nullptr;
    }
    if (L_)
        las::close(L_);
    if (!handle_.IsNull())
        GetBlaRsrcMgr()->Release(handle_);
}

void CBlaPlayer::AddLuaPath(const char* folder)
{
    if (!L_ || !folder)
        return;
    lua_getglobal(L_, "package");
    if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        return;
    }
    lua_getfield(L_, -1, "path");
    std::string path = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
    lua_pop(L_, 1);
    path += ";";
    path += folder;
    path += "/?.lua";
    lua_pushstring(L_, path.c_str());
    lua_setfield(L_, -2, "path");
    lua_pop(L_, 1);
}

const char* CBlaPlayer::GetDocumentName() const
{
    const BlaRsrc* entry = handle_.IsNull() ? nullptr : GetBlaRsrcMgr()->GetData(handle_);
    return entry ? entry->GetFileName() : "";
}

void CBlaPlayer::ClearLuaPaths()
{
    if (!L_)
        return;
    lua_getglobal(L_, "package");
    if (lua_istable(L_, -1)) {
        lua_pushstring(L_, "");
        lua_setfield(L_, -2, "path");
        lua_pushstring(L_, "");
        lua_setfield(L_, -2, "cpath");
    }
    lua_pop(L_, 1);
}

size_t CBlaPlayer::GetScriptMemory() const
{
    if (!L_)
        return 0;
    return static_cast<size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024u + static_cast<size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

bool CBlaPlayer::Load(const char* name)
{
    if (!name)
        return false;
    BlaHandle handle = GetBlaRsrcMgr()->Add(name, 0, 0);
    return Load(handle);
}

bool CBlaPlayer::Load(BlaHandle handle)
{
    if (!handle_.IsNull())
        GetBlaRsrcMgr()->Release(handle_);
    TreeCall call(this);
    time_ = 0.0f;
    accumulator_ = 0.0f;
    handle_ = handle;

    bool accepted = true;
    if (BlaData* data = GetData()) {
        std::string error;
        if (CheckDocument(data, error)) {
            root_->InitScenes(data->scenes_);
        } else {
            const BlaRsrc* entry = GetBlaRsrcMgr()->GetData(handle_);
            const std::string message = std::string("Load failed: \"") + (entry ? entry->GetFileName() : "") +
                                        "\" cannot be shown: " + error + ".";
            OnError(message.c_str());
            // The tree keeps nothing of it; the clock falls back to the default rate.
            GetBlaRsrcMgr()->Release(handle_);
            handle_ = BlaHandle();
            accepted = false;
        }
    }
    // The root is activated even without scenes, so that its object table
    // exists for every later tick and script.
    root_->OnMsg(TreeItem::MSG_ACTIVATE, 0, 0);
    root_->OnMsg(TreeItem::MSG_LOAD, 0, 0);
    return accepted;
}

BlaData* CBlaPlayer::GetData() const
{
    if (handle_.IsNull())
        return nullptr;
    return GetBlaRsrcMgr()->Get(handle_);
}

bool CBlaPlayer::Run(float dt)
{
    const BlaData* data = GetData();
    const float fps = data ? data->fps : FILE_HEADER().fps;
    const float interval = 1.0f / fps;
    // An infinite or undefined step would never leave the loop below, or stop
    // the clock for good.
    if (!std::isfinite(dt))
        dt = 0.0f;
    TreeCall call(this);
    time_ += dt;
    accumulator_ += dt;
    const bool stepped = accumulator_ >= 0.0f;
    // A host that hands over a huge step (a clock jump, a long stall) gets a
    // bounded burst of ticks; the rest of the time is not made up. Without the
    // bound a step far larger than a tick would never be counted down.
    int ticks = 0;
    while (accumulator_ >= 0.0f && ticks < kMaxTicksPerRun) {
        StepRoot(interval);
        accumulator_ -= interval;
        ++ticks;
    }
    if (accumulator_ >= 0.0f)
        accumulator_ = std::fmod(accumulator_, interval) - interval;
    if (stepped && root_->HasInput())
        root_->UpdateInput();
    return stepped;
}

void CBlaPlayer::ProcessNextFrame(float interval)
{
    TreeCall call(this);
    StepRoot(interval);
}

void CBlaPlayer::StepRoot(float interval)
{
    int bits;
    std::memcpy(&bits, &interval, sizeof bits);
    root_->OnMsg(TreeItem::MSG_NEXTFRAME, root_->GetTimeLineController()->GetCurFrameIdx(), bits);
}

void CBlaPlayer::Render(IRenderer* renderer)
{
    root_->Render(0, renderer);
}

bool CBlaPlayer::SetScene(const char* name)
{
    // Before a document is shown the root has no scenes, and no object table
    // to enter either.
    if (root_->GetScenes().empty())
        return false;
    // Scene changes create and detach object tables inside the root's table,
    // which must be on top of the script stack meanwhile.
    TreeCall call(this);
    root_->PreEnterFrame();
    const bool result = root_->SetScene(name);
    root_->PostEnterFrame();
    return result;
}

CTimeLineController* CBlaPlayer::GetTimeLineController()
{
    return root_->GetTimeLineController();
}

void CBlaPlayer::SetCamera(const boo::TPOINT<float>& scale, float rotation, const boo::TPOINT<float>& translation)
{
    if (!root_)
        return;
    root_->SetCameraScale(scale);
    root_->SetCameraRotate(rotation);
    root_->SetCameraTranslation(translation);
}

void CBlaPlayer::SetViewport(const boo::TPOINT<float>& scale, float rotation, const boo::TPOINT<float>& translation)
{
    if (!root_)
        return;
    root_->SetViewportScale(scale);
    root_->SetViewportRotate(rotation);
    root_->SetViewportTranslation(translation);
}

// --- input -----------------------------------------------------------------------------

void CBlaPlayer::SetMouseState(float x, float y, bool down, bool rightDown)
{
    const TreeItemRoot::MouseState old = root_->GetMouseState();
    const TreeItemRoot::MouseState now(x, y, down, rightDown);
    std::vector<TreeItemRoot::MouseEvent>& queue = root_->GetMouseEvents();
    if (old.x != x || old.y != y)
        queue.push_back(TreeItemRoot::MouseEvent(now, TreeItemRoot::MOUSE_MOVE));
    if (old.down != down)
        queue.push_back(TreeItemRoot::MouseEvent(now, TreeItemRoot::MOUSE_BUTTON));
    if (old.rightDown != rightDown)
        queue.push_back(TreeItemRoot::MouseEvent(now, TreeItemRoot::MOUSE_RBUTTON));
    root_->SetMouseState(now);
}

void CBlaPlayer::SetKeyState(int key, bool down)
{
    if (key < 0 || key > 255 || root_->GetKey(key) == down)
        return;
    root_->SetKey(key, down);
    root_->GetKeyEvents().push_back(TreeItemRoot::KeyEvent(key, down));
}

void CBlaPlayer::SetAccelerateState(float x, float y, float z)
{
    const TreeItemRoot::AccelerateState& old = root_->GetAccelerateState();
    if (old.x == x && old.y == y && old.z == z)
        return;
    const TreeItemRoot::AccelerateState now(x, y, z);
    root_->SetAccelerateState(now);
    root_->GetAccelerateEvents().push_back(now);
}

// --- script tables -------------------------------------------------------------------------

void CBlaPlayer::PushCurrentTable(const TablePath& path)
{
    if (path.empty())
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
    else
        lua_pushvalue(L_, path.back());
}

bool CBlaPlayer::EnterTable(TablePath& path, const char* name, bool create)
{
    if (name && name[0]) {
        PushCurrentTable(path);
        const int current = lua_gettop(L_);
        las::getfield(L_, current, name);
        if (!lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            if (!create) {
                lua_pop(L_, 1);
                return false;
            }
            lua_newtable(L_);
            lua_pushvalue(L_, -1);
            las::setfield(L_, current, name);
        }
        // Keep only the entered table; the current one stays where the path says.
        lua_remove(L_, current);
    } else {
        if (!create)
            return false;
        lua_newtable(L_);
    }
    path.push_back(lua_gettop(L_));
    return true;
}

bool CBlaPlayer::LeaveTable(TablePath& path)
{
    if (path.empty())
        return false;
    lua_State* L = L_;
    lua_settop(L, path.back());
    BOO_ASSERT(lua_istable(L, -1));
    lua_pop(L, 1);
    path.pop_back();
    return true;
}

const char* CBlaPlayer::GetValueToString(const TablePath& path, const char* key)
{
    if (!key)
        return nullptr;
    PushCurrentTable(path);
    las::getfield(L_, -1, key);
    const char* value = las::read<const char*>(L_, -1);
    // The value may be a number converted on the stack, which the interpreter
    // is free to collect once popped.
    hasLastString_ = value != nullptr;
    lastString_ = value ? value : "";
    lua_pop(L_, 2);
    return hasLastString_ ? lastString_.c_str() : nullptr;
}

double CBlaPlayer::GetValueToNumber(const TablePath& path, const char* key)
{
    if (!key)
        return 0.0;
    PushCurrentTable(path);
    las::getfield(L_, -1, key);
    const double value = las::read<double>(L_, -1);
    lua_pop(L_, 2);
    return value;
}

void CBlaPlayer::SetValueFromString(const TablePath& path, const char* key, const char* value)
{
    if (!key)
        return;
    PushCurrentTable(path);
    las::push(L_, value);
    las::setfield(L_, -2, key);
    lua_pop(L_, 1);
}

void CBlaPlayer::SetValueFromNumber(const TablePath& path, const char* key, double value)
{
    if (!key)
        return;
    PushCurrentTable(path);
    las::push(L_, value);
    las::setfield(L_, -2, key);
    lua_pop(L_, 1);
}

double CBlaPlayer::CallTableMember(const TablePath& path, const char* name)
{
    if (!name)
        return 0.0;
    TreeCall call(this);
    PushCurrentTable(path);
    const double result = las::call_tablefun<double>(L_, -1, name);
    lua_pop(L_, 1);
    return result;
}

double CBlaPlayer::CallTableMember(const TablePath& path, const char* name, double argument)
{
    if (!name)
        return 0.0;
    TreeCall call(this);
    PushCurrentTable(path);
    const double result = las::call_tablefun<double>(L_, -1, name, argument);
    lua_pop(L_, 1);
    return result;
}

}  // namespace bla
