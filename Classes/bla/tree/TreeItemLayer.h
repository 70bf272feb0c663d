#ifndef BLA_TREE_ITEM_LAYER_H
#define BLA_TREE_ITEM_LAYER_H

// One layer of a scene: its key frames laid end to end in ticks, and which of
// them is shown at the current tick.
#include <vector>

#include "BlaTypes.h"
#include "TreeItem.h"

namespace bla {

class TreeItemFrame;

class TreeItemLayer : public TreeItem {
public:
    TreeItemLayer(TreeItem* parent, TreeItemMovieClip* clip, LayerEntry* layer, int depth);
    ~TreeItemLayer() override;

    void OnMsg(int message, int a, int b) override;

    // Activates the key frame that covers tick (deactivating the previous one)
    // and returns it; null when nothing changed or no key frame covers tick.
    TreeItemFrame* CheckActiveFrame(int tick, int length);

    LayerEntry* GetLayer() const { return layer_; }
    const std::vector<TreeItemFrame*>& GetFrames() const { return frames_; }
    TreeItemFrame* GetActiveFrame() const { return activeFrame_; }
    int GetTotalLength() const { return totalLength_; }
    int GetDepth() const { return depth_; }

private:
    void MakeChild();

    LayerEntry* layer_;
    std::vector<TreeItemFrame*> frames_;
    TreeItemFrame* activeFrame_;
    int totalLength_;
    int depth_;
};

// Ticks of a key frame of `length` document frames at `frameRate` ticks per frame.
int FrameLengthToTicks(DWORD length, float frameRate);

}  // namespace bla

#endif
