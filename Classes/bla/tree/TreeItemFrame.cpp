#include "TreeItemFrame.h"

#include "BlaPlayer.h"
#include "LasObjectTable.h"
#include "MotionTween.h"
#include "TreeItemMovieClip.h"
#include "TreeItemShape.h"
#include "TreeLocation.h"
#include "TweenCheck.h"

namespace bla {

TreeItemFrame::TreeItemFrame(TreeItem* parent, TreeItemMovieClip* clip, FrameEntry* frame, int start, int end)
    : TreeItem(parent, clip), start_(start), end_(end), frame_(frame), next_(nullptr), sound_(nullptr), entered_(false),
      tweenReady_(false), tweenChecked_(false), deactivations_(0)
{
    ISymbol* symbol = frame->frame_.sound.symbolId;
    if (symbol && symbol->GetType() == SYMBOL_TYPE_SOUND)
        sound_ = static_cast<ISymbolSound*>(symbol);
}

TreeItemFrame::~TreeItemFrame()
{
    for (TreeItemShape* shape : shapes_)
        delete shape;
}

void TreeItemFrame::CheckTween()
{
    tweenChecked_ = true;
    CBlaPlayer* player = GetPlayer();
    if (frame_->frame_.motionTweenType == 0 || !player)
        return;
    // The layer links a tweened key frame to the one after it, if any.
    for (const std::string& problem : TweenProblems(*frame_, next_ ? next_->frame_ : nullptr))
        player->Warn(DescribeFrame(this) + ": " + problem);
}

void TreeItemFrame::ApplyMotionTween(int tick)
{
    if (!tweenReady_) {
        tweenShapes_.reserve(shapes_.size());
        for (TreeItemShape* shape : shapes_)
            tweenShapes_.push_back(shape->GetShape());
        tweenTargets_.reserve(next_->shapes_.size());
        for (TreeItemShape* shape : next_->shapes_)
            tweenTargets_.push_back(shape->GetShape());
        tweenReady_ = true;
    }
    // Every tick starts again from the document, so a script's change to a
    // tweened shape lasts until the next tick only.
    for (TreeItemShape* shape : shapes_)
        CopyShape(shape->GetShape(), shape->GetDocShapeEntry()->shape_);
    const float t = static_cast<float>(tick) / static_cast<float>(GetFrameLength());
    MakeMotionTween(frame_->frame_, t, tweenShapes_, tweenTargets_, frame_->motionTweenData_);
    for (TreeItemShape* shape : shapes_) {
        shape->SetTransformDirty();
        shape->UpdateTransform(false);
    }
}

void TreeItemFrame::OnMsg(int message, int a, int b)
{
    switch (message) {
    case MSG_NEXTFRAME:
        if (!tweenChecked_)
            CheckTween();
        if (next_)
            ApplyMotionTween(a);
        break;
    case MSG_LOAD:
        if (!frame_->script_.empty() && clip_) {
            // Made once: the action runs every time its frame is entered.
            if (chunkName_.empty())
                chunkName_ = "=" + DescribeFrame(this);
            clip_->DoAction(frame_->script_.c_str(), chunkName_.c_str());
        }
        break;
    case MSG_ACTIVATE:
        entered_ = true;
        break;
    case MSG_DEACTIVATE:
        ++deactivations_;
        break;
    default:
        break;
    }

    // A frame script may remove shapes of other items, never of this frame, so
    // the list is stable while it is walked.
    const unsigned int deactivations = deactivations_;
    if (message != MSG_NEXTFRAME || shapes_.size() < 2) {
        for (TreeItemShape* shape : shapes_) {
            shape->OnMsg(message, a, b);
            if (message == MSG_NEXTFRAME && deactivations_ != deactivations)
                return;
        }
    } else {
        // A tick passes from one clip's scope straight into the next one's.
        SiblingScopes siblings;
        bool opened = false;
        for (size_t i = 0; i < shapes_.size(); ++i) {
            TreeItemShape* shape = shapes_[i];
            if (!shape->IsMovieClip()) {
                siblings.Settle();
            } else if (!opened && shapes_.size() - i >= 2) {
                siblings.Open(GetLuaState());
                opened = true;
            }
            shape->OnMsg(message, a, b);
            if (deactivations_ != deactivations)
                return;
        }
    }

    if (message == MSG_ACTIVATE) {
        if (sound_ && clip_ && clip_->SoundPlayable())
            sound_->Play(&frame_->frame_.sound);
    } else if (message == MSG_DEACTIVATE) {
        if (sound_)
            sound_->Stop();
    }
}

}  // namespace bla
