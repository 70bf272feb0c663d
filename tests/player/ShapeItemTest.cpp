// Shape items: setters, names, labels, polylines and what they tell their
// shape renderer.
#include <cmath>

#include "PlayerTestSupport.h"
#include "TreeItemShapeLabel.h"
#include "TreeItemShapePolyLine.h"

using namespace ptest;

namespace {

class ShapeItemTest : public PlayerTest {
protected:
    // Fills one key frame of 5 ticks with a line at (5, 6), a label and a polyline. The tests find
    // them by the names given here, and several expected numbers come from these positions.
    void Build(bla::BlaData& data)
    {
        bla::FrameEntry* frame = AddFrame(*AddLayer(*AddScene(data, "main")), 5);
        AddShape<bla::SHAPE_LINE>(*frame, bla::SHAPE_TYPE_LINE, "line", 5, 6);
        bla::SHAPE_LABEL* label = AddShape<bla::SHAPE_LABEL>(*frame, bla::SHAPE_TYPE_LABEL, "label");
        (void)label;
        static const char text[] = "score";
        // sizeof counts the terminating zero, so "score" is stored as 6 bytes. back() is the
        // record just added, so this has to come before the next AddShape.
        frame->shapes_.back()->rawData_.assign(text, text + sizeof text);
        bla::SHAPE_POLYLINE* poly = AddShape<bla::SHAPE_POLYLINE>(*frame, bla::SHAPE_TYPE_POLYLINE, "poly");
        poly->numPts = 2;
        const float points[] = {1, 2, 3, 4};
        const BYTE* bytes = reinterpret_cast<const BYTE*>(points);
        // Two points are four floats, 16 bytes. assign copies them, so the local array may go out
        // of scope.
        frame->shapes_.back()->rawData_.assign(bytes, bytes + sizeof points);
    }
};

}  // namespace

TEST_F(ShapeItemTest, ShapesAreMadeByKind)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    EXPECT_EQ(nullptr, dynamic_cast<bla::TreeItemShapeSymbol*>(Shape("line")));
    bla::TreeItemShapeLabel* label = dynamic_cast<bla::TreeItemShapeLabel*>(Shape("label"));
    ASSERT_NE(nullptr, label);
    EXPECT_STREQ("score", label->GetText());
    bla::TreeItemShapePolyLine* poly = dynamic_cast<bla::TreeItemShapePolyLine*>(Shape("poly"));
    ASSERT_NE(nullptr, poly);
    EXPECT_EQ(2, poly->GetNumLines());
    // Points count from 0, so index 1 is the second pair, (3, 4).
    EXPECT_EQ(3.0f, poly->GetLinePoint(1).x);
    EXPECT_EQ(4.0f, poly->GetLinePoint(1).y);
    // With two points the valid indexes are 0 and 1; one past either end reads as zero.
    EXPECT_EQ(0.0f, poly->GetLinePoint(2).x);
    EXPECT_EQ(0.0f, poly->GetLinePoint(-1).y);
    player->Script("trace(root.label:GetText() .. ' ' .. root.poly:GetNumLines() .. ' ' .. root.line:GetX())");
    EXPECT_EQ("score 2 5", player->Traces());
}

TEST_F(ShapeItemTest, SettersUpdateTheTransformOnlyOnChange)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* line = Shape("line");
    // A pending change of the record shows only when the transform updates.
    line->GetShape()->y = 60;
    line->SetTransformDirty();
    // X is 5 already, so the setter leaves the transform alone, and y still reads 6 although the
    // record says 60.
    line->SetX(5);
    EXPECT_FLOAT_EQ(6, line->GetWorldTransform().matrix._32);
    // A real change recomputes the whole transform, which picks up the pending y of 60 as well.
    line->SetX(7);
    EXPECT_FLOAT_EQ(7, line->GetWorldTransform().matrix._31);
    EXPECT_FLOAT_EQ(60, line->GetWorldTransform().matrix._32);

    // Angles are in radians and rotations in degrees, so pi reads back as 180. The way back is
    // compared with a tolerance because of the rounding.
    line->SetAngle(3.1415927f);
    EXPECT_FLOAT_EQ(180.0f, line->GetRotate());
    EXPECT_NEAR(3.1415927f, line->GetAngle(), 1e-6);
    line->SetAlphaDepth(0.5f);
    line->SetAlphaColor(0x00FF0000u);
    EXPECT_FLOAT_EQ(0.5f, line->GetWorldTransform().alpha);
    EXPECT_EQ(0x00FF0000u, line->GetWorldTransform().color);
    // The blend type keeps the low eight bits: 0x1FF becomes 0xFF.
    line->SetBlendType(0x1FF);
    EXPECT_EQ(0xFF, line->GetBlendType());
}

TEST_F(ShapeItemTest, CenterAndOrigin)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* line = Shape("line");
    // The center is given in the parent's coordinates and kept as an origin relative to the
    // shape's position: (15 - 5, 16 - 6) = (10, 10).
    line->SetCenter(15, 16);
    EXPECT_EQ(10.0f, line->GetOrigin().x);
    float x = 0, y = 0;
    line->GetCenter(x, y);
    EXPECT_EQ(15.0f, x);
    EXPECT_EQ(16.0f, y);
    // SetCenter defers; rotating about the new pivot then keeps it in place.
    line->SetRotate(90);
    boo::TPOINT<float> pivot;
    // The origin (10, 10), taken through the rotated transform, must still land on the center (15,
    // 16).
    boo::math::Vec2Transform(pivot, boo::TPOINT<float>(10, 10), line->GetWorldTransform().matrix);
    EXPECT_NEAR(15, pivot.x, 1e-4);
    EXPECT_NEAR(16, pivot.y, 1e-4);
    // With the origin at zero the rotation no longer shifts the shape, so the translation is the
    // plain x of 5.
    line->SetOrigin(boo::TPOINT<float>(0, 0));
    EXPECT_NEAR(5, line->GetWorldTransform().matrix._31, 1e-4);
}

TEST_F(ShapeItemTest, LongNamesAreCut)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    const std::string name(70, 'n');
    Shape("line")->SetName(name.c_str());
    // The shape is looked up by the cut name: 63 characters, which with the terminating zero fill
    // 64 bytes.
    EXPECT_EQ(std::string(63, 'n'), Shape(std::string(63, 'n').c_str())->GetName());
}

TEST_F(ShapeItemTest, SetTextRefreshesTheRendererOnlyForNewText)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShapeLabel* label = static_cast<bla::TreeItemShapeLabel*>(Shape("label"));
    // The counter belongs to the context and has already counted earlier updates, so the checks
    // compare against its value here.
    const int updates = context.shapes.updates;
    label->SetText("score");
    EXPECT_EQ(updates, context.shapes.updates);
    label->SetText("scores");
    EXPECT_EQ(updates + 1, context.shapes.updates);
    EXPECT_STREQ("scores", label->GetText());
    // Six characters and the terminating zero.
    EXPECT_EQ(7u, label->GetShapeEntry()->rawData_.size());
}

TEST_F(ShapeItemTest, LabelWithoutTextReadsAsEmpty)
{
    bla::BlaData data;
    AddShape<bla::SHAPE_LABEL>(*AddFrame(*AddLayer(*AddScene(data, "main"))), bla::SHAPE_TYPE_LABEL, "blank");
    ASSERT_TRUE(Play(data));
    bla::TreeItemShapeLabel* label = static_cast<bla::TreeItemShapeLabel*>(Shape("blank"));
    ASSERT_NE(nullptr, label);
    EXPECT_STREQ("", label->GetText());
}

TEST_F(ShapeItemTest, CloneStartsFromTheWorkingShapeWithoutZOrderOrMatrix)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* poly = Shape("poly");
    poly->SetMatrix(boo::TMATRIX3D<float>(3, 0, 0, 0, 3, 0, 0, 0, 1));
    poly->SetZOrder(-4);
    poly->SetY(9);
    // The caller owns the clone. It shares the original's parent and clip but is of the same
    // derived type, as the cast below checks.
    std::unique_ptr<bla::TreeItemShape> copy(poly->Clone());
    ASSERT_NE(nullptr, dynamic_cast<bla::TreeItemShapePolyLine*>(copy.get()));
    EXPECT_EQ(9.0f, copy->GetY());
    EXPECT_EQ(0, copy->GetZOrder());
    boo::TMATRIX3D<float> m;
    copy->GetMatrix(m);
    EXPECT_EQ(1.0f, m._11);
    EXPECT_EQ(poly->GetParent(), copy->GetParent());
    EXPECT_EQ(poly->GetClip(), copy->GetClip());
    EXPECT_FALSE(copy->IsRemoved());
}

TEST_F(ShapeItemTest, EveryItemReleasesItsRenderer)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    // Each of the three shape items holds one (drawing may borrow more).
    EXPECT_GE(context.renderersMade, 3);
    // Destroying the player tears down the tree. The context outlives it, so its counters can be
    // compared afterwards.
    player.reset();
    EXPECT_EQ(context.renderersMade, context.shapes.releases);
}

// Each pattern names the source file and the failed condition, so renaming the file or rewording
// the check breaks the match. EXPECT_DEATH runs the constructor in a child process, and the test
// goes on after the abort.
TEST(ShapeItemPreconditions, ItemsNeedARecordOfTheirKind)
{
    bla::SHAPE_LINE line;
    bla::ShapeEntryRef entry(&line);
    // Has no shape record at all, while entry above holds a line, the wrong kind for the other
    // three items.
    bla::ShapeEntry empty;
    EXPECT_DEATH(bla::TreeItemShape(nullptr, nullptr, &empty), "Classes/bla/TreeItemShape.*entry && entry->shape_");
    EXPECT_DEATH(bla::TreeItemShapeLabel(nullptr, nullptr, &entry),
                 "Classes/bla/TreeItemShapeLabel.*entry->shape_->type == SHAPE_TYPE_LABEL");
    EXPECT_DEATH(bla::TreeItemShapePolyLine(nullptr, nullptr, &entry),
                 "Classes/bla/TreeItemShapePolyLine.*entry->shape_->type == SHAPE_TYPE_POLYLINE");
    EXPECT_DEATH(bla::TreeItemShapeSymbol(nullptr, nullptr, &entry),
                 "Classes/bla/TreeItemShapeSymbol.*GetShapeSymbol\\(entry->shape_\\)");
}

TEST(ShapeItemPreconditions, LabelTextMustExist)
{
    bla::SHAPE_LABEL label;
    bla::ShapeEntryRef entry(&label);
    bla::TreeItemShapeLabel item(nullptr, nullptr, &entry);
    EXPECT_DEATH(item.SetText(nullptr), "Classes/bla/TreeItemShapeLabel.*text");
}
