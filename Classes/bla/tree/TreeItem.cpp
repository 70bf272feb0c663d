/*
 * Gives tree items their links and resolves shared services through them: script state and player
 * come from root_, the document from the player and the frame rate from the document. A missing
 * link yields null, or a rate of 1.
 */
#include "TreeItem.h"

#include "BlaPlayer.h"
#include "BlaTypes.h"
#include "TreeItemRoot.h"

namespace bla {

TreeItem::TreeItem(TreeItem* parent, TreeItemMovieClip* clip)
    : parent_(parent), root_(parent ? parent->root_ : nullptr), clip_(clip), removed_(false)
{ }

void TreeItem::OnMsg(int, int, int) { }

void TreeItem::SetOwner(TreeItem* parent, TreeItemMovieClip* clip)
{
    parent_ = parent;
    clip_ = clip;
    // A null parent leaves the previous root link in place.
    if (parent)
        root_ = parent->root_;
}

lua_State* TreeItem::GetLuaState() const
{
    return root_ ? root_->GetScriptState() : nullptr;
}

CBlaPlayer* TreeItem::GetPlayer() const
{
    return root_ ? root_->GetPlayer() : nullptr;
}

BlaData* TreeItem::GetDocument() const
{
    CBlaPlayer* player = GetPlayer();
    return player ? player->GetData() : nullptr;
}

float TreeItem::GetFrameRate() const
{
    const BlaData* data = GetDocument();
    return data ? data->frameRate : 1.0f;
}

}  // namespace bla
