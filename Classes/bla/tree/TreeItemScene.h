#ifndef BLA_TREE_ITEM_SCENE_H
#define BLA_TREE_ITEM_SCENE_H

// One scene of a movie clip: its layers and the length of its timeline, the
// longest of its layers.
#include <vector>

#include "BlaTypes.h"
#include "TreeItem.h"

namespace bla {

class TreeItemLayer;

class TreeItemScene : public TreeItem {
public:
    TreeItemScene(TreeItem* parent, TreeItemMovieClip* clip, SceneEntry* scene);
    ~TreeItemScene() override;

    void OnMsg(int message, int a, int b) override;

    SceneEntry* GetScene() const { return scene_; }
    const char* GetName() const { return scene_->scene_.name; }
    const std::vector<TreeItemLayer*>& GetLayers() const { return layers_; }
    int GetMaxFrameLength() const { return maxFrameLength_; }
    int GetCurFrame() const { return curFrame_; }

private:
    SceneEntry* scene_;
    std::vector<TreeItemLayer*> layers_;
    int maxFrameLength_;
    int curFrame_;
};

}  // namespace bla

#endif
