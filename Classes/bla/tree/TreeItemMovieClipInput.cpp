// Movie-clip input dispatch: the walk over the visible clips, the hit test,
// roll-over and capture, and the key and accelerometer handlers.
#include <vector>

#include "ClipHandlers.h"
#include "LasCall.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"

namespace bla {

namespace {

// The clip's object table is on top of the stack while it handles input; after
// a failed scope switch there is none and no handler can be called.
lua_State* scopeState(const TreeItem* item)
{
    lua_State* L = item->GetLuaState();
    return (L && lua_istable(L, -1)) ? L : nullptr;
}

bool contains(const boo::TSRECT<float>& r, float x, float y)
{
    return r.x <= x && r.y <= y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

void TreeItemMovieClip::UpdateInput()
{
    // A hidden or removed clip keeps its whole subtree out of the dispatch.
    if (!GetVisible())
        return;
    PreEnterFrame();
    // Handlers may add items to the display list; the walk covers the shapes
    // that were shown when it started.
    const std::vector<TreeItemShape*> shapes = displayList_;
    for (size_t i = shapes.size(); i-- > 0;) {
        if (shapes[i]->GetVisible())
            shapes[i]->UpdateInput();
    }
    UpdateMouseEvent();
    UpdateKeyEvent();
    UpdateAccelerateEvent();
    PostEnterFrame();
}

void TreeItemMovieClip::UpdateMouseEvent()
{
    lua_State* L = scopeState(this);
    if (!L || !root_)
        return;
    std::vector<TreeItemRoot::MouseEvent>& events = root_->GetMouseEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        TreeItemRoot::MouseEvent& event = events[i];
        boo::TPOINT<float> p;
        boo::math::Vec2Transform(p, boo::TPOINT<float>(event.state.x, event.state.y), GetInvWorldMatrix());
        bool inside = !event.handled && (this == root_ || mouseCapture_ || contains(ownBound_, p.x, p.y));
        if (!inside) {
            if (rolledOver_) {
                rolledOver_ = false;
                las::call_tablefun<void>(L, -1, las::Name {handler::kOnRollOut});
            }
            continue;
        }
        switch (event.type) {
        case TreeItemRoot::MOUSE_BUTTON:
            event.handled = las::call_tablefun<bool>(
                L, -1, las::Name {event.state.down ? handler::kOnMouseDown : handler::kOnMouseUp}, p.x, p.y);
            break;
        case TreeItemRoot::MOUSE_RBUTTON:
            event.handled = las::call_tablefun<bool>(
                L, -1, las::Name {event.state.rightDown ? handler::kOnMouseRDown : handler::kOnMouseRUp}, p.x, p.y);
            break;
        default:
            event.handled = las::call_tablefun<bool>(L, -1, las::Name {handler::kOnMouseMove}, p.x, p.y);
            if (event.handled && !rolledOver_) {
                rolledOver_ = true;
                las::call_tablefun<void>(L, -1, las::Name {handler::kOnRollOver});
            }
            break;
        }
    }
}

void TreeItemMovieClip::UpdateKeyEvent()
{
    lua_State* L = scopeState(this);
    if (!L || !root_)
        return;
    std::vector<TreeItemRoot::KeyEvent>& events = root_->GetKeyEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        TreeItemRoot::KeyEvent& event = events[i];
        if (event.handled)
            continue;
        event.handled = las::call_tablefun<bool>(
            L, -1, las::Name {event.down ? handler::kOnKeyDown : handler::kOnKeyUp}, event.key);
    }
}

void TreeItemMovieClip::UpdateAccelerateEvent()
{
    lua_State* L = scopeState(this);
    if (!L || !root_)
        return;
    std::vector<TreeItemRoot::AccelerateState>& events = root_->GetAccelerateEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        TreeItemRoot::AccelerateState& event = events[i];
        if (event.handled)
            continue;
        event.handled = las::call_tablefun<bool>(L, -1, las::Name {handler::kOnAccelerate}, event.x, event.y, event.z);
    }
}

}  // namespace bla
