/*
 * Defines small geometry value types and the affine matrix arithmetic on them. Translate, scale,
 * rotate and shear each build an elementary matrix and multiply it on the right, so it acts after
 * whatever m already holds, while Matrix3CreateTRS overwrites m. Products and inverses are built
 * in a temporary before being stored, so the output may be the same object as an input.
 */
#ifndef BOO_MATH_H
#define BOO_MATH_H

// Geometry shared by the document, the player and the renderer.
// Points are row vectors: (x, y, 1) * M, so the translation sits in row 3 and in
// a product A * B the transform A applies first.
#include <cmath>

namespace boo {

template <typename T>
struct TPOINT {
    T x, y;
    TPOINT() : x(0), y(0) { }
    TPOINT(T px, T py) : x(px), y(py) { }
};

template <typename T>
struct TSRECT {
    T x, y, width, height;
    TSRECT() : x(0), y(0), width(0), height(0) { }
    TSRECT(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) { }
};

template <typename T>
struct TRECT {
    T left, top, right, bottom;
    TRECT() : left(0), top(0), right(0), bottom(0) { }
    TRECT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) { }
};

template <typename T>
struct TMATRIX3D {
    // At and Data index these nine members as one array starting at _11, so they have to stay in
    // row order with nothing in between. At(2, 3) reads index 1 * 3 + 2 = 5, which is _23.
    T _11, _12, _13;
    T _21, _22, _23;
    T _31, _32, _33;
    TMATRIX3D() : _11(1), _12(0), _13(0), _21(0), _22(1), _23(0), _31(0), _32(0), _33(1) { }
    TMATRIX3D(T a11, T a12, T a13, T a21, T a22, T a23, T a31, T a32, T a33)
        : _11(a11), _12(a12), _13(a13), _21(a21), _22(a22), _23(a23), _31(a31), _32(a32), _33(a33)
    { }
    // Element (r, c), both counted from 1.
    T& At(int r, int c) { return (&_11)[(r - 1) * 3 + (c - 1)]; }
    const T& At(int r, int c) const { return (&_11)[(r - 1) * 3 + (c - 1)]; }
    T* Data() { return &_11; }
    const T* Data() const { return &_11; }
};

typedef TPOINT<float> FPOINT;
typedef TSRECT<float> FSRECT;
typedef TRECT<float> FRECT;
typedef TMATRIX3D<float> FMATRIX3D;

template <typename T>
inline T Min(T a, T b)
{
    return a < b ? a : b;
}
template <typename T>
inline T Max(T a, T b)
{
    return a > b ? a : b;
}

template <typename T>
inline TSRECT<T> RectToSRect(const TRECT<T>& r)
{
    // Edges (10, 20, 30, 50) become position (10, 20) and size 20 by 30. Swapped edges are not
    // reordered and give a negative size.
    return TSRECT<T>(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
template <typename T>
inline TRECT<T> SRectToRect(const TSRECT<T>& s)
{
    return TRECT<T>(s.x, s.y, s.x + s.width, s.y + s.height);
}

// Inside boo these three hide the global functions of the same name, so an unqualified call there
// computes in single precision.
inline float sin(float a)
{
    return ::sinf(a);
}
inline float cos(float a)
{
    return ::cosf(a);
}
inline float sqrt(float a)
{
    return ::sqrtf(a);
}

namespace math {

typedef TMATRIX3D<float> Matrix;

inline void Matrix3Identity(Matrix& m)
{
    m = Matrix();
}

inline void Matrix3Multiply(Matrix& out, const Matrix& a, const Matrix& b)
{
    Matrix t;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            t.At(r, c) = a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c) + a.At(r, 3) * b.At(3, c);
    out = t;
}

inline void Matrix3Translate(Matrix& m, float tx, float ty)
{
    Matrix t;
    t._31 = tx;
    t._32 = ty;
    Matrix3Multiply(m, m, t);
}

inline void Matrix3Scale(Matrix& m, float sx, float sy)
{
    Matrix s;
    s._11 = sx;
    s._22 = sy;
    Matrix3Multiply(m, m, s);
}

inline void Matrix3Rotate(Matrix& m, float a)
{
    const float c = ::cosf(a), s = ::sinf(a);
    // The angle is in radians; the point (1, 0) lands on (c, s).
    Matrix r(c, s, 0, -s, c, 0, 0, 0, 1);
    Matrix3Multiply(m, m, r);
}

inline void Matrix3ShearX(Matrix& m, float k)
{
    Matrix h;
    // x gains k times y: with k = 0.5 the point (0, 2) moves to (1, 2).
    h._21 = k;
    Matrix3Multiply(m, m, h);
}

inline void Matrix3ShearY(Matrix& m, float k)
{
    Matrix h;
    // y gains k times x.
    h._12 = k;
    Matrix3Multiply(m, m, h);
}

inline void Matrix3CreateTRS(Matrix& m, float tx, float ty, float a, float sx, float sy)
{
    // This is the product translate * rotate * scale written out, so a point is moved first and
    // scaled last. The offset is therefore rotated and scaled as well: tx = 10, a = 0 and sx = 2
    // store 20 in _31.
    const float c = ::cosf(a), s = ::sinf(a);
    m._11 = c * sx;
    m._12 = s * sy;
    m._13 = 0;
    m._21 = -s * sx;
    m._22 = c * sy;
    m._23 = 0;
    m._31 = (tx * c - ty * s) * sx;
    m._32 = (tx * s + ty * c) * sy;
    m._33 = 1;
}

// Returns the determinant; a singular matrix is the caller's business.
inline float Matrix3Inverse(Matrix& out, const Matrix& m)
{
    // These first-row cofactors serve twice, for the determinant and for the first column of the
    // inverse. With a determinant of 0 the entries are not finite, so out is usable only when the
    // returned value is nonzero.
    const float c11 = m._22 * m._33 - m._23 * m._32;
    const float c12 = m._23 * m._31 - m._21 * m._33;
    const float c13 = m._21 * m._32 - m._22 * m._31;
    const float det = m._11 * c11 + m._12 * c12 + m._13 * c13;
    const float inv = 1.0f / det;
    Matrix t;
    t._11 = c11 * inv;
    t._12 = (m._13 * m._32 - m._12 * m._33) * inv;
    t._13 = (m._12 * m._23 - m._13 * m._22) * inv;
    t._21 = c12 * inv;
    t._22 = (m._11 * m._33 - m._13 * m._31) * inv;
    t._23 = (m._13 * m._21 - m._11 * m._23) * inv;
    t._31 = c13 * inv;
    t._32 = (m._12 * m._31 - m._11 * m._32) * inv;
    t._33 = (m._11 * m._22 - m._12 * m._21) * inv;
    out = t;
    return det;
}

inline void Vec2Transform(TPOINT<float>& out, const TPOINT<float>& p, const Matrix& m)
{
    // Both results are computed before either is stored because Matrix3TransformVector2D passes
    // the same point as input and output.
    const float x = p.x * m._11 + p.y * m._21 + m._31;
    const float y = p.x * m._12 + p.y * m._22 + m._32;
    out.x = x;
    out.y = y;
}

inline void Matrix3TransformVector2D(TPOINT<float>& p, const Matrix& m)
{
    Vec2Transform(p, p, m);
}

inline float DegreeToRadian(float d)
{
    return d * 3.14159274f / 180.0f;
}

}  // namespace math
}  // namespace boo

#endif
