#ifndef BLA_TREE_ITEM_FRAME_H
#define BLA_TREE_ITEM_FRAME_H

// One key frame of a layer, with the shape items it shows. Activation puts its
// shapes on screen and starts its sound; a tweened key frame recomputes its
// shapes from the document every tick.
#include <string>
#include <vector>

#include "BlaTypes.h"
#include "TreeItem.h"

namespace bla {

class TreeItemShape;

class TreeItemFrame : public TreeItem {
public:
    TreeItemFrame(TreeItem* parent, TreeItemMovieClip* clip, FrameEntry* frame, int start, int end);
    ~TreeItemFrame() override;

    void OnMsg(int message, int a, int b) override;

    int GetStartFrame() const { return start_; }
    int GetEndFrame() const { return end_; }
    int GetFrameLength() const { return end_ - start_; }
    int GetKeyFrameLength() const override { return GetFrameLength(); }
    bool IsRender(int tick) const { return start_ <= tick && tick < end_; }

    FrameEntry* GetFrame() const { return frame_; }
    TreeItemFrame* GetNext() const { return next_; }
    void SetNext(TreeItemFrame* next) { next_ = next; }
    const std::vector<TreeItemShape*>& GetShapes() const { return shapes_; }
    void AddShape(TreeItemShape* shape) { shapes_.push_back(shape); }
    bool IsEntered() const { return entered_; }
    void SetEntered(bool entered) { entered_ = entered; }

private:
    void ApplyMotionTween(int tick);
    // Warns once of a tween that cannot do what its key frame asks.
    void CheckTween();

    int start_;
    int end_;
    FrameEntry* frame_;
    TreeItemFrame* next_;
    std::vector<TreeItemShape*> shapes_;
    ISymbolSound* sound_;
    bool entered_;
    // Working records handed to the tween each tick; they never move, so they
    // are gathered once instead of on every tick.
    std::vector<SHAPE*> tweenShapes_;
    std::vector<SHAPE*> tweenTargets_;
    bool tweenReady_;
    bool tweenChecked_;
    // The frame script's chunk name: "=" and the key frame's location.
    std::string chunkName_;
    // Counts deactivations: a shape's tick may run scripts that take this key
    // frame off the screen, and its remaining shapes must then stay still.
    unsigned int deactivations_;
};

}  // namespace bla

#endif
