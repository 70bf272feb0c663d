#ifndef BLA_TREE_ITEM_ROOT_H
#define BLA_TREE_ITEM_ROOT_H

// The root clip of the display tree: it holds the document's scenes, links the
// tree to its player and script state, and queues the host's input until the
// next stepped frame dispatches it.
#include <vector>

#include "TreeItemMovieClip.h"

namespace bla {

class TreeItemRoot : public TreeItemMovieClip {
public:
    struct Event {
        bool handled;
        Event() : handled(false) { }
    };
    struct MouseState {
        float x;
        float y;
        bool down;
        bool rightDown;
        MouseState() : x(0.0f), y(0.0f), down(false), rightDown(false) { }
        MouseState(float px, float py, bool d, bool rd) : x(px), y(py), down(d), rightDown(rd) { }
    };
    enum MouseEventType { MOUSE_MOVE = 0, MOUSE_BUTTON = 1, MOUSE_RBUTTON = 2 };
    struct MouseEvent : public Event {
        MouseState state;
        int type;
        MouseEvent() : type(MOUSE_MOVE) { }
        MouseEvent(const MouseState& s, int t) : state(s), type(t) { }
    };
    struct KeyEvent : public Event {
        int key;
        bool down;
        KeyEvent() : key(0), down(false) { }
        KeyEvent(int k, bool d) : key(k), down(d) { }
    };
    struct AccelerateState : public Event {
        float x;
        float y;
        float z;
        AccelerateState() : x(0.0f), y(0.0f), z(0.0f) { }
        AccelerateState(float px, float py, float pz) : x(px), y(py), z(pz) { }
    };

    // One finger on the screen, in the root's (GL pixel) coordinates.
    struct TouchPoint {
        int id;
        float x;
        float y;
        TouchPoint() : id(0), x(0.0f), y(0.0f) { }
        TouchPoint(int i, float px, float py) : id(i), x(px), y(py) { }
    };

    TreeItemRoot(CBlaPlayer* player, lua_State* L);
    ~TreeItemRoot() override;

    // Dispatches the queued input over the whole tree, then empties the queues.
    void UpdateInput() override;

    CBlaPlayer* GetPlayer() const { return player_; }
    // The thread scripts run on right now: tree operations that a coroutine
    // asks for work on its stack and call handlers there.
    lua_State* GetScriptState() const;

    const MouseState& GetMouseState() const { return mouse_; }
    void SetMouseState(const MouseState& state) { mouse_ = state; }
    bool GetKey(int key) const { return key >= 0 && key < 256 && keys_[key]; }
    void SetKey(int key, bool down);
    const AccelerateState& GetAccelerateState() const { return accelerometer_; }
    void SetAccelerateState(const AccelerateState& state) { accelerometer_ = state; }

    // Every finger that is down, in ascending id order. The mouse follows the
    // first finger of each touch event; this list keeps all of them.
    const std::vector<TouchPoint>& GetTouches() const { return touches_; }
    void SetTouch(int id, float x, float y);
    void RemoveTouch(int id);

    // Key presses that no handler took since the last call, oldest first: a
    // host gives such keys their default meaning (Escape leaves the game).
    std::vector<int> TakeUnhandledKeyDowns();

    std::vector<KeyEvent>& GetKeyEvents() { return keyEvents_; }
    std::vector<MouseEvent>& GetMouseEvents() { return mouseEvents_; }
    std::vector<AccelerateState>& GetAccelerateEvents() { return accelerateEvents_; }
    // Items taken out of the tree while a hook reentered the player, when
    // tree code may still run on them; FreeBuried deletes them once the
    // player's outermost call returns.
    bool DefersDeletion() const;
    void Bury(TreeItem* item) { buried_.push_back(item); }
    void FreeBuried();

    bool HasInput() const { return !keyEvents_.empty() || !mouseEvents_.empty() || !accelerateEvents_.empty(); }

private:
    CBlaPlayer* player_;
    lua_State* L_;
    MouseState mouse_;
    bool keys_[256];
    AccelerateState accelerometer_;
    std::vector<KeyEvent> keyEvents_;
    std::vector<MouseEvent> mouseEvents_;
    std::vector<AccelerateState> accelerateEvents_;
    std::vector<TreeItem*> buried_;
    std::vector<TouchPoint> touches_;
    std::vector<int> unhandledKeyDowns_;
};

}  // namespace bla

#endif
