/*
 * Builds a layer's key frames and shape items once, in the constructor, and afterwards keeps at
 * most one key frame active. MakeChild turns document lengths into ticks and lays the frames end
 * to end. CheckActiveFrame then finds the frame covering a tick and sends the deactivate and
 * activate messages, while OnMsg passes ticks and deactivation to the active frame alone.
 */
#include "TreeItemLayer.h"

#include "TreeItemFrame.h"
#include "TreeItemMovieClip.h"
#include "TreeItemShapeLabel.h"
#include "TreeItemShapePolyLine.h"
#include "TreeItemShapeSymbol.h"

namespace bla {

int FrameLengthToTicks(DWORD length, float frameRate)
{
    // Adding one half before the cast rounds to the nearest tick: 3 document frames at 2.5 ticks
    // each give 7.5 + 0.5, so 8. A NaN fails the comparison below and becomes 0.
    const float ticks = static_cast<float>(length) * frameRate + 0.5f;
    // The player refuses documents whose lengths leave this range; the clamp
    // keeps the conversion defined for any input all the same.
    if (!(ticks > 0.0f))
        return 0;
    if (ticks >= 1.0e9f)
        return 1000000000;
    return static_cast<int>(ticks);
}

TreeItemLayer::TreeItemLayer(TreeItem* parent, TreeItemMovieClip* clip, LayerEntry* layer, int depth)
    : TreeItem(parent, clip), layer_(layer), activeFrame_(nullptr), totalLength_(0), depth_(depth)
{
    MakeChild();
}

TreeItemLayer::~TreeItemLayer()
{
    for (TreeItemFrame* frame : frames_)
        delete frame;
}

void TreeItemLayer::MakeChild()
{
    // The base constructor has already taken the root from the parent, so the rate can be looked
    // up here. It is read once, and the tick ranges stay fixed for the layer's life.
    const float frameRate = GetFrameRate();
    int start = 0;
    TreeItemFrame* previous = nullptr;
    frames_.reserve(layer_->frames_.size());
    for (FrameEntry* entry : layer_->frames_) {
        if (!entry)
            continue;
        // The end tick is exclusive: at a rate of 2, entries of 2 and 3 document frames cover
        // ticks 0 to 3 and 4 to 9. An entry that rounds to 0 ticks covers none and is never shown.
        const int length = FrameLengthToTicks(entry->frame_.length, frameRate);
        TreeItemFrame* frame = new TreeItemFrame(this, clip_, entry, start, start + length);
        frames_.push_back(frame);
        // TreeItemFrame tweens whenever its next link is set, so the link is made only for key
        // frames that ask for a tween.
        if (previous && previous->GetFrame()->frame_.motionTweenType != 0)
            previous->SetNext(frame);

        for (const ShapeEntry* shape : entry->shapes_) {
            if (!shape || !shape->shape_)
                continue;
            TreeItemShape* item = nullptr;
            switch (shape->shape_->type) {
            case SHAPE_TYPE_LABEL:
                item = new TreeItemShapeLabel(frame, clip_, shape);
                break;
            case SHAPE_TYPE_POLYLINE:
                item = new TreeItemShapePolyLine(frame, clip_, shape);
                break;
            case SHAPE_TYPE_SYMBOL: {
                const ISymbol* symbol = static_cast<const SHAPE_SYMBOL*>(shape->shape_)->symbolId;
                // The player checks documents before building them; a symbol
                // shape that still slips through is left out, never guessed at.
                if (!symbol)
                    break;
                if (symbol->GetType() == SYMBOL_TYPE_IMAGE) {
                    item = new TreeItemShapeSymbol(frame, clip_, shape);
                } else if (symbol->GetType() == SYMBOL_TYPE_MOVIECLIP) {
                    TreeItemMovieClip* child = new TreeItemMovieClip(frame, clip_, shape);
                    std::vector<SceneEntry*> scenes(
                        1, const_cast<SceneEntry*>(static_cast<const CBaseSymbolMovieClip*>(symbol)->GetSceneEntry()));
                    child->InitScenes(scenes);
                    item = child;
                }
                break;
            }
            default:
                item = new TreeItemShape(frame, clip_, shape);
                break;
            }
            // Still null for a symbol that is missing or is neither an image nor a movie clip;
            // such a shape gets no item.
            if (!item)
                continue;
            item->AddZOrder(depth_);
            frame->AddShape(item);
        }
        start += length;
        previous = frame;
    }
    totalLength_ = start;
}

TreeItemFrame* TreeItemLayer::CheckActiveFrame(int tick, int)
{
    // Key frames lie end to end without overlap, so the frame that still
    // covers the tick is the only one that can; most ticks stop here.
    if (activeFrame_ && activeFrame_->IsRender(tick))
        return nullptr;
    TreeItemFrame* found = nullptr;
    for (TreeItemFrame* frame : frames_) {
        if (frame->IsRender(tick)) {
            found = frame;
            break;
        }
    }
    if (!found) {
        if (activeFrame_) {
            // The member is cleared before the message goes out, so a script that deactivates this
            // layer meanwhile cannot reach the same frame twice.
            TreeItemFrame* old = activeFrame_;
            activeFrame_ = nullptr;
            old->OnMsg(MSG_DEACTIVATE, 0, 0);
        }
        return nullptr;
    }
    if (found == activeFrame_)
        return nullptr;
    // The old frame goes down first; otherwise its sound stop could silence a new frame that uses
    // the same sound symbol.
    if (activeFrame_) {
        TreeItemFrame* old = activeFrame_;
        activeFrame_ = nullptr;
        old->OnMsg(MSG_DEACTIVATE, 0, 0);
    }
    found->OnMsg(MSG_ACTIVATE, 0, 0);
    activeFrame_ = found;
    return found;
}

void TreeItemLayer::OnMsg(int message, int a, int b)
{
    if (message == MSG_DEACTIVATE) {
        if (activeFrame_) {
            TreeItemFrame* old = activeFrame_;
            activeFrame_ = nullptr;
            old->OnMsg(MSG_DEACTIVATE, a, b);
        }
    } else if (message == MSG_NEXTFRAME) {
        // Key frames count from their own start: layer tick 7 reaches a frame starting at 4 as
        // tick 3.
        if (activeFrame_)
            activeFrame_->OnMsg(MSG_NEXTFRAME, a - activeFrame_->GetStartFrame(), b);
    }
}

}  // namespace bla
