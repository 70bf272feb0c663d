#ifndef LAS_OBJECT_TABLE_H
#define LAS_OBJECT_TABLE_H

// The object tables that stand for display items in scripts, kept in step with
// the display tree: created on activation, detached on deactivation, and the
// script context (`this`, `parent`) switched while a clip runs its scripts.
//
// While a clip handles a message its object table is on top of the script
// stack; the tree calls these operations with that table as the parent table.
#include "LasLua.h"
#include "LasThis.h"

namespace bla {

class TreeItem;
class TreeItemMovieClip;

// Native types behind the script classes. The "this" userdata of an item holds
// its address as a `TreeItem*`.
extern const las::TypeInfo kTypeShape;      // TreeItemShape ("Line", "Circle")
extern const las::TypeInfo kTypeSymbol;     // TreeItemShapeSymbol ("Symbol")
extern const las::TypeInfo kTypeMovieClip;  // TreeItemMovieClip ("MovieClip")
extern const las::TypeInfo kTypePolyLine;   // TreeItemShapePolyLine ("Polyline")
extern const las::TypeInfo kTypeLabel;      // TreeItemShapeLabel ("Label")
extern const las::TypeInfo kTypeSound;      // TreeItemSound ("Sound")

// Movie clip message 1: the clip's object table inside the parent's table at
// `parentIndex` (ignored for a clip without parent clip, which becomes the
// global named after it: "root" for the root).
void lasCreateMovieClip(lua_State* L, int parentIndex, TreeItemMovieClip* clip);

// Shape message 1 (named shapes) and sound message 1: the object table of class
// `className` in the parent's table at `parentIndex`.
void lasCreateShape(lua_State* L, int parentIndex, TreeItem* item, const char* className, const char* name);

// Message 2 of named shapes, sounds and clips with a parent: detaches the item's
// object table from the parent's table at `parentIndex`; the item's "this" stops
// answering at once.
void lasRemoveShape(lua_State* L, int parentIndex, TreeItem* item, const char* name);

// Moves the name entry of `item` in the parent's table on top of the stack.
void lasRenameShape(lua_State* L, TreeItem* item, const char* oldName, const char* newName);

// Pushes the parent object table of `item`, whose object table is at stack
// index 1; raises "pushParentTable failed." when there is none (the root).
void pushParentTable(lua_State* L, TreeItem* item);

// The scope of a clip: saves `this` and `parent`, pushes the clip's object table
// and sets the globals from it (three values). `lasPostEnterFrame` pops them and
// restores the globals. Problems are reported and the stack stays balanced.
void lasPreEnterFrame(lua_State* L, TreeItemMovieClip* clip);
void lasPostEnterFrame(lua_State* L);

// The scopes of sibling clips ticked one after another by their parent. Only
// native code runs between two of them, and none of it reads the globals or
// runs a script, so a sibling's scope need not put `this` and `parent` back
// for the next one to save them again: after `Open` (the parent's table on
// top) each sibling's scope starts from the values saved at `Open` and ends
// without restoring them. `Settle` restores them and must come before
// anything else that could run a script or report between siblings (a removed
// sibling's deactivation, an item that is no clip); closing settles too. A
// sibling scope that meets a problem settles first and then takes the
// ordinary way, reports and all. Nested parents open their own; a scope
// entered from inside a script call never counts as a sibling's.
class SiblingScopes {
public:
    SiblingScopes() = default;
    ~SiblingScopes();
    SiblingScopes(const SiblingScopes&) = delete;
    SiblingScopes& operator=(const SiblingScopes&) = delete;

    void Open(lua_State* L);
    void Settle()
    {
        if (dirty_)
            Restore();
    }

    // Used by the scope switch.
    bool Enter(lua_State* L, TreeItemMovieClip* clip);
    bool Leave(lua_State* L);

private:
    void Restore();

    lua_State* L_ = nullptr;
    SiblingScopes* outer_ = nullptr;
    int top_ = 0;      // the copy of the parent's table; the saved values lie below
    int nesting_ = 0;  // las::scriptNesting() when opened
    bool inside_ = false;
    bool dirty_ = false;  // the globals still hold the last sibling's values
};

// Keeps the names and the class table the scope switch and the handler calls
// use on every frame (see `las::keep`); once, after the classes are registered.
void lasKeepFrameNames(lua_State* L);

// Drops the item's table entry under its name when that entry is its own table
// (the parent's table on top of the stack): a script-placed item being removed.
void lasDropNameEntry(lua_State* L, TreeItem* item, const char* name);

// Takes the root clip out of the script world when the player closes: its
// table loses "this" and no kept proxy reaches it any more.
void lasDetachRoot(lua_State* L, TreeItemMovieClip* root);

}  // namespace bla

#endif
