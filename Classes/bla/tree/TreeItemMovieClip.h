#ifndef BLA_TREE_ITEM_MOVIE_CLIP_H
#define BLA_TREE_ITEM_MOVIE_CLIP_H

// A shape with a timeline of its own: scenes, a play head, a z-ordered display
// list of what it shows, the items scripts added to it, a drawing canvas, a
// camera and a viewport, and an object table with event handlers.
#include <string>
#include <vector>

#include "BooMath.h"
#include "TreeItemShapeSymbol.h"

namespace bla {

class CTimeLineController;
class TreeItemScene;

class TreeItemMovieClip : public TreeItemShapeSymbol {
public:
    // An extra transform between the clip's local transform and its parent.
    struct TRS {
        boo::TPOINT<float> scale;
        float rotation;
        boo::TPOINT<float> translation;
        bool dirty;
        bool active;
        boo::TMATRIX3D<float> matrix;

        TRS() : scale(1.0f, 1.0f), rotation(0.0f), dirty(false), active(false) { }
        bool IsIdentity() const
        {
            return scale.x == 1.0f && scale.y == 1.0f && rotation == 0.0f && translation.x == 0.0f &&
                   translation.y == 0.0f;
        }
    };

    TreeItemMovieClip(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry);
    ~TreeItemMovieClip() override;

    void OnMsg(int message, int a, int b) override;
    bool IsMovieClip() const override { return true; }
    TreeItemShape* Clone() override;
    void UpdateTransform(bool force) override;
    void Render(int frameArg, IRenderer* renderer) override;

    // Timeline and navigation.
    CTimeLineController* GetTimeLineController() const { return timeline_; }
    TreeItemScene* GetCurScene() const;
    const std::vector<TreeItemScene*>& GetScenes() const { return scenes_; }
    void InitScenes(const std::vector<SceneEntry*>& scenes);
    bool SetScene(const char* name);
    void GotoAndPlay(float frame);
    void GotoAndStop(float frame);
    void GotoAndPlay(const char* label);
    void GotoAndStop(const char* label);
    // Whether a key frame of the current scene carries the label.
    bool HasLabel(const char* label) const;
    void Stop();
    int GetCurrentFrame() const;
    int GetTotalFrame() const;

    boo::TPOINT<float> GetWorldPos() const;
    void SetSoundEnable(bool enable) { soundEnabled_ = enable; }
    bool IsSoundEnable() const { return soundEnabled_; }
    bool SoundPlayable() const;

    // Input state (dispatch itself walks the display list).
    void SetMouseCapture(bool capture) { mouseCapture_ = capture; }
    bool GetMouseCapture() const { return mouseCapture_; }
    bool IsRolledOver() const { return rolledOver_; }
    void SetRolledOver(bool rolledOver) { rolledOver_ = rolledOver; }
    boo::TPOINT<float> GetMousePos() const;
    bool GetMouseDown() const;
    bool GetKeyDown(int key) const;
    // Every finger that is down, by id, positions in the clip's coordinates.
    struct Touch {
        int id;
        boo::TPOINT<float> pos;
    };
    std::vector<Touch> GetTouches() const;
    // The name of the current scene; empty without one.
    std::string GetSceneName() const;
    // Made from the world transform when first asked for after it changed:
    // only input and pointer queries use it, and most clips move more often
    // than they are asked.
    const boo::TMATRIX3D<float>& GetInvWorldMatrix() const;
    // Input dispatch (TreeItemMovieClipInput.cpp): offers the root's queued
    // events to this clip's subtree, deepest and top-most first, then to itself.
    void UpdateInput() override;
    void UpdateMouseEvent();
    void UpdateKeyEvent();
    void UpdateAccelerateEvent();

    // Lists.
    void AddChild(TreeItem* item);
    const std::vector<TreeItem*>& GetChildren() const { return children_; }
    void AddShape(TreeItemShape* shape);
    // False when the shape was not in the display list.
    bool RemoveShape(TreeItemShape* shape);
    void AddShapeList(const std::vector<TreeItemShape*>& shapes);
    const std::vector<TreeItemShape*>& GetDisplayList() const { return displayList_; }
    void AddBound(const boo::TSRECT<float>& rect);
    void SendChildrenMsg(int message, int a, int b);

    // Adding items: each returns a dynamic child, activated and loaded.
    TreeItemMovieClip* CreateEmptyMovieClip(const char* name);
    TreeItem* AddSymbol(const char* symbolName, const char* name);
    // The document's symbol AddSymbol would add under that name, or null.
    ISymbol* FindSymbol(const char* symbolName) const;
    void Clear();
    void remove() override;
    // Runs a frame script; chunkName (a location, see TreeLocation.h) is what
    // its errors and call stacks show.
    void DoAction(const char* text, const char* chunkName);

    // Script context.
    void PreEnterFrame();
    void PostEnterFrame();

    // Drawing.
    void SetLineStyle(float width, unsigned int colour);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Circle(float radius);
    void BeginPolygon();
    void EndPolygon();
    void ClearCanvas();
    const std::vector<TreeItemShape*>& GetCanvas() const { return canvas_; }

    // Camera and viewport.
    void SetCameraScale(const boo::TPOINT<float>& scale);
    boo::TPOINT<float> GetCameraScale() const { return camera_.scale; }
    void SetCameraRotate(float rotation);
    float GetCameraRotate() const { return camera_.rotation; }
    void SetCameraTranslation(const boo::TPOINT<float>& translation);
    boo::TPOINT<float> GetCameraTranslation() const { return camera_.translation; }
    void SetViewportScale(const boo::TPOINT<float>& scale);
    boo::TPOINT<float> GetViewportScale() const { return viewport_.scale; }
    void SetViewportRotate(float rotation);
    float GetViewportRotate() const { return viewport_.rotation; }
    void SetViewportTranslation(const boo::TPOINT<float>& translation);
    boo::TPOINT<float> GetViewportTranslation() const { return viewport_.translation; }
    const TRS& GetCamera() const { return camera_; }
    const TRS& GetViewport() const { return viewport_; }

protected:
    // Handlers of the clip's object table, which is on top of the script stack.
    // `name` is one of the handler names (static storage).
    void CallHandler(const char* name);
    void CallHandler(const char* name, float argument);

private:
    void TickLoop(int b);
    int FrameToTick(float frame) const;
    bool FindLabel(const char* label, int& tick) const;
    void AddCanvasShape(const SHAPE& record);
    void ResetContentBound();
    // Deletes an item taken out of the tree. While a hook has reentered the
    // player the root keeps it until the outermost call returns: the item's
    // own code may still be running further up the stack.
    void Discard(TreeItem* item);
    void SetTRS(TRS& trs, const boo::TPOINT<float>* scale, const float* rotation,
                const boo::TPOINT<float>* translation);

    CTimeLineController* timeline_;
    std::vector<TreeItemScene*> scenes_;
    std::vector<TreeItem*> children_;
    bool rolledOver_;
    bool mouseCapture_;
    std::vector<TreeItemShape*> displayList_;
    boo::TPOINT<float> pen_;
    float lineWidth_;
    unsigned int lineColor_;
    std::vector<TreeItemShape*> canvas_;
    bool polygonOpen_;
    bool boundDirty_;
    mutable boo::TMATRIX3D<float> invWorld_;
    mutable bool invWorldDirty_;
    TRS camera_;
    TRS viewport_;
    bool soundEnabled_;
    // Counts deactivations, so that a tick loop notices when scripts it ran
    // (through a host hook) took the clip out of the tree meanwhile.
    unsigned int deactivations_;
};

}  // namespace bla

#endif
