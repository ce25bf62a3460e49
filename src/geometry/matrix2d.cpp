/*
 * Implements the 2x3 affine operations; every constructor call and every mutator ends in snap(),
 * so near-zero components left by trigonometry or products become exactly 0. Products go through
 * operator*, which builds its result with the snapping constructor, and the comparisons use the
 * same 2^-23 tolerance as the snapping.
 */
#include "geometry/matrix2d.h"

#include <cmath>
#include <numbers>

namespace velnora {

namespace {

float snapped(float v)
{
    return std::fabs(v) < CMatrix2D::kEpsilon ? 0.0f : v;
}

bool near(float x, float y)
{
    return std::fabs(x - y) < CMatrix2D::kEpsilon;
}

} // namespace

CMatrix2D::CMatrix2D(float pa, float pb, float ptx, float pc, float pd, float pty)
    : a(pa), b(pb), tx(ptx), c(pc), d(pd), ty(pty)
{
    snap();
}

CMatrix2D CMatrix2D::translation(float x, float y)
{
    return CMatrix2D(1.0f, 0.0f, x, 0.0f, 1.0f, y);
}

void CMatrix2D::snap()
{
    a = snapped(a);
    b = snapped(b);
    tx = snapped(tx);
    c = snapped(c);
    d = snapped(d);
    ty = snapped(ty);
}

void CMatrix2D::translate(float x, float y)
{
    // The offset is mapped through the linear part, so the move happens along the matrix's local
    // axes, not the screen axes.
    tx += a * x + b * y;
    ty += c * x + d * y;
    snap();
}

void CMatrix2D::rotate(float degrees)
{
    // Radians are computed in double; for 90 on identity, cos gives about 6e-17, which snap()
    // turns into 0, leaving a=0, b=-1, c=1, d=0.
    const double theta = static_cast<double>(degrees) / 180.0 * std::numbers::pi;
    const float cs = static_cast<float>(std::cos(theta));
    const float sn = static_cast<float>(std::sin(theta));
    const float na = a * cs + b * sn;
    const float nb = b * cs - a * sn;
    const float nc = c * cs + d * sn;
    const float nd = d * cs - c * sn;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    snap();
}

void CMatrix2D::scale(float sx, float sy)
{
    a *= sx;
    c *= sx;
    b *= sy;
    d *= sy;
    snap();
}

void CMatrix2D::mirrorX()
{
    a = -a;
    c = -c;
    snap();
}

void CMatrix2D::mirrorY()
{
    b = -b;
    d = -d;
    snap();
}

CMatrix2D CMatrix2D::operator*(const CMatrix2D& r) const
{
    return CMatrix2D(a * r.a + b * r.c, a * r.b + b * r.d, a * r.tx + b * r.ty + tx,
                     c * r.a + d * r.c, c * r.b + d * r.d, c * r.tx + d * r.ty + ty);
}

void CMatrix2D::multiply(const CMatrix2D& right)
{
    *this = *this * right;
}

CMatrix2D CMatrix2D::inverse() const
{
    const float det = determinant();
    // Only an exact zero counts as singular, so a nearly singular matrix is still inverted.
    if (det == 0.0f)
        return *this;
    return CMatrix2D(d / det, -b / det, (b * ty - d * tx) / det,
                     -c / det, a / det, (c * tx - a * ty) / det);
}

bool CMatrix2D::differsFrom(const CMatrix2D& o) const
{
    return !near(a, o.a) || !near(b, o.b) || !near(tx, o.tx) || !near(c, o.c) || !near(d, o.d)
        || !near(ty, o.ty);
}

bool CMatrix2D::differsOnlyInTranslation(const CMatrix2D& o) const
{
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d)
        && (!near(tx, o.tx) || !near(ty, o.ty));
}

} // namespace velnora
