/*
 * Runs a movie clip: its play head, scenes, script-made children and the script scope its handlers
 * run in. OnMsg drives the life cycle: activation lists the clip and gathers its bound, load runs
 * onLoad, TickLoop performs a tick, and deactivation returns the clip to its document state.
 * Children receive these messages before the current scene. PreEnterFrame and PostEnterFrame must
 * be paired around handler calls, because CallHandler expects the clip's table on top of the
 * script stack. The deactivations_ counter tells a running tick that a script has taken the clip
 * down.
 */
#include "TreeItemMovieClip.h"

#include <cmath>
#include <cstring>

#include "BooString.h"
#include "ClipHandlers.h"
#include "LasCall.h"
#include "LasObjectTable.h"
#include "TimeLineController.h"
#include "TreeItemFrame.h"
#include "TreeItemLayer.h"
#include "TreeItemRoot.h"
#include "TreeItemScene.h"
#include "TreeItemSound.h"

namespace bla {

namespace {

// A script that jumps on every pass (GotoAndPlay(1) from onEnterFrame) would
// otherwise repeat one tick for ever and freeze the game.
const int kMaxPassesPerTick = 64;

const float kBoundEmpty = 100000.0f;

bool EndsWithFolderName(const char* full, const char* name)
{
    // For "ui/button" and "button" the lengths are 9 and 6, full[2] is the slash and the tail
    // matches. "mybutton" fails on the slash test, and m > n keeps that index from going below
    // zero.
    const size_t n = std::strlen(name);
    const size_t m = std::strlen(full);
    return m > n && full[m - n - 1] == '/' && std::strcmp(full + (m - n), name) == 0;
}

}  // namespace

TreeItemMovieClip::TreeItemMovieClip(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry)
    : TreeItemShapeSymbol(parent, clip, entry), timeline_(new CTimeLineController()), rolledOver_(false),
      mouseCapture_(false), lineWidth_(1.0f), lineColor_(0xFFFFFFFFu), polygonOpen_(false), boundDirty_(false),
      invWorldDirty_(false), soundEnabled_(true), deactivations_(0)
{ }

TreeItemMovieClip::~TreeItemMovieClip()
{
    // Nothing is sent to the contents here, so no onUnload runs; handlers get their chance only
    // through MSG_DEACTIVATE.
    for (TreeItem* child : children_)
        delete child;
    ClearCanvas();
    for (TreeItemScene* scene : scenes_)
        delete scene;
    delete timeline_;
}

TreeItemShape* TreeItemMovieClip::Clone()
{
    // The copy starts from the working record, with fresh scenes and the play head at tick 0.
    // Script-made children are not carried over, and the copy is not added to children_, so the
    // caller must place it.
    TreeItemMovieClip* copy = new TreeItemMovieClip(parent_, clip_, &shape_);
    std::vector<SceneEntry*> entries;
    entries.reserve(scenes_.size());
    for (TreeItemScene* scene : scenes_)
        entries.push_back(scene->GetScene());
    copy->InitScenes(entries);
    return copy;
}

// --- timeline ---------------------------------------------------------------------

TreeItemScene* TreeItemMovieClip::GetCurScene() const
{
    if (scenes_.empty())
        return nullptr;
    const int n = static_cast<int>(scenes_.size());
    // The index wraps both ways: with 3 scenes, 4 selects scene 1, while -1 % 3 stays -1 and is
    // raised to 2.
    int index = timeline_->GetCurSceneIdx() % n;
    if (index < 0)
        index += n;
    return scenes_[index];
}

// Appends to the scenes already present and rewinds the play head. Null entries are dropped, so
// code walking scenes_ needs no null test.
void TreeItemMovieClip::InitScenes(const std::vector<SceneEntry*>& scenes)
{
    timeline_->Init();
    scenes_.reserve(scenes_.size() + scenes.size());
    for (SceneEntry* entry : scenes)
        if (entry)
            scenes_.push_back(new TreeItemScene(this, this, entry));
}

bool TreeItemMovieClip::SetScene(const char* name)
{
    if (!name)
        return false;
    for (size_t i = 0; i < scenes_.size(); ++i) {
        if (boo::StringMatchI(scenes_[i]->GetName(), name, SCENE::NAME_SIZE) != 0)
            continue;
        TreeItemScene* current = GetCurScene();
        // Naming the scene already shown succeeds without restarting it.
        if (current == scenes_[i])
            return true;
        // The index moves only after the old scene is down, so scripts run by its deactivation
        // still see it as the current one.
        if (current)
            current->OnMsg(MSG_DEACTIVATE, 0, 0);
        timeline_->SetCurSceneIdx(static_cast<int>(i));
        timeline_->SetFrame(0);
        scenes_[i]->OnMsg(MSG_ACTIVATE, 0, 0);
        scenes_[i]->OnMsg(MSG_LOAD, 0, 0);
        return true;
    }
    return false;
}

int TreeItemMovieClip::FrameToTick(float frame) const
{
    // Scripts count frames from 1 and the play head counts ticks from 0: at 2 ticks per frame,
    // frame 3 gives 2 * 2 + 0.5, so tick 4.
    const float tick = GetFrameRate() * (frame - 1.0f) + 0.5f;
    // Scripts pass any number; out-of-range values must not reach the int
    // conversion.
    if (!(tick > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31; anything above it would overflow the cast.
    if (tick >= 2147483520.0f)
        return 2147483520;
    return static_cast<int>(tick);
}

void TreeItemMovieClip::GotoAndPlay(float frame)
{
    timeline_->Goto(FrameToTick(frame));
    timeline_->Play();
}

void TreeItemMovieClip::GotoAndStop(float frame)
{
    // Stopping afterwards does not cancel the jump: the play head is already at the target with
    // its jumped flag set, so a tick in progress runs again there before the clip rests.
    GotoAndPlay(frame);
    timeline_->Stop();
}

bool TreeItemMovieClip::FindLabel(const char* label, int& tick) const
{
    const TreeItemScene* scene = GetCurScene();
    if (!scene || !label)
        return false;
    // Only the current scene is searched, and the first match in layer order wins. On failure tick
    // is left untouched.
    for (const TreeItemLayer* layer : scene->GetLayers()) {
        for (const TreeItemFrame* frame : layer->GetFrames()) {
            if (std::strcmp(frame->GetFrame()->frame_.name, label) == 0) {
                tick = frame->GetStartFrame();
                return true;
            }
        }
    }
    return false;
}

bool TreeItemMovieClip::HasLabel(const char* label) const
{
    int tick = 0;
    return FindLabel(label, tick);
}

void TreeItemMovieClip::GotoAndPlay(const char* label)
{
    int tick = 0;
    // An unknown label changes neither the position nor whether the clip plays.
    if (!FindLabel(label, tick))
        return;
    timeline_->Goto(tick);
    timeline_->Play();
}

void TreeItemMovieClip::GotoAndStop(const char* label)
{
    int tick = 0;
    if (!FindLabel(label, tick))
        return;
    timeline_->Goto(tick);
    timeline_->Play();
    timeline_->Stop();
}

void TreeItemMovieClip::Stop()
{
    timeline_->Stop();
}

int TreeItemMovieClip::GetCurrentFrame() const
{
    return timeline_->GetCurFrameIdx() + 1;
}

int TreeItemMovieClip::GetTotalFrame() const
{
    const TreeItemScene* scene = GetCurScene();
    if (!scene)
        return 0;
    // The scene length is in ticks, so 10 ticks at 2 per frame make 5 frames. A rate of zero would
    // give NaN or infinity, which the checks below turn into 0 or the upper limit.
    const float frames = static_cast<float>(scene->GetMaxFrameLength()) / GetFrameRate();
    if (!(frames > 0.0f))
        return 0;
    if (frames >= 2147483520.0f)
        return 2147483520;
    return static_cast<int>(frames);
}

// --- queries ------------------------------------------------------------------------

boo::TPOINT<float> TreeItemMovieClip::GetWorldPos() const
{
    boo::TPOINT<float> p;
    boo::math::Vec2Transform(p, boo::TPOINT<float>(0.0f, 0.0f), world_.matrix);
    return p;
}

bool TreeItemMovieClip::SoundPlayable() const
{
    // One muted clip anywhere on the way up silences everything beneath it.
    for (const TreeItemMovieClip* c = this; c; c = c->clip_)
        if (!c->soundEnabled_)
            return false;
    return true;
}

boo::TPOINT<float> TreeItemMovieClip::GetMousePos() const
{
    boo::TPOINT<float> p;
    if (root_) {
        const TreeItemRoot::MouseState& mouse = root_->GetMouseState();
        // The inverse world matrix brings the root's mouse position into this clip's own space, so
        // clips with different transforms get different results. Without a root the point keeps
        // its default value.
        boo::math::Vec2Transform(p, boo::TPOINT<float>(mouse.x, mouse.y), GetInvWorldMatrix());
    }
    return p;
}

bool TreeItemMovieClip::GetMouseDown() const
{
    return root_ && root_->GetMouseState().down;
}

bool TreeItemMovieClip::GetKeyDown(int key) const
{
    return root_ && root_->GetKey(key);
}

std::vector<TreeItemMovieClip::Touch> TreeItemMovieClip::GetTouches() const
{
    std::vector<Touch> touches;
    if (!root_)
        return touches;
    const std::vector<TreeItemRoot::TouchPoint>& points = root_->GetTouches();
    touches.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        touches[i].id = points[i].id;
        boo::math::Vec2Transform(touches[i].pos, boo::TPOINT<float>(points[i].x, points[i].y), GetInvWorldMatrix());
    }
    return touches;
}

std::string TreeItemMovieClip::GetSceneName() const
{
    const TreeItemScene* scene = GetCurScene();
    if (!scene)
        return std::string();
    // A name may fill its whole field without a terminating zero.
    const char* name = scene->GetName();
    return std::string(name, strnlen(name, SCENE::NAME_SIZE));
}

// --- lists ----------------------------------------------------------------------------

void TreeItemMovieClip::AddChild(TreeItem* item)
{
    // From here on this clip owns the item and disposes of it on removal, on deactivation or in
    // the destructor.
    item->SetOwner(this, this);
    children_.push_back(item);
}

void TreeItemMovieClip::AddShape(TreeItemShape* shape)
{
    // A shape already listed here keeps its place, so adding it twice leaves a single entry.
    if (shape->GetListedIn() == this)
        return;
    shape->SetListedIn(this);
    size_t at = displayList_.size();
    // Searching from the back puts a shape after those of equal order: in a list of orders 1, 3, 3
    // a new 3 goes last and a new 2 goes to index 1.
    while (at > 0 && displayList_[at - 1]->GetZOrder() > shape->GetZOrder())
        --at;
    displayList_.insert(displayList_.begin() + at, shape);
}

bool TreeItemMovieClip::RemoveShape(TreeItemShape* shape)
{
    for (size_t i = 0; i < displayList_.size(); ++i) {
        if (displayList_[i] == shape) {
            displayList_.erase(displayList_.begin() + i);
            // A shape that has since been listed in another clip keeps that newer mark.
            if (shape->GetListedIn() == this)
                shape->SetListedIn(nullptr);
            return true;
        }
    }
    return false;
}

void TreeItemMovieClip::AddShapeList(const std::vector<TreeItemShape*>& shapes)
{
    if (shapes.empty())
        return;
    // The whole block is placed by its first shape's order and keeps its inner order, so its
    // shapes must belong together at one position. Unlike AddShape, nothing here checks whether
    // they are already listed.
    size_t at = displayList_.size();
    while (at > 0 && displayList_[at - 1]->GetZOrder() > shapes.front()->GetZOrder())
        --at;
    displayList_.insert(displayList_.begin() + at, shapes.begin(), shapes.end());
    for (TreeItemShape* shape : shapes)
        shape->SetListedIn(this);
}

void TreeItemMovieClip::AddBound(const boo::TSRECT<float>& rect)
{
    // The union is taken over edges, because widths of rectangles with different origins cannot be
    // compared directly.
    const float left = boo::Min(ownBound_.x, rect.x);
    const float top = boo::Min(ownBound_.y, rect.y);
    const float right = boo::Max(ownBound_.x + ownBound_.width, rect.x + rect.width);
    const float bottom = boo::Max(ownBound_.y + ownBound_.height, rect.y + rect.height);
    ownBound_ = boo::TSRECT<float>(left, top, right - left, bottom - top);
    boundDirty_ = true;
}

void TreeItemMovieClip::ResetContentBound()
{
    // An inverted rectangle, from 100000 back to -100000, lets the first real one win every
    // comparison: adding x 10 with width 20 gives exactly 10 to 30.
    ownBound_ = boo::TSRECT<float>(kBoundEmpty, kBoundEmpty, -2.0f * kBoundEmpty, -2.0f * kBoundEmpty);
}

void TreeItemMovieClip::Discard(TreeItem* item)
{
    // While the root defers deletion the item is handed to it instead, since the discard may come
    // from a script called inside that item's own OnMsg.
    if (root_ && item != root_ && root_->DefersDeletion())
        root_->Bury(item);
    else
        delete item;
}

void TreeItemMovieClip::SendChildrenMsg(int message, int a, int b)
{
    // A tick passes from one child clip's scope straight into the next one's
    // (opened once two or more children are left to tick).
    SiblingScopes siblings;
    const bool chain = message == MSG_NEXTFRAME && children_.size() >= 2;
    bool opened = false;
    // Indexes, not iterators: handlers run by these messages may add children.
    for (size_t i = 0; i < children_.size();) {
        TreeItem* child = children_[i];
        if (child->IsRemoved()) {
            siblings.Settle();
            // Out of the list first: should the child's unload handlers take
            // this clip down, its deactivation must not reach the child again.
            children_.erase(children_.begin() + i);
            child->OnMsg(MSG_DEACTIVATE, a, b);
            Discard(child);
        } else {
            if (chain && !child->IsMovieClip()) {
                siblings.Settle();
            } else if (chain && !opened && children_.size() - i >= 2) {
                siblings.Open(GetLuaState());
                opened = true;
            }
            child->OnMsg(message, a, b);
            // Only a kept child advances the index; after an erase the next child already sits in
            // slot i. The size is read anew each round, so the loop ends if a handler empties the
            // list.
            ++i;
        }
    }
}

// --- adding items --------------------------------------------------------------------

TreeItemMovieClip* TreeItemMovieClip::CreateEmptyMovieClip(const char* name)
{
    SHAPE_SYMBOL record;
    ShapeEntryRef entry(&record);
    TreeItemMovieClip* clip = new TreeItemMovieClip(this, this, &entry);
    clip->SetName(name);
    // The order matters: AddChild sets the owner links, activation registers the clip with the
    // scripts, and load then calls onLoad in its scope.
    AddChild(clip);
    clip->OnMsg(MSG_ACTIVATE, 0, 0);
    clip->OnMsg(MSG_LOAD, 0, 0);
    return clip;
}

ISymbol* TreeItemMovieClip::FindSymbol(const char* symbolName) const
{
    const BlaData* data = GetDocument();
    if (!data || !symbolName)
        return nullptr;
    for (const SymbolEntry& entry : data->symbols_) {
        if (!entry.second.GetPtr())
            continue;
        // The first entry matching by full name or by its last path part is taken, so "button" can
        // find "menu/button" ahead of a plain "button" listed later.
        if (std::strcmp(entry.first.name, symbolName) == 0 || EndsWithFolderName(entry.first.name, symbolName))
            return entry.second.GetPtr();
    }
    return nullptr;
}

TreeItem* TreeItemMovieClip::AddSymbol(const char* symbolName, const char* name)
{
    ISymbol* symbol = FindSymbol(symbolName);
    if (!symbol)
        return nullptr;

    TreeItem* item = nullptr;
    switch (symbol->GetType()) {
    case SYMBOL_TYPE_MOVIECLIP: {
        SHAPE_SYMBOL record;
        record.symbolId = symbol;
        ShapeEntryRef entry(&record);
        TreeItemMovieClip* clip = new TreeItemMovieClip(this, this, &entry);
        clip->SetName(name);
        std::vector<SceneEntry*> scenes(1, static_cast<CBaseSymbolMovieClip*>(symbol)->GetSceneEntry());
        clip->InitScenes(scenes);
        item = clip;
        break;
    }
    case SYMBOL_TYPE_SOUND: {
        SOUND_DATA sound;
        sound.symbolId = symbol;
        item = new TreeItemSound(this, this, name, sound);
        break;
    }
    case SYMBOL_TYPE_IMAGE: {
        SHAPE_SYMBOL record;
        record.symbolId = symbol;
        ShapeEntryRef entry(&record);
        TreeItemShapeSymbol* shape = new TreeItemShapeSymbol(this, this, &entry);
        shape->SetName(name);
        item = shape;
        break;
    }
    default:
        // Other symbol types cannot be placed by scripts; the clip is unchanged at this point.
        return nullptr;
    }
    AddChild(item);
    item->OnMsg(MSG_ACTIVATE, 0, 0);
    item->OnMsg(MSG_LOAD, 0, 0);
    return item;
}

void TreeItemMovieClip::Clear()
{
    PreEnterFrame();
    // Children are told to go but are not erased here. SendChildrenMsg takes those marked as
    // removed out of the list when the next message passes through.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->OnMsg(MSG_REMOVE, 0, 0);
    ClearCanvas();
    PostEnterFrame();
}

void TreeItemMovieClip::remove()
{
    // Child clips receive MSG_REMOVE and come through here too, so the clearing reaches nested
    // clips before each one's own removal.
    Clear();
    TreeItemShape::remove();
}

void TreeItemMovieClip::DoAction(const char* text, const char* chunkName)
{
    // The text runs in whichever scope is open; frame scripts arrive during MSG_LOAD, between this
    // clip's scope calls.
    if (lua_State* L = GetLuaState())
        las::dostringonce(L, text, chunkName);
}

// --- script context --------------------------------------------------------------------

void TreeItemMovieClip::PreEnterFrame()
{
    if (lua_State* L = GetLuaState())
        lasPreEnterFrame(L, this);
}

void TreeItemMovieClip::PostEnterFrame()
{
    if (lua_State* L = GetLuaState())
        lasPostEnterFrame(L);
}

void TreeItemMovieClip::CallHandler(const char* name)
{
    lua_State* L = GetLuaState();
    // The scope switch has already reported a missing table.
    if (L && lua_istable(L, -1))
        las::call_tablefun<void>(L, -1, las::Name {name});
}

void TreeItemMovieClip::CallHandler(const char* name, float argument)
{
    lua_State* L = GetLuaState();
    if (L && lua_istable(L, -1))
        las::call_tablefun<void>(L, -1, las::Name {name}, argument);
}

// --- messages -----------------------------------------------------------------------------

void TreeItemMovieClip::TickLoop(int b)
{
    // The time step travels as a float's bit pattern in the int argument: 1.0f arrives as
    // 1065353216. Copying the bytes restores it, where a cast would convert the number, and b goes
    // on to the contents unchanged.
    float dt;
    std::memcpy(&dt, &b, sizeof dt);
    // Deactivated by what a step ran: the clip is back in its document state,
    // and the rest of the tick must leave it (and its play head) there.
    const unsigned int deactivations = deactivations_;
    for (int pass = 0; pass < kMaxPassesPerTick; ++pass) {
        // A jump made before this pass needs no repeat, as the play head already stands on its
        // target.
        timeline_->ResetJumped();
        if (scenes_.empty())
            return;
        // The position is fixed for the whole pass; if a handler jumps, the contents still finish
        // at f and the flag brings another pass at the target.
        const int f = timeline_->GetCurFrameIdx();
        SendChildrenMsg(MSG_NEXTFRAME, f, b);
        if (deactivations_ != deactivations)
            return;
        GetCurScene()->OnMsg(MSG_NEXTFRAME, f, b);
        if (deactivations_ != deactivations)
            return;
        // The scene is looked up again because the step above may have run a script that switched
        // it.
        const int len = GetCurScene()->GetMaxFrameLength();
        if (f == 0 && len >= 2 && timeline_->IsPlaying())
            CallHandler(handler::kOnBeginScene);
        if (deactivations_ != deactivations)
            return;
        if (!removed_)
            CallHandler(handler::kOnEnterFrame, dt);
        if (deactivations_ != deactivations)
            return;
        // With a length of 3 the play head shows 0, 1 and 2, and the step after 2 wraps to 0 and
        // returns false. A stopped clip also gets false, so onEndScene runs on each of its ticks
        // when the scene is longer than one tick.
        if (!timeline_->IncFrame(len) && len > 1)
            CallHandler(handler::kOnEndScene);
        if (deactivations_ != deactivations || !timeline_->IsJumped())
            return;
    }
    if (lua_State* L = GetLuaState())
        las::print_error(L, "\"%s\" jumped on each of %d passes of one tick; the tick ends here.", GetName(),
                         kMaxPassesPerTick);
}

void TreeItemMovieClip::OnMsg(int message, int a, int b)
{
    lua_State* L = GetLuaState();
    switch (message) {
    case MSG_ACTIVATE:
        // The parent's scope must be open when this message arrives, with its table on top of the
        // stack, because the clip is registered there.
        if (L)
            lasCreateMovieClip(L, -1, this);
        UpdateTransform(true);
        if (clip_)
            clip_->AddShape(this);
        PreEnterFrame();
        // The contents report their bounds through AddBound during the two activations below, so
        // the reset has to come first.
        ResetContentBound();
        SendChildrenMsg(MSG_ACTIVATE, 0, 0);
        if (TreeItemScene* scene = GetCurScene())
            scene->OnMsg(MSG_ACTIVATE, 0, 0);
        // The contents have reported by now, so the finished bound can go up to the parent.
        // AddBound marked it dirty on the way, and the flag is cleared because the value is fresh.
        bound_ = CalcShapeBound(local_, ownBound_);
        if (clip_)
            clip_->AddBound(bound_);
        boundDirty_ = false;
        PostEnterFrame();
        break;
    case MSG_DEACTIVATE: {
        PreEnterFrame();
        if (clip_) {
            clip_->RemoveShape(this);
            // The parent's table lies below the three values of this scope.
            if (L)
                lasRemoveShape(L, -4, this, GetName());
        }
        SendChildrenMsg(MSG_DEACTIVATE, a, b);
        if (TreeItemScene* scene = GetCurScene())
            scene->OnMsg(MSG_DEACTIVATE, a, b);
        // Any TickLoop of this clip still on the call stack compares this count and returns
        // instead of stepping the reset play head.
        ++deactivations_;
        for (TreeItem* child : children_)
            Discard(child);
        children_.clear();
        ClearCanvas();
        // Script changes to the record, matrix, mute state and play head are dropped, so the next
        // activation starts from the document again.
        shape_ = docShape_;
        transformDirty_ = true;
        userMatrix_ = boo::TMATRIX3D<float>();
        rolledOver_ = false;
        mouseCapture_ = false;
        soundEnabled_ = true;
        timeline_->Init();
        // onUnload runs last, when the children are gone and the state is reset, but before the
        // scope closes, because the call needs the clip's table.
        CallHandler(handler::kOnUnload);
        PostEnterFrame();
        break;
    }
    case MSG_NEXTFRAME:
        if (L)
            lasPreEnterFrame(L, this);
        TickLoop(b);
        PostEnterFrame();
        break;
    case MSG_LOAD:
        PreEnterFrame();
        // Contents load before the clip itself, so its onLoad can use what their scripts have set
        // up.
        SendChildrenMsg(MSG_LOAD, 0, 0);
        if (TreeItemScene* scene = GetCurScene())
            scene->OnMsg(MSG_LOAD, 0, 0);
        CallHandler(handler::kOnLoad);
        PostEnterFrame();
        break;
    case MSG_REMOVE:
        remove();
        break;
    default:
        break;
    }
}

}  // namespace bla
