#ifndef BLA_TREE_ITEM_H
#define BLA_TREE_ITEM_H

// Base of every item of the display tree. All life-cycle work travels down the
// tree through OnMsg: activation, deactivation, the per-tick step, loading
// (frame scripts and onLoad) and removal.
#include "BlaObject.h"

struct lua_State;

namespace bla {

class TreeItemRoot;
class TreeItemMovieClip;
class CBlaPlayer;
struct BlaData;

class TreeItem : public BlaObject {
public:
    enum Message {
        MSG_ACTIVATE = 1,
        MSG_DEACTIVATE = 2,
        MSG_NEXTFRAME = 3,
        MSG_LOAD = 4,
        MSG_REMOVE = 5,
    };

    // The root is the only item without a parent; it sets its own root link.
    TreeItem(TreeItem* parent, TreeItemMovieClip* clip);
    virtual ~TreeItem() { }

    virtual void OnMsg(int message, int a, int b);

    // Ticks of the key frame this item is, 0 for anything else: what a shape
    // asks its parent on every render, where a type test would cost more.
    virtual int GetKeyFrameLength() const { return 0; }

    // True for movie clips: the items whose messages switch the script scope.
    virtual bool IsMovieClip() const { return false; }

    TreeItem* GetParent() const { return parent_; }
    TreeItemRoot* GetRoot() const { return root_; }
    TreeItemMovieClip* GetClip() const { return clip_; }
    bool IsRemoved() const { return removed_; }
    void SetRemoved(bool removed) { removed_ = removed; }

    // A clip adopting a script-made item makes itself its parent and clip.
    void SetOwner(TreeItem* parent, TreeItemMovieClip* clip);

    lua_State* GetLuaState() const;
    CBlaPlayer* GetPlayer() const;
    // The player's document, or null while none is loaded.
    BlaData* GetDocument() const;
    // Timeline steps per document frame of the player's document (1 without one).
    float GetFrameRate() const;

protected:
    TreeItem* parent_;
    TreeItemRoot* root_;
    TreeItemMovieClip* clip_;
    bool removed_;

private:
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;
};

}  // namespace bla

#endif
