#include "TreeItemRoot.h"

#include <cstring>

#include "BlaPlayer.h"
#include "LasState.h"

namespace bla {

namespace {

// The root stands for the document itself: an instance of no symbol.
ShapeEntry* RootShape()
{
    static SHAPE_SYMBOL record;
    static ShapeEntryRef entry(&record);
    return &entry;
}

}  // namespace

TreeItemRoot::TreeItemRoot(CBlaPlayer* player, lua_State* L)
    : TreeItemMovieClip(nullptr, nullptr, RootShape()), player_(player), L_(L)
{
    root_ = this;
    std::memset(keys_, 0, sizeof keys_);
    SetName("root");
    // The document's own record holds the name too, so deactivation keeps it.
    docShape_ = shape_;
}

TreeItemRoot::~TreeItemRoot()
{
    FreeBuried();
}

lua_State* TreeItemRoot::GetScriptState() const
{
    return L_ ? las::runningThread(L_) : nullptr;
}

bool TreeItemRoot::DefersDeletion() const
{
    return player_ && player_->IsReentered();
}

void TreeItemRoot::FreeBuried()
{
    // Deleting items never buries more; clear keeps the list's storage for
    // the next time.
    for (TreeItem* item : buried_)
        delete item;
    buried_.clear();
}

void TreeItemRoot::SetKey(int key, bool down)
{
    if (key >= 0 && key < 256)
        keys_[key] = down;
}

void TreeItemRoot::SetTouch(int id, float x, float y)
{
    std::vector<TouchPoint>::iterator at = touches_.begin();
    while (at != touches_.end() && at->id < id)
        ++at;
    if (at != touches_.end() && at->id == id) {
        at->x = x;
        at->y = y;
    } else {
        touches_.insert(at, TouchPoint(id, x, y));
    }
}

void TreeItemRoot::RemoveTouch(int id)
{
    for (std::vector<TouchPoint>::iterator at = touches_.begin(); at != touches_.end(); ++at) {
        if (at->id == id) {
            touches_.erase(at);
            return;
        }
    }
}

std::vector<int> TreeItemRoot::TakeUnhandledKeyDowns()
{
    std::vector<int> taken;
    taken.swap(unhandledKeyDowns_);
    return taken;
}

void TreeItemRoot::UpdateInput()
{
    TreeItemMovieClip::UpdateInput();
    for (size_t i = 0; i < keyEvents_.size(); ++i)
        if (keyEvents_[i].down && !keyEvents_[i].handled)
            unhandledKeyDowns_.push_back(keyEvents_[i].key);
    keyEvents_.clear();
    mouseEvents_.clear();
    accelerateEvents_.clear();
}

}  // namespace bla
