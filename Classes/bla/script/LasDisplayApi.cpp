#include "LasDisplayApi.h"

#include <cstring>
#include <string>
#include <vector>

#include "BlaPlayer.h"
#include "LasCall.h"
#include "LasCore.h"
#include "LasObjectTable.h"
#include "LasThis.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"
#include "TreeItemShapeLabel.h"
#include "TreeItemShapePolyLine.h"
#include "TreeItemSound.h"

namespace bla {

namespace {

// Argument 1 as the native item of the given type; null (after the lookup's
// report) when it is not a live object of that type.
template <typename T>
T* arg(lua_State* L, const las::TypeInfo* type)
{
    TreeItem* item = static_cast<TreeItem*>(las::getSelf(L, type));
    return static_cast<T*>(item);
}

TreeItemShape* shapeArg(lua_State* L)
{
    return arg<TreeItemShape>(L, &kTypeShape);
}
TreeItemShapeSymbol* symbolArg(lua_State* L)
{
    return arg<TreeItemShapeSymbol>(L, &kTypeSymbol);
}
TreeItemMovieClip* clipArg(lua_State* L)
{
    return arg<TreeItemMovieClip>(L, &kTypeMovieClip);
}
TreeItemShapePolyLine* polyLineArg(lua_State* L)
{
    return arg<TreeItemShapePolyLine>(L, &kTypePolyLine);
}
TreeItemShapeLabel* labelArg(lua_State* L)
{
    return arg<TreeItemShapeLabel>(L, &kTypeLabel);
}
TreeItemSound* soundArg(lua_State* L)
{
    return arg<TreeItemSound>(L, &kTypeSound);
}

// After an editing operation the parent table pushed before it must still be
// on top; the stack is brought back to `top` either way.
void popParentTable(lua_State* L, int top)
{
    if (lua_gettop(L) != top + 1 || !lua_istable(L, -1) || !las::isTableClass(L, -1, "MovieClip"))
        las::print_error(L, "PostEnterFrame failed.");
    lua_settop(L, top);
}

// Replaces the table on top by its entry under `item` (nil when absent).
int returnEntry(lua_State* L, int top, TreeItem* item)
{
    if (lua_gettop(L) != top + 1 || !lua_istable(L, -1)) {
        las::print_error(L, "PostEnterFrame failed.");
        lua_settop(L, top);
        lua_pushnil(L);
        return 1;
    }
    if (item) {
        lua_pushlightuserdata(L, item);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
    return 1;
}

// The editing functions run with the item's parent table on top of the stack,
// where the object-table code that keeps names and entries in step expects it,
// and check afterwards that it is still there.
//
// They hold an engine section over the tree operation: the object tables the
// tree makes for new items come out of the engine's headroom, so a script that
// filled its memory gets its error from its own allocations, never from the
// middle of a tree change. The handlers the change runs are scripts again and
// have the script limit.
template <class Edit>
int editInParent(lua_State* L, TreeItem* item, Edit edit)
{
    const int top = lua_gettop(L);
    pushParentTable(L, item);
    las::EngineSection section;
    edit();
    popParentTable(L, top);
    return 0;
}

// The same for an edit that makes an item: its entry in the parent table is
// the result.
template <class Make>
int makeInParent(lua_State* L, TreeItem* item, Make make)
{
    const int top = lua_gettop(L);
    pushParentTable(L, item);
    las::EngineSection section;
    TreeItem* made = make();
    return returnEntry(L, top, made);
}

// Names are stored in fixed fields of the shape record; the table entries use
// the stored form so that renaming and removal find them again.
void storedName(const char* name, char (&out)[SHAPE::NAME_SIZE])
{
    std::strncpy(out, name, sizeof(out) - 1);
    out[sizeof(out) - 1] = '\0';
}

// --- common shape functions ---------------------------------------------------

#define LAS_SETTER(Name)                                                                                               \
    int Name(lua_State* L)                                                                                             \
    {                                                                                                                  \
        if (TreeItemShape* s = shapeArg(L))                                                                            \
            las::call_arg(L, 2, s, &TreeItemShape::Name);                                                              \
        return 0;                                                                                                      \
    }
#define LAS_GETTER(Name)                                                                                               \
    int Name(lua_State* L)                                                                                             \
    {                                                                                                                  \
        TreeItemShape* s = shapeArg(L);                                                                                \
        return s ? las::push_arg(L, s, &TreeItemShape::Name) : 0;                                                      \
    }

LAS_SETTER(SetX)
LAS_SETTER(SetY)
LAS_SETTER(SetScaleX)
LAS_SETTER(SetScaleY)
LAS_SETTER(SetAlphaDepth)
LAS_SETTER(SetAlphaColor)
LAS_SETTER(SetBlendType)
LAS_SETTER(SetRotate)
LAS_SETTER(SetAngle)
LAS_SETTER(SetVisible)
LAS_SETTER(SetPos)
LAS_SETTER(SetCenter)
LAS_SETTER(SetMatrix)
LAS_SETTER(SetShearX)
LAS_SETTER(SetShearY)
LAS_SETTER(SetZOrder)
LAS_SETTER(SetOrigin)
LAS_GETTER(GetAngle)
LAS_GETTER(GetX)
LAS_GETTER(GetY)
LAS_GETTER(GetPos)
LAS_GETTER(GetCenter)
LAS_GETTER(GetMatrix)
LAS_GETTER(GetShearX)
LAS_GETTER(GetShearY)
LAS_GETTER(GetScaleX)
LAS_GETTER(GetScaleY)
LAS_GETTER(GetAlphaDepth)
LAS_GETTER(GetAlphaColor)
LAS_GETTER(GetBlendType)
LAS_GETTER(GetRotate)
LAS_GETTER(GetVisible)
LAS_GETTER(GetName)
LAS_GETTER(GetBound)
LAS_GETTER(GetZOrder)
LAS_GETTER(GetOrigin)

#undef LAS_SETTER
#undef LAS_GETTER

int SetName(lua_State* L)
{
    TreeItemShape* s = shapeArg(L);
    if (!s)
        return 0;
    return editInParent(L, s, [&] {
        char name[SHAPE::NAME_SIZE];
        storedName(luaL_checkstring(L, 2), name);
        lasRenameShape(L, s, s->GetName(), name);
        s->SetName(name);
    });
}

int Duplicate(lua_State* L)
{
    TreeItemShape* s = shapeArg(L);
    if (!s)
        return 0;
    return makeInParent(L, s, [&] { return s->Duplicate(luaL_checkstring(L, 2)); });
}

int Remove(lua_State* L)
{
    TreeItemShape* s = shapeArg(L);
    if (!s)
        return 0;
    return editInParent(L, s, [&] { s->remove(); });
}

// --- clip rectangle, polyline and label functions ----------------------------

int SetClipRect(lua_State* L)
{
    if (TreeItemShapeSymbol* s = symbolArg(L))
        las::call_arg(L, 2, s, &TreeItemShapeSymbol::SetClipRect);
    return 0;
}

int GetClipRect(lua_State* L)
{
    TreeItemShapeSymbol* s = symbolArg(L);
    return s ? las::push_arg(L, s, &TreeItemShapeSymbol::GetClipRect) : 0;
}

int GetNumLines(lua_State* L)
{
    TreeItemShapePolyLine* s = polyLineArg(L);
    return s ? las::push_arg(L, s, &TreeItemShapePolyLine::GetNumLines) : 0;
}

int GetLinePoint(lua_State* L)
{
    TreeItemShapePolyLine* s = polyLineArg(L);
    return s ? las::call_push_arg(L, 2, s, &TreeItemShapePolyLine::GetLinePoint) : 0;
}

int SetText(lua_State* L)
{
    TreeItemShapeLabel* s = labelArg(L);
    const char* text = lua_tostring(L, 2);
    if (s && text)
        s->SetText(text);
    return 0;
}

int GetText(lua_State* L)
{
    TreeItemShapeLabel* s = labelArg(L);
    if (!s)
        return 0;
    // The text is the label's raw data; a document may store it without its
    // terminator, so the read stops at the end of the data.
    const std::vector<BYTE>& raw = s->GetShapeEntry()->rawData_;
    const char* text = reinterpret_cast<const char*>(raw.data());
    lua_pushlstring(L, text ? text : "", text ? strnlen(text, raw.size()) : 0);
    return 1;
}

// --- movie-clip functions -----------------------------------------------------

#define LAS_CLIP_CALL(Name)                                                                                            \
    int Name(lua_State* L)                                                                                             \
    {                                                                                                                  \
        if (TreeItemMovieClip* c = clipArg(L))                                                                         \
            las::call_arg(L, 2, c, &TreeItemMovieClip::Name);                                                          \
        return 0;                                                                                                      \
    }
#define LAS_CLIP_GET(Name)                                                                                             \
    int Name(lua_State* L)                                                                                             \
    {                                                                                                                  \
        TreeItemMovieClip* c = clipArg(L);                                                                             \
        return c ? las::push_arg(L, c, &TreeItemMovieClip::Name) : 0;                                                  \
    }

LAS_CLIP_CALL(ClearCanvas)
LAS_CLIP_CALL(SetLineStyle)
LAS_CLIP_CALL(MoveTo)
LAS_CLIP_CALL(LineTo)
LAS_CLIP_CALL(Circle)
LAS_CLIP_CALL(BeginPolygon)
LAS_CLIP_CALL(EndPolygon)
LAS_CLIP_CALL(SetMouseCapture)
LAS_CLIP_CALL(SetCameraTranslation)
LAS_CLIP_CALL(SetCameraScale)
LAS_CLIP_CALL(SetCameraRotate)
LAS_CLIP_CALL(SetViewportTranslation)
LAS_CLIP_CALL(SetViewportScale)
LAS_CLIP_CALL(SetViewportRotate)
LAS_CLIP_CALL(SetSoundEnable)
LAS_CLIP_GET(GetCurrentFrame)
LAS_CLIP_GET(GetTotalFrame)
LAS_CLIP_GET(GetMousePos)
LAS_CLIP_GET(GetWorldPos)
LAS_CLIP_GET(GetCameraTranslation)
LAS_CLIP_GET(GetCameraScale)
LAS_CLIP_GET(GetCameraRotate)
LAS_CLIP_GET(GetViewportTranslation)
LAS_CLIP_GET(GetViewportScale)
LAS_CLIP_GET(GetViewportRotate)
LAS_CLIP_GET(IsSoundEnable)

#undef LAS_CLIP_CALL
#undef LAS_CLIP_GET

int ClipStop(lua_State* L)
{
    if (TreeItemMovieClip* c = clipArg(L))
        c->Stop();
    return 0;
}

// A name no key frame or symbol answers to: the call does what the rules say
// (nothing), and the developer hears of it once per name, with the place of
// the first call.
void warnUnknown(lua_State* L, TreeItemMovieClip* clip, const char* kind, const char* name, const std::string& what)
{
    CBlaPlayer* player = clip->GetPlayer();
    if (!player)
        return;
    const std::string where = las::callerLocation(L);
    player->Warn(std::string(kind) + ":" + name, (where.empty() ? std::string() : where + ": ") + what);
}

// A number (or a numeric string) selects the frame-number form, another string
// the label form; anything else does nothing.
template <bool play>
int Goto(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    if (lua_isnumber(L, 2)) {
        float frame = las::read<float>(L, 2);
        play ? c->GotoAndPlay(frame) : c->GotoAndStop(frame);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        const char* label = lua_tostring(L, 2);
        if (!c->HasLabel(label))
            warnUnknown(L, c, "label", label,
                        std::string(play ? "GotoAndPlay" : "GotoAndStop") + "(\"" + label +
                            "\"): no key frame of the clip's current scene has the label \"" + label +
                            "\"; the play head stays where it is");
        play ? c->GotoAndPlay(label) : c->GotoAndStop(label);
    }
    return 0;
}

int GetMouseDown(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    lua_pushinteger(L, c->GetMouseDown() ? 1 : 0);
    return 1;
}

int GetKeyDown(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    // Checked as a number, converted like every other integer argument: the
    // interpreter's own integer conversion is undefined beyond 32 bits on
    // 32-bit hosts.
    luaL_checknumber(L, 2);
    const int key = las::read<int>(L, 2);
    lua_pushinteger(L, c->GetKeyDown(key) ? 1 : 0);
    return 1;
}

// Switching scenes activates the new scene's items, whose object tables are
// created in the clip's table, and runs its first frame's script: both need
// the clip's scope. Outside the root, entering the scope needs the parent's
// table below it.
int ClipSetScene(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    const char* name = luaL_checkstring(L, 2);
    bool found = false;
    const auto inScope = [&] {
        c->PreEnterFrame();
        found = c->SetScene(name);
        c->PostEnterFrame();
    };
    if (c->GetRoot() == c)
        inScope();
    else
        editInParent(L, c, inScope);
    lua_pushboolean(L, found ? 1 : 0);
    return 1;
}

int ClipGetScene(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    const std::string name = c->GetSceneName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// A list of {id = , x = , y = } tables, by id; the same three values also sit
// at 1, 2, 3, so unpack(touch) gives id, x, y.
int ClipGetTouches(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    const std::vector<TreeItemMovieClip::Touch> touches = c->GetTouches();
    lua_createtable(L, static_cast<int>(touches.size()), 0);
    for (size_t i = 0; i < touches.size(); ++i) {
        lua_createtable(L, 3, 3);
        lua_pushinteger(L, touches[i].id);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "id");
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, touches[i].pos.x);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "x");
        lua_rawseti(L, -2, 2);
        lua_pushnumber(L, touches[i].pos.y);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "y");
        lua_rawseti(L, -2, 3);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int AddSymbol(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    const char* symbolName = luaL_checkstring(L, 2);
    const char* name = luaL_checkstring(L, 3);
    if (!c->FindSymbol(symbolName))
        warnUnknown(L, c, "symbol", symbolName,
                    std::string("AddSymbol(\"") + symbolName + "\", \"" + name + "\"): the library has no symbol \"" +
                        symbolName + "\"; nothing is added");
    int top = lua_gettop(L);
    lua_pushvalue(L, 1);
    las::EngineSection section;
    TreeItem* item = c->AddSymbol(symbolName, name);
    return returnEntry(L, top, item);
}

int CreateEmptyMovieClip(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    const char* name = luaL_checkstring(L, 2);
    int top = lua_gettop(L);
    lua_pushvalue(L, 1);
    las::EngineSection section;
    TreeItem* item = c->CreateEmptyMovieClip(name);
    return returnEntry(L, top, item);
}

int ClipClear(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    return editInParent(L, c, [&] { c->Clear(); });
}

int ClipRemove(lua_State* L)
{
    TreeItemMovieClip* c = clipArg(L);
    if (!c)
        return 0;
    return editInParent(L, c, [&] { c->remove(); });
}

// --- sound functions ------------------------------------------------------------

int SoundPlay(lua_State* L)
{
    if (TreeItemSound* s = soundArg(L))
        s->Play();
    return 0;
}

int SoundStop(lua_State* L)
{
    if (TreeItemSound* s = soundArg(L))
        s->Stop();
    return 0;
}

int SoundSetLoop(lua_State* L)
{
    if (TreeItemSound* s = soundArg(L))
        s->SetLoop(las::read<bool>(L, 2));
    return 0;
}

int SoundDuplicate(lua_State* L)
{
    TreeItemSound* s = soundArg(L);
    if (!s)
        return 0;
    return makeInParent(L, s, [&] { return s->Duplicate(luaL_checkstring(L, 2)); });
}

int SoundRemove(lua_State* L)
{
    TreeItemSound* s = soundArg(L);
    if (!s)
        return 0;
    return editInParent(L, s, [&] { s->remove(); });
}

int SoundGetName(lua_State* L)
{
    TreeItemSound* s = soundArg(L);
    if (!s)
        return 0;
    lua_pushstring(L, s->GetName());
    return 1;
}

int SoundSetName(lua_State* L)
{
    TreeItemSound* s = soundArg(L);
    if (!s)
        return 0;
    return editInParent(L, s, [&] {
        const char* name = luaL_checkstring(L, 2);
        lasRenameShape(L, s, s->GetName(), name);
        s->SetName(name);
    });
}

}  // namespace

const luaL_Reg lasShapeFunctions[] = {
    {"SetX", SetX},
    {"SetY", SetY},
    {"SetScaleX", SetScaleX},
    {"SetScaleY", SetScaleY},
    {"SetAlphaDepth", SetAlphaDepth},
    {"SetAlphaColor", SetAlphaColor},
    {"SetBlendType", SetBlendType},
    {"SetRotate", SetRotate},
    {"SetAngle", SetAngle},
    {"GetAngle", GetAngle},
    {"SetVisible", SetVisible},
    {"GetX", GetX},
    {"GetY", GetY},
    {"SetPos", SetPos},
    {"GetPos", GetPos},
    {"SetCenter", SetCenter},
    {"GetCenter", GetCenter},
    {"SetMatrix", SetMatrix},
    {"GetMatrix", GetMatrix},
    {"SetShearX", SetShearX},
    {"GetShearX", GetShearX},
    {"SetShearY", SetShearY},
    {"GetShearY", GetShearY},
    {"GetScaleX", GetScaleX},
    {"GetScaleY", GetScaleY},
    {"GetAlphaDepth", GetAlphaDepth},
    {"GetAlphaColor", GetAlphaColor},
    {"GetBlendType", GetBlendType},
    {"GetRotate", GetRotate},
    {"GetVisible", GetVisible},
    {"GetName", GetName},
    {"SetName", SetName},
    {"Duplicate", Duplicate},
    {"Remove", Remove},
    {"GetBound", GetBound},
    {"GetZOrder", GetZOrder},
    {"SetZOrder", SetZOrder},
    {"SetOrigin", SetOrigin},
    {"GetOrigin", GetOrigin},
    {nullptr, nullptr},
};

const luaL_Reg lasClipRectFunctions[] = {
    {"SetClipRect", SetClipRect},
    {"GetClipRect", GetClipRect},
    {nullptr, nullptr},
};

const luaL_Reg lasPolyLineFunctions[] = {
    {"GetNumLines", GetNumLines},
    {"GetLinePoint", GetLinePoint},
    {nullptr, nullptr},
};

const luaL_Reg lasLabelFunctions[] = {
    {"SetText", SetText},
    {"GetText", GetText},
    {nullptr, nullptr},
};

const luaL_Reg lasMovieClipFunctions[] = {
    {"Stop", ClipStop},
    {"GotoAndPlay", Goto<true>},
    {"GotoAndStop", Goto<false>},
    {"GetCurrentFrame", GetCurrentFrame},
    {"GetTotalFrame", GetTotalFrame},
    {"GetMousePos", GetMousePos},
    {"GetWorldPos", GetWorldPos},
    {"GetMouseDown", GetMouseDown},
    {"GetKeyDown", GetKeyDown},
    {"AddSymbol", AddSymbol},
    {"CreateEmptyMovieClip", CreateEmptyMovieClip},
    {"ClearCanvas", ClearCanvas},
    {"Clear", ClipClear},
    {"SetLineStyle", SetLineStyle},
    {"MoveTo", MoveTo},
    {"LineTo", LineTo},
    {"Circle", Circle},
    {"BeginPolygon", BeginPolygon},
    {"EndPolygon", EndPolygon},
    {"SetMouseCapture", SetMouseCapture},
    {"SetCameraTranslation", SetCameraTranslation},
    {"GetCameraTranslation", GetCameraTranslation},
    {"SetCameraScale", SetCameraScale},
    {"GetCameraScale", GetCameraScale},
    {"SetCameraRotate", SetCameraRotate},
    {"GetCameraRotate", GetCameraRotate},
    {"SetViewportTranslation", SetViewportTranslation},
    {"GetViewportTranslation", GetViewportTranslation},
    {"SetViewportScale", SetViewportScale},
    {"GetViewportScale", GetViewportScale},
    {"SetViewportRotate", SetViewportRotate},
    {"GetViewportRotate", GetViewportRotate},
    {"SetSoundEnable", SetSoundEnable},
    {"IsSoundEnable", IsSoundEnable},
    {"Remove", ClipRemove},
    {"SetScene", ClipSetScene},
    {"GetScene", ClipGetScene},
    {"GetTouches", ClipGetTouches},
    {nullptr, nullptr},
};

const luaL_Reg lasSoundFunctions[] = {
    {"Play", SoundPlay},     {"Stop", SoundStop},       {"SetLoop", SoundSetLoop}, {"Duplicate", SoundDuplicate},
    {"Remove", SoundRemove}, {"GetName", SoundGetName}, {"SetName", SoundSetName}, {nullptr, nullptr},
};

}  // namespace bla
