/*
 * Checks 3 x 3 matrices for plane transforms, and small rectangle, minimum and angle helpers.
 * Elementary calls add their step to the matrix they receive, and Apply shows the combined effect
 * on a point. A default matrix is the identity, on which the tests build. Results that pass
 * through rotation are mostly compared with a tolerance, because sine and cosine round.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BooMath.h"

using namespace boo;
using namespace boo::math;

namespace {

FPOINT Apply(const FMATRIX3D& m, float x, float y)
{
    // The transform overwrites its vector, so a local point is used and returned.
    FPOINT p(x, y);
    Matrix3TransformVector2D(p, m);
    return p;
}

}  // namespace

TEST(Matrix, RotateQuarterTurnMapsXAxisOntoYAxis)
{
    FMATRIX3D m;
    Matrix3Rotate(m, 3.14159265f / 2);
    FPOINT p = Apply(m, 1, 0);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(Matrix, ElementaryTransformsMultiplyOnTheRight)
{
    FMATRIX3D a;
    Matrix3Translate(a, 5, 0);
    Matrix3Scale(a, 2, 2);
    // The first call acts first on the point: (1 + 5) * 2 = 12. The reverse order below gives 1 *
    // 2 + 5 = 7.
    EXPECT_FLOAT_EQ(Apply(a, 1, 0).x, 12);

    FMATRIX3D b;
    Matrix3Scale(b, 2, 2);
    Matrix3Translate(b, 5, 0);
    EXPECT_FLOAT_EQ(Apply(b, 1, 0).x, 7);

    // Scale, rotate, translate: the point is scaled first and moved last.
    FMATRIX3D c;
    Matrix3Scale(c, 2, 1);
    Matrix3Rotate(c, 3.14159265f / 2);
    Matrix3Translate(c, 10, 20);
    // (1, 0) is scaled to (2, 0), turned to (0, 2) and moved to (10, 22).
    FPOINT p = Apply(c, 1, 0);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 22, 1e-5);
}

TEST(Matrix, ShearsFollowTheirAxes)
{
    FMATRIX3D x;
    // ShearX adds half of y to x: 1 + 0.5 * 2 = 2. ShearY below adds half of x to y.
    Matrix3ShearX(x, 0.5f);
    FPOINT px = Apply(x, 1, 2);
    EXPECT_FLOAT_EQ(px.x, 2);
    EXPECT_FLOAT_EQ(px.y, 2);

    FMATRIX3D y;
    Matrix3ShearY(y, 0.5f);
    FPOINT py = Apply(y, 2, 1);
    EXPECT_FLOAT_EQ(py.x, 2);
    EXPECT_FLOAT_EQ(py.y, 2);
}

TEST(Matrix, CreateTRSEqualsTranslateRotateScaleProduct)
{
    const float tx = 3, ty = -4, a = 0.7f, sx = 2, sy = 0.5f;
    FMATRIX3D direct;
    // Equals the calls in the order translate, rotate, scale, so the point is moved first and the
    // offset is itself rotated and scaled.
    Matrix3CreateTRS(direct, tx, ty, a, sx, sy);
    FMATRIX3D built;
    Matrix3Translate(built, tx, ty);
    Matrix3Rotate(built, a);
    Matrix3Scale(built, sx, sy);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(direct.At(r, c), built.At(r, c), 1e-5) << r << "," << c;
}

TEST(Matrix, InverseOfTRSGivesIdentityAndDeterminant)
{
    FMATRIX3D m;
    Matrix3CreateTRS(m, 7, -2, 1.1f, 3, -0.25f);
    FMATRIX3D inv;
    // The return value is the determinant of m. Rotation and translation leave it at the product
    // of the scales, 3 * -0.25 = -0.75.
    const float det = Matrix3Inverse(inv, m);
    EXPECT_NEAR(det, 3 * -0.25f, 1e-5);
    FMATRIX3D prod;
    Matrix3Multiply(prod, m, inv);
    const FMATRIX3D id;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(prod.At(r, c), id.At(r, c), 1e-5);
}

TEST(Matrix, MultiplyMayWriteIntoAnOperand)
{
    FMATRIX3D a;
    Matrix3CreateTRS(a, 1, 2, 0.3f, 1, 1);
    FMATRIX3D b;
    Matrix3CreateTRS(b, -4, 5, 1.2f, 2, 3);
    FMATRIX3D expected;
    Matrix3Multiply(expected, a, b);
    // Every result element needs a whole row and column of the operands, so writing straight into
    // a would spoil later elements.
    Matrix3Multiply(a, a, b);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(a.Data()[i], expected.Data()[i]);
}

TEST(MathHelpers, RectConversionsMinMaxAndDegrees)
{
    TRECT<int> r(1, 2, 11, 7);
    // Width and height are plain differences, 11 - 1 and 7 - 2, so right and bottom are exclusive
    // edges.
    TSRECT<int> s = RectToSRect(r);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 5);
    TRECT<int> back = SRectToRect(s);
    EXPECT_EQ(back.right, 11);
    EXPECT_EQ(back.bottom, 7);
    EXPECT_EQ(boo::Min(3, 4), 3);
    EXPECT_EQ(boo::Max(3, 4), 4);
    EXPECT_FLOAT_EQ(DegreeToRadian(180.0f), 3.14159274f);
    FMATRIX3D id;
    EXPECT_EQ(id._11, 1);
    EXPECT_EQ(id._31, 0);
}
