#ifndef BLA_TREE_ITEM_SHAPE_H
#define BLA_TREE_ITEM_SHAPE_H

// The live instance of one shape: a copy of the document's record that never
// changes and a working copy that scripts and tweens modify and that is drawn.
// It keeps its local and world transforms and its bound, joins its clip's
// display list while active, and draws through a shape renderer.
#include "BlaTypes.h"
#include "BooMath.h"
#include "Transform.h"
#include "TreeItem.h"

namespace bla {

class IRenderer;
class IShapeRenderer;

class TreeItemShape : public TreeItem {
public:
    TreeItemShape(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry);
    ~TreeItemShape() override;

    void OnMsg(int message, int a, int b) override;
    // A new item of the same class from the working shape, not yet active.
    virtual TreeItemShape* Clone();
    virtual void UpdateTransform(bool force);
    virtual void Render(int frameArg, IRenderer* renderer);
    virtual void UpdateInput() { }

    // The clip whose display list holds this item, kept by that clip's list
    // operations so adding an item needs no search of the list.
    TreeItemMovieClip* GetListedIn() const { return listedIn_; }
    void SetListedIn(TreeItemMovieClip* clip) { listedIn_ = clip; }

    SHAPE* GetShape() { return shape_.shape_; }
    const SHAPE* GetShape() const { return shape_.shape_; }
    ShapeEntry* GetShapeEntry() { return &shape_; }
    const ShapeEntry* GetDocShapeEntry() const { return &docShape_; }

    float GetX() const { return shape_.shape_->x; }
    float GetY() const { return shape_.shape_->y; }
    void GetPos(float& x, float& y) const;
    void SetX(float x);
    void SetY(float y);
    void SetPos(float x, float y);
    float GetScaleX() const { return shape_.shape_->xScale; }
    float GetScaleY() const { return shape_.shape_->yScale; }
    void SetScaleX(float v);
    void SetScaleY(float v);
    float GetShearX() const { return shape_.shape_->xShear; }
    float GetShearY() const { return shape_.shape_->yShear; }
    void SetShearX(float v);
    void SetShearY(float v);
    float GetRotate() const { return shape_.shape_->rotateAngle; }
    void SetRotate(float degrees);
    float GetAngle() const;
    void SetAngle(float radians);
    float GetAlphaDepth() const { return shape_.shape_->alphaDepth; }
    void SetAlphaDepth(float v);
    unsigned int GetAlphaColor() const { return shape_.shape_->colorValue; }
    void SetAlphaColor(unsigned int colour);
    int GetBlendType() const { return shape_.shape_->blendType; }
    void SetBlendType(int type);
    boo::TPOINT<float> GetOrigin() const { return shape_.shape_->rotateOrigin; }
    void SetOrigin(const boo::TPOINT<float>& origin);
    void GetCenter(float& x, float& y) const;
    void SetCenter(float x, float y);
    void GetMatrix(boo::TMATRIX3D<float>& m) const { m = userMatrix_; }
    void SetMatrix(const boo::TMATRIX3D<float>& m);
    bool GetVisible() const;
    void SetVisible(bool visible);
    int GetZOrder() const { return zOrder_; }
    void SetZOrder(int z);
    // Timeline construction offsets the document order by the layer depth
    // without touching any display list.
    void AddZOrder(int depth) { zOrder_ += depth; }
    const char* GetName() const { return shape_.shape_->name; }
    void SetName(const char* name);
    const boo::TSRECT<float>& GetBound() const { return ownBound_; }
    // The bound in the clip's coordinates.
    const boo::TSRECT<float>& GetClipBound() const { return bound_; }

    const Transform& GetLocalTransform() const { return local_; }
    const Transform& GetWorldTransform() const { return world_; }
    bool IsTransformDirty() const { return transformDirty_; }
    void SetTransformDirty() { transformDirty_ = true; }

    void UpdateShape();
    TreeItemShape* Duplicate(const char* name);
    // Only for items a script placed in a clip; marks the item for deletion
    // at its clip's next message pass.
    virtual void remove();

protected:
    // The local transform and bound from the record when they are dirty, and
    // the dirty mark taken from the parent: the first half of every
    // UpdateTransform.
    void UpdateLocalTransform(bool force);
    // Common setter rule: equal values change nothing, others update at once.
    void SetField(float& field, float value);

    // Object-table part of activation and deactivation.
    void CreateScriptTable();
    void RemoveScriptTable();

    boo::TSRECT<float> bound_;
    boo::TSRECT<float> ownBound_;
    ShapeEntry docShape_;
    ShapeEntry shape_;
    Transform local_;
    Transform world_;
    int zOrder_;
    bool shapeDirty_;
    bool transformDirty_;
    // Whether an object table was made at activation, so deactivation detaches
    // exactly what activation attached even if a script renamed the item.
    bool scriptTable_;
    boo::TMATRIX3D<float> userMatrix_;
    IShapeRenderer* shapeRenderer_;
    TreeItemMovieClip* listedIn_;
};

}  // namespace bla

#endif
