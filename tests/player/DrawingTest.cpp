// Transforms, bounds, camera and viewport of clips, canvas drawing and what
// the tree hands to the shape renderers.
#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

// The tests share one small document and check it three ways: Map takes a point through a shape's
// stored world matrix, Draws renders the tree and returns what reached the shape renderers, and
// the rest ask the tree items directly. The document lives in each test body, because Build only
// fills the data that Play then saves and loads.
class DrawingTest : public PlayerTest {
protected:
    // The root shows the clip "holder" at (100, 0), whose own timeline shows a
    // circle "dot" of radius 3 at (10, 10) and an image "pic".
    void Build(bla::BlaData& data)
    {
        Clip* holder = AddSymbol<Clip>(data, "Holder");
        bla::FrameEntry* inner = AddFrame(*AddLayer(*holder->GetSceneEntry()), 4);
        AddCircle(*inner, "", 10, 10, 3);
        // Must run before the next shape is added, since back() has to be the circle. It fixes the
        // origin, so the expected points of the circle do not depend on the value a new shape
        // starts with.
        inner->shapes_.back()->shape_->rotateOrigin = boo::TPOINT<float>(0, 0);
        // The image goes into the same key frame after the circle, which gives the clip's display
        // list the order circle, then image that the index lookups below rely on.
        AddInstance(*inner, AddSymbol<Image>(data, "Pic"), "pic", 0, 40);
        AddInstance(*AddFrame(*AddLayer(*AddScene(data, "main")), 4), holder, "holder", 100, 0);
    }
    // The cast is unchecked and Shape returns null when nothing matches, so call this only while
    // the root shows the clip.
    bla::TreeItemMovieClip* Holder() { return static_cast<bla::TreeItemMovieClip*>(Shape("holder")); }
    // The circle is built with an empty name, so it is found by its place as the first shape of
    // the clip.
    bla::TreeItemShape* Dot() { return Holder()->GetDisplayList()[0]; }
    static boo::TPOINT<float> Map(const bla::TreeItemShape* s, float x, float y)
    {
        boo::TPOINT<float> p;
        // Uses the matrix as the tree last computed it. A change that has not been propagated yet
        // does not show here.
        boo::math::Vec2Transform(p, boo::TPOINT<float>(x, y), s->GetWorldTransform().matrix);
        return p;
    }
    std::vector<Draw> Draws()
    {
        // A new renderer for each call, so the result holds the draws of one render only.
        RecordingRenderer renderer;
        player->Render(&renderer);
        return renderer.draws;
    }
};

// Stores the point first, so the expression is evaluated once although two coordinates are
// checked. The do-while form makes the macro a single statement.
#define EXPECT_POINT(ex, ey, p)                                                                                        \
    do {                                                                                                               \
        const boo::TPOINT<float> q = (p);                                                                              \
        EXPECT_NEAR(ex, q.x, 1e-4);                                                                                    \
        EXPECT_NEAR(ey, q.y, 1e-4);                                                                                    \
    } while (0)

}  // namespace

TEST_F(DrawingTest, ChildTransformsChainUnderTheirClip)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    // The circle's (10, 10) plus the clip's (100, 0).
    EXPECT_POINT(110, 10, Map(Dot(), 0, 0));
    Holder()->SetScaleX(2);
    // The clip scales its content before placing it: 10 * 2 + 100 = 120.
    EXPECT_POINT(120, 10, Map(Dot(), 0, 0));
    Holder()->SetRotate(90);
    // The scaled point (20, 10) turned by 90 degrees is (-10, 20), and adding (100, 0) gives (90,
    // 20).
    EXPECT_POINT(90, 20, Map(Dot(), 0, 0));
    EXPECT_POINT(100, 0, Holder()->GetWorldPos());
    Holder()->SetAlphaDepth(0.5f);
    Dot()->SetAlphaDepth(0.5f);
    // Alpha multiplies down the tree: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(0.25f, Dot()->GetWorldTransform().alpha);
}

TEST_F(DrawingTest, ContentBoundsGrowWithTheirShapes)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    // Circle (7, 7)-(13, 13) and the 10 x 20 image at (0, 40).
    const boo::TSRECT<float> b = Holder()->GetBound();
    EXPECT_FLOAT_EQ(0, b.x);
    EXPECT_FLOAT_EQ(7, b.y);
    // The union runs from x = 0, the image's left edge, to x = 13, the circle's right edge.
    EXPECT_FLOAT_EQ(13, b.width);
    // From the circle's top at 7 to the image's bottom at 40 + 20 = 60.
    EXPECT_FLOAT_EQ(53, b.height);
    // This bound is in the parent's space: the content's left edge 0 plus the clip's x of 100.
    EXPECT_FLOAT_EQ(100, Holder()->GetClipBound().x);

    // Moving away and back leaves the bound covering both places.
    Dot()->SetX(-50);
    Dot()->SetX(10);
    // At x = -50 the circle of radius 3 reached -53. With the right edge still at 13 the width
    // becomes 66.
    EXPECT_FLOAT_EQ(-53, Holder()->GetBound().x);
    EXPECT_FLOAT_EQ(66, Holder()->GetBound().width);
    // The root learns of it at the clip's next transform update.
    EXPECT_FLOAT_EQ(100, Root()->GetBound().x);
    Holder()->SetY(1);
    // The clip's left edge -53 plus its x of 100.
    EXPECT_FLOAT_EQ(47, Root()->GetBound().x);
}

TEST_F(DrawingTest, EmptyClipHasAnEmptyBound)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* box = nullptr;
    InRoot([&] { box = Root()->CreateEmptyMovieClip("box"); });
    // An empty bound is inverted: its left edge is 100000 and its right edge 100000 - 200000 =
    // -100000. A union by minimum and maximum with a shape inside those limits therefore yields
    // just that shape's bound.
    EXPECT_FLOAT_EQ(100000, box->GetBound().x);
    EXPECT_FLOAT_EQ(-200000, box->GetBound().width);
}

TEST_F(DrawingTest, CameraAndViewportMoveContentOppositeWays)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    h->SetCameraTranslation(boo::TPOINT<float>(100, 0));
    EXPECT_TRUE(h->GetCamera().active);
    // A camera at x = 100 shifts the content by -100, from 110 to 10.
    EXPECT_POINT(10, 10, Map(Dot(), 0, 0));
    h->SetCameraTranslation(boo::TPOINT<float>(0, 0));
    // Values that amount to no camera at all switch it off again.
    EXPECT_FALSE(h->GetCamera().active);
    EXPECT_POINT(110, 10, Map(Dot(), 0, 0));

    h->SetViewportTranslation(boo::TPOINT<float>(100, 0));
    // The viewport shifts the content the same way as its own translation: 110 + 100.
    EXPECT_POINT(210, 10, Map(Dot(), 0, 0));
    // The viewport follows the clip's own transform and precedes the parent's:
    // scale, then rotation, then translation.
    h->SetViewportScale(boo::TPOINT<float>(2, 2));
    // The clip's own transform gives (110, 10), the scale makes it (220, 20) and the translation
    // adds 100 to x.
    EXPECT_POINT(320, 20, Map(Dot(), 0, 0));
    // The viewport angle is in radians, here a quarter turn, while SetRotate takes degrees.
    h->SetViewportRotate(1.5707964f);
    // (220, 20) turned by a quarter is (-20, 220), and adding (100, 0) gives (80, 220).
    EXPECT_POINT(80, 220, Map(Dot(), 0, 0));
    const boo::TMATRIX3D<float>& m = h->GetViewport().matrix;
    // Points are row vectors, so the first row is where the x axis goes: scaled by 2 and turned
    // onto y. The translation sits in the third row.
    EXPECT_NEAR(0, m._11, 1e-6);
    EXPECT_NEAR(2, m._12, 1e-6);
    EXPECT_NEAR(-2, m._21, 1e-6);
    EXPECT_NEAR(100, m._31, 1e-6);
}

TEST_F(DrawingTest, CameraMatrixIsTheInverseOfTheCameraTransform)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    h->SetCameraScale(boo::TPOINT<float>(2, 4));
    h->SetCameraRotate(0.5f);
    h->SetCameraTranslation(boo::TPOINT<float>(30, -20));
    // The camera's own transform (scale, rotate, translate) undone by its matrix.
    boo::TMATRIX3D<float> camera;
    boo::math::Matrix3Scale(camera, 2, 4);
    boo::math::Matrix3Rotate(camera, 0.5f);
    boo::math::Matrix3Translate(camera, 30, -20);
    boo::TMATRIX3D<float> product;
    // Applying the camera's transform and then its matrix must lead back to the start, so the
    // product is the identity.
    boo::math::Matrix3Multiply(product, camera, h->GetCamera().matrix);
    const boo::TMATRIX3D<float> identity;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity.Data()[i], product.Data()[i], 1e-5) << i;
    // A point of the clip seen through the camera is at its camera-space place.
    boo::TPOINT<float> seen;
    // The point is the camera's own position, which the matrix has to bring to the origin.
    boo::math::Vec2Transform(seen, boo::TPOINT<float>(30, -20), h->GetCamera().matrix);
    EXPECT_POINT(0, 0, seen);
}

TEST_F(DrawingTest, EqualCameraOrViewportValuesChangeNothing)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    // A pending local change shows only when the clip updates its subtree.
    Dot()->SetTransformDirty();
    // Writes the record directly, so no setter passes the change on to the world matrix.
    Dot()->GetShape()->x = 20;
    // Both values equal the current ones, so neither call updates the subtree and the circle keeps
    // its old place at 110.
    h->SetViewportScale(boo::TPOINT<float>(1, 1));
    h->SetCameraRotate(0);
    EXPECT_POINT(110, 10, Map(Dot(), 0, 0));
    h->SetViewportScale(boo::TPOINT<float>(1, 2));
    // A real change updates the subtree and picks up the pending x: 20 + 100 = 120, and y is 10 *
    // 2.
    EXPECT_POINT(120, 20, Map(Dot(), 0, 0));
}

TEST_F(DrawingTest, PlayerViewportMapsTheDocumentOntoTheSurface)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    player->SetViewport(boo::TPOINT<float>(2, 2), 0, boo::TPOINT<float>(10, 20));
    // (110, 10) scaled by 2 is (220, 20), plus (10, 20).
    EXPECT_POINT(230, 40, Map(Dot(), 0, 0));
    player->SetCamera(boo::TPOINT<float>(1, 1), 0, boo::TPOINT<float>(50, 0));
    // The camera is undone before the viewport applies: (110 - 50) * 2 + 10 = 130.
    EXPECT_POINT(130, 40, Map(Dot(), 0, 0));
    // Mouse positions come back into clip coordinates through the inverse.
    player->SetMouseState(130, 40, false, false);
    // The way back for x: (130 - 10) / 2 = 60, plus the camera's 50 is 110, minus the clip's 100
    // is 10.
    EXPECT_POINT(10, 10, Holder()->GetMousePos());
    EXPECT_FALSE(Holder()->GetMouseDown());
}

TEST_F(DrawingTest, RenderDrawsVisibleShapesWithTheirWorldTransforms)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    std::vector<Draw> draws = Draws();
    // The clip itself is not handed to a shape renderer, only the two shapes inside it.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(bla::SHAPE_TYPE_CIRCLE, draws[0].type);
    EXPECT_FLOAT_EQ(110, draws[0].world.matrix._31);
    EXPECT_EQ(0, draws[0].b);
    EXPECT_EQ(bla::SHAPE_TYPE_SYMBOL, draws[1].type);
    EXPECT_FLOAT_EQ(40, draws[1].world.matrix._32);
    // Image instances pass the frame argument and their key frame's length.
    EXPECT_EQ(0, draws[1].a);
    EXPECT_EQ(4, draws[1].b);

    Dot()->SetVisible(false);
    EXPECT_EQ(std::vector<std::string> {"pic"}, Rendered());
    // A hidden shape is skipped when rendering but keeps its place in the display list.
    EXPECT_EQ(2u, Holder()->GetDisplayList().size());
    Dot()->SetVisible(true);
    Holder()->SetVisible(false);
    EXPECT_TRUE(Rendered().empty());
}

TEST_F(DrawingTest, LinesStartAtThePenAndMoveIt)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    // Thickness is rounded to a whole number: 1.4 is recorded as 1 and the 1.5 below as 2.
    h->SetLineStyle(1.4f, 0xFF00FF00u);
    h->MoveTo(10, 10);
    h->LineTo(20, 10);
    // A new style applies to later lines only. The line already drawn keeps its color and
    // thickness.
    h->SetLineStyle(1.5f, 0x80FF0000u);
    h->LineTo(20, 20);
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(4u, draws.size());
    // Canvas drawings come after the clip's timeline shapes.
    const bla::SHAPE_LINE& first = draws[2].line;
    const bla::SHAPE_LINE& second = draws[3].line;
    ASSERT_EQ(bla::SHAPE_TYPE_LINE, draws[2].type);
    EXPECT_EQ(10, first.x);
    EXPECT_EQ(10, first.y);
    // cx and cy are the offset from the start to the end, not the end itself: (20, 10) - (10, 10).
    EXPECT_EQ(10, first.cx);
    EXPECT_EQ(0, first.cy);
    EXPECT_EQ(1u, first.thickness);
    EXPECT_EQ(0xFF00FF00u, first.color);
    // The second line starts where the first LineTo left the pen.
    EXPECT_EQ(20, second.x);
    EXPECT_EQ(10, second.y);
    EXPECT_EQ(0, second.cx);
    EXPECT_EQ(10, second.cy);
    EXPECT_EQ(2u, second.thickness);
    // A line's start is its position, so its world x is 100 + 20.
    EXPECT_FLOAT_EQ(120, draws[3].world.matrix._31);

    // Hiding the clip hides its drawings too; clearing removes them.
    h->SetVisible(false);
    EXPECT_TRUE(Draws().empty());
    h->SetVisible(true);
    h->ClearCanvas();
    EXPECT_EQ(2u, Draws().size());
}

TEST_F(DrawingTest, PolygonPointsAreRelativeToItsStart)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    h->MoveTo(5, 5);
    h->BeginPolygon();
    h->LineTo(15, 5);
    h->LineTo(15, 25);
    h->EndPolygon();
    h->LineTo(0, 0);  // closed again: a line from the unmoved pen
    ASSERT_EQ(2u, h->GetCanvas().size());
    const bla::TreeItemShape* poly = h->GetCanvas()[0];
    ASSERT_EQ(bla::SHAPE_TYPE_POLYLINE, poly->GetShape()->type);
    // Only the two LineTo points count. The start, where the pen stood, is the shape's position
    // and not a stored point.
    EXPECT_EQ(2u, static_cast<const bla::SHAPE_POLYLINE*>(poly->GetShape())->numPts);
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(4u, draws.size());
    std::vector<float> points(4);
    // Two points of two 4-byte floats. The assertion also keeps the copy below from reading past
    // the data.
    ASSERT_EQ(16u, draws[2].raw.size());
    std::memcpy(points.data(), draws[2].raw.data(), 16);
    // Each point minus the start (5, 5): (15, 5) becomes (10, 0) and (15, 25) becomes (10, 20).
    EXPECT_EQ((std::vector<float> {10, 0, 10, 20}), points);
    EXPECT_EQ(5, draws[3].line.x);
    // Points added to a polygon leave the pen at (5, 5), so the line to (0, 0) has the offset -5.
    EXPECT_EQ(-5, draws[3].line.cx);
}

TEST_F(DrawingTest, MovingThePenOrDrawingACircleClosesThePolygon)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* h = Holder();
    h->BeginPolygon();
    h->Circle(5);
    h->LineTo(3, 3);  // the last drawing is the circle: the point is dropped
    ASSERT_EQ(2u, h->GetCanvas().size());
    EXPECT_EQ(bla::SHAPE_TYPE_CIRCLE, h->GetCanvas()[1]->GetShape()->type);
    EXPECT_EQ(0u, static_cast<const bla::SHAPE_POLYLINE*>(h->GetCanvas()[0]->GetShape())->numPts);
    // The dropped point ended the polygon, so the same call now draws an ordinary line.
    h->LineTo(3, 3);
    ASSERT_EQ(3u, h->GetCanvas().size());
    EXPECT_EQ(bla::SHAPE_TYPE_LINE, h->GetCanvas()[2]->GetShape()->type);

    h->BeginPolygon();
    h->MoveTo(7, 7);
    h->LineTo(9, 9);
    // The second polygon is drawing 3 and the line is drawing 4. MoveTo closes the polygon at
    // once, so here no point is lost.
    ASSERT_EQ(5u, h->GetCanvas().size());
    EXPECT_EQ(bla::SHAPE_TYPE_LINE, h->GetCanvas()[4]->GetShape()->type);
    EXPECT_EQ(7, h->GetCanvas()[4]->GetShape()->x);
}
