/*
 * Builds a scene's layers in the constructor and relays messages to them. Activation starts at
 * frame 0; a load or next-frame message takes the frame from the clip's timeline controller, lets
 * the layers choose their active frames and loads those newly entered, before the message itself
 * goes to the layers. The removed mark, set on deactivation, ends that walk when a script changes
 * the scene.
 */
#include "TreeItemScene.h"

#include "TimeLineController.h"
#include "TreeItemFrame.h"
#include "TreeItemLayer.h"
#include "TreeItemMovieClip.h"

namespace bla {

TreeItemScene::TreeItemScene(TreeItem* parent, TreeItemMovieClip* clip, SceneEntry* scene)
    : TreeItem(parent, clip), scene_(scene), maxFrameLength_(0), curFrame_(0)
{
    layers_.reserve(scene->layers_.size());
    int depth = 0;
    for (LayerEntry* entry : scene->layers_) {
        if (!entry)
            continue;
        // Depth falls with document order: the first layers get 0, -1, -2, and a null entry uses
        // up no depth.
        TreeItemLayer* layer = new TreeItemLayer(this, clip, entry, depth--);
        layers_.push_back(layer);
        if (layer->GetTotalLength() > maxFrameLength_)
            maxFrameLength_ = layer->GetTotalLength();
    }
}

TreeItemScene::~TreeItemScene()
{
    for (TreeItemLayer* layer : layers_)
        delete layer;
}

void TreeItemScene::OnMsg(int message, int a, int b)
{
    switch (message) {
    case MSG_ACTIVATE:
        removed_ = false;
        curFrame_ = 0;
        for (size_t i = layers_.size(); i-- > 0;)
            layers_[i]->CheckActiveFrame(0, maxFrameLength_);
        break;
    case MSG_NEXTFRAME:
    case MSG_LOAD:
        curFrame_ = clip_ ? clip_->GetTimeLineController()->GetCurFrameIdx() : 0;
        for (TreeItemLayer* layer : layers_) {
            layer->CheckActiveFrame(curFrame_, maxFrameLength_);
            TreeItemFrame* active = layer->GetActiveFrame();
            // The mark is cleared before the load message, so a pass nested inside the frame's
            // script does not load it again.
            if (active && active->IsEntered()) {
                active->SetEntered(false);
                active->OnMsg(MSG_LOAD, 0, 0);
            }
            // A frame script switched the clip to another scene: this scene is
            // no longer shown, so no further layer may bring its frames back.
            if (removed_)
                return;
        }
        break;
    case MSG_DEACTIVATE:
        removed_ = true;
        break;
    default:
        break;
    }
    for (size_t i = layers_.size(); i-- > 0;)
        layers_[i]->OnMsg(message, a, b);
}

}  // namespace bla
